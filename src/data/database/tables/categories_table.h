#pragma once
// The `categories` table: menu categories written by the catalogue sync.

#include "data/database/sql_value.h"
#include "data/database/table.h"
#include "data/database/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zelbo::db {

// A stored `categories` row (not the catalogue model of the same name).
struct Category {
    QString id;
    QString storeId;
    QString name;
    std::int64_t sortOrder = 0;
    bool ageRestricted = false;
    std::optional<QString> imagePath;
    QDateTime createdAt;

    bool operator==(const Category&) const = default;
};

// A partial `categories` row for inserts and updates.
struct CategoriesCompanion {
    Value<QString> id;
    Value<QString> storeId;
    Value<QString> name;
    Value<std::int64_t> sortOrder;
    Value<bool> ageRestricted;
    Value<std::optional<QString>> imagePath;
    Value<QDateTime> createdAt;
    Value<std::int64_t> rowid;

    Assignments assignments() const;
    std::vector<std::string> missingRequired() const;
    bool operator==(const CategoriesCompanion&) const = default;
};

// The description of `categories`.
struct CategoriesDescription {
    using Row = Category;
    using Companion = CategoriesCompanion;
    static constexpr const char* companionName = "CategoriesCompanion";
    static const TableInfo& info();
    static Category map(const SQLite::Statement& row);
};

using CategoriesTable = RecordTable<CategoriesDescription>;

}  // namespace zelbo::db
