#pragma once
// The `products` table: catalogue products written by the catalogue sync.

#include "data/database/sql_value.h"
#include "data/database/table.h"
#include "data/database/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zelbo::db {

// A stored `products` row (not the catalogue model of the same name).
struct Product {
    QString id;
    QString storeId;
    QString name;
    QString description;
    double basePrice = 0;
    QString categoryIds;  // JSON array of category ids
    bool available = true;
    QString productType;
    std::optional<QString> imagePath;
    std::optional<QString> visibilitySchedule;  // JSON object
    QDateTime createdAt;
    QDateTime updatedAt;

    bool operator==(const Product&) const = default;
};

// A partial `products` row for inserts and updates.
struct ProductsCompanion {
    Value<QString> id;
    Value<QString> storeId;
    Value<QString> name;
    Value<QString> description;
    Value<double> basePrice;
    Value<QString> categoryIds;
    Value<bool> available;
    Value<QString> productType;
    Value<std::optional<QString>> imagePath;
    Value<std::optional<QString>> visibilitySchedule;
    Value<QDateTime> createdAt;
    Value<QDateTime> updatedAt;
    Value<std::int64_t> rowid;

    // Every field present, from a row.
    static ProductsCompanion fromRow(const Product& row);

    Assignments assignments() const;
    std::vector<std::string> missingRequired() const;
    bool operator==(const ProductsCompanion&) const = default;
};

// The description of `products`.
struct ProductsDescription {
    using Row = Product;
    using Companion = ProductsCompanion;
    static constexpr const char* companionName = "ProductsCompanion";
    static const TableInfo& info();
    static Product map(const SQLite::Statement& row);
};

using ProductsTable = RecordTable<ProductsDescription>;

}  // namespace zelbo::db
