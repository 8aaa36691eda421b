#pragma once
// The `order_items` table: the lines of the orders this kiosk has taken.

#include "data/database/record.h"

namespace zelbo::db {

// Every column of `order_items`, in table order: COLUMN(row field type, member, initial value, SQL column).
#define ZELBO_ORDER_ITEMS_COLUMNS(COLUMN)                                                                      \
    COLUMN(QString, id, {}, textColumn("id"))                                                                  \
    COLUMN(QString, orderId, {}, textColumn("order_id"))                                                       \
    COLUMN(QString, productId, {}, textColumn("product_id"))                                                   \
    COLUMN(QString, productName, {}, textColumn("product_name"))                                               \
    COLUMN(std::int64_t, quantity, 0, integerColumn("quantity"))                                               \
    COLUMN(double, unitPrice, 0, realColumn("unit_price"))                                                     \
    COLUMN(std::optional<QString>, observations, {}, textColumn("observations", true))                         \
    COLUMN(std::optional<QString>, selectedOptions, {}, textColumn("selected_options", true)) /* JSON array */ \
    COLUMN(QDateTime, createdAt, {}, dateTimeColumn("created_at", false, true))

// A stored `order_items` row.
struct OrderItem {
    ZELBO_ORDER_ITEMS_COLUMNS(ZELBO_DB_ROW_FIELD)

    bool operator==(const OrderItem&) const = default;
};

struct OrderItemsCompanion;

// The description of `order_items`.
struct OrderItemsDescription {
    ZELBO_DB_DESCRIPTION(OrderItem, OrderItemsCompanion, ZELBO_ORDER_ITEMS_COLUMNS, "order_items", "id", false)
};

// A partial `order_items` row for inserts and updates: every field absent or present.
struct OrderItemsCompanion {
    ZELBO_ORDER_ITEMS_COLUMNS(ZELBO_DB_COMPANION_FIELD)
    ZELBO_DB_COMPANION_MEMBERS(OrderItemsCompanion, OrderItemsDescription, ZELBO_ORDER_ITEMS_COLUMNS, ZELBO_DB_WITH_ROWID)
};

using OrderItemsTable = RecordTable<OrderItemsDescription>;

}  // namespace zelbo::db
