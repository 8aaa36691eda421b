#pragma once
// The `orders` table: the orders this kiosk has taken.

#include "data/database/record.h"

namespace zelbo::db {

// Every column of `orders`, in table order: COLUMN(row field type, member, initial value, SQL column).
#define ZELBO_ORDERS_COLUMNS(COLUMN)                                                         \
    COLUMN(QString, id, {}, textColumn("id"))                                                \
    COLUMN(QString, orderNumber, {}, textColumn("order_number"))                             \
    COLUMN(QString, storeId, {}, textColumn("store_id"))                                     \
    COLUMN(std::optional<QString>, zelboId, {}, textColumn("zelbo_id", true))                \
    COLUMN(QString, status, {}, textColumn("status"))                                        \
    COLUMN(QString, orderType, {}, textColumn("order_type"))                                 \
    COLUMN(double, totalAmount, 0, realColumn("total_amount"))                               \
    COLUMN(QString, paymentStatus, {}, textColumn("payment_status"))                         \
    COLUMN(std::optional<QString>, paymentMethod, {}, textColumn("payment_method", true))    \
    COLUMN(QDateTime, createdAt, {}, dateTimeColumn("created_at", false, true))              \
    COLUMN(QDateTime, updatedAt, {}, dateTimeColumn("updated_at", false, true))              \
    COLUMN(std::optional<QDateTime>, syncedAt, {}, dateTimeColumn("synced_at", true, false)) \
    COLUMN(std::optional<QString>, tefData, {}, textColumn("tef_data", true))

// A stored `orders` row.
struct Order {
    ZELBO_ORDERS_COLUMNS(ZELBO_DB_ROW_FIELD)
    ZELBO_DB_ROW_COPY_WITH(Order, ZELBO_ORDERS_COLUMNS)

    bool operator==(const Order&) const = default;
};

struct OrdersCompanion;

// The description of `orders`.
struct OrdersDescription {
    ZELBO_DB_DESCRIPTION(Order, OrdersCompanion, ZELBO_ORDERS_COLUMNS, "orders", "id", false)
};

// A partial `orders` row for inserts and updates: every field absent or present.
struct OrdersCompanion {
    ZELBO_ORDERS_COLUMNS(ZELBO_DB_COMPANION_FIELD)
    ZELBO_DB_COMPANION_MEMBERS(OrdersCompanion, OrdersDescription, ZELBO_ORDERS_COLUMNS, ZELBO_DB_WITH_ROWID)
};

using OrdersTable = RecordTable<OrdersDescription>;

}  // namespace zelbo::db
