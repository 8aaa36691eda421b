#pragma once
// How an order and its lines become rows of `orders` and `order_items`, and back again.

#include "data/database/tables/order_items_table.h"
#include "data/database/tables/orders_table.h"
#include "domain/models/order_models.h"

#include <vector>

namespace zelbo {

// The `orders` row of a new order: every column given, "synced_at" empty.
db::OrdersCompanion orderRowOf(const OrderModel& order);

// The `order_items` row of one order line; "selected_options" holds its options' published JSON.
db::OrderItemsCompanion orderItemRowOf(const OrderItemModel& item);

// The order as it was recorded, rebuilt from its stored row and its lines' rows (in line order).
// Stored date-times hold whole seconds, so the rebuilt moments carry no milliseconds.
OrderModel orderFromRows(const db::Order& row, const std::vector<db::OrderItem>& itemRows);

}  // namespace zelbo
