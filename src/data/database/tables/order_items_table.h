#pragma once
// The `order_items` table: the lines of the orders this kiosk has taken.

#include "data/database/sql_value.h"
#include "data/database/table.h"
#include "data/database/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zelbo::db {

// A stored `order_items` row.
struct OrderItem {
    QString id;
    QString orderId;
    QString productId;
    QString productName;
    std::int64_t quantity = 0;
    double unitPrice = 0;
    std::optional<QString> observations;
    std::optional<QString> selectedOptions;  // JSON array
    QDateTime createdAt;

    bool operator==(const OrderItem&) const = default;
};

// A partial `order_items` row for inserts and updates.
struct OrderItemsCompanion {
    Value<QString> id;
    Value<QString> orderId;
    Value<QString> productId;
    Value<QString> productName;
    Value<std::int64_t> quantity;
    Value<double> unitPrice;
    Value<std::optional<QString>> observations;
    Value<std::optional<QString>> selectedOptions;
    Value<QDateTime> createdAt;
    Value<std::int64_t> rowid;

    Assignments assignments() const;
    std::vector<std::string> missingRequired() const;
    bool operator==(const OrderItemsCompanion&) const = default;
};

// The description of `order_items`.
struct OrderItemsDescription {
    using Row = OrderItem;
    using Companion = OrderItemsCompanion;
    static constexpr const char* companionName = "OrderItemsCompanion";
    static const TableInfo& info();
    static OrderItem map(const SQLite::Statement& row);
};

using OrderItemsTable = RecordTable<OrderItemsDescription>;

}  // namespace zelbo::db
