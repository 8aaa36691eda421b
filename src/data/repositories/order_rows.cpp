/*
 * Maps orders and their lines between the domain models and the database rows, in both directions.
 * Nothing here touches the database: callers write the rows or pass in the ones they read, as the
 * pending-order sync does before it publishes. Writing stores a line's options as one JSON text.
 * Reading parses that text leniently, so damaged options cost the options but not the order.
 */
#include "data/repositories/order_rows.h"

#include <nlohmann/json.hpp>

namespace zelbo {

namespace {

// Checks the type first because get<std::string>() throws on anything else; a missing, null or
// numeric member gives a null QString.
QString textMember(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return {};
    return QString::fromStdString(found->get<std::string>());
}

// The options of a stored line. A column that is missing or unreadable gives no options: the rest
// of the order is still worth sending.
QList<OrderItemOptionModel> optionsFromText(const std::optional<QString>& text)
{
    QList<OrderItemOptionModel> options;
    if (!text)
        return options;
    // The false turns parse exceptions off: broken text yields a discarded value, which is no
    // array and so ends at the check below.
    const nlohmann::json parsed = nlohmann::json::parse(text->toStdString(), nullptr, false);
    if (!parsed.is_array())
        return options;
    for (const nlohmann::json& option : parsed) {
        if (!option.is_object())
            continue;
        // The price is kept only if it is a JSON number; a text such as "2.50" counts as 0.0.
        const auto price = option.find("price_adjustment");
        options.append(OrderItemOptionModel({
            .id = textMember(option, "id"),
            .orderItemId = textMember(option, "order_item_id"),
            .optionId = textMember(option, "option_id"),
            .optionName = textMember(option, "option_name"),
            .optionItemId = textMember(option, "option_item_id"),
            .optionItemName = textMember(option, "option_item_name"),
            .priceAdjustment = price != option.end() && price->is_number() ? price->get<double>() : 0.0,
        }));
    }
    return options;
}

}  // namespace

db::OrdersCompanion orderRowOf(const OrderModel& order)
{
    db::OrdersCompanion row;
    row.id = order.id();
    row.orderNumber = order.orderNumber();
    row.storeId = order.storeId();
    row.zelboId = std::optional<QString>(order.zelboId());
    row.status = order.status();
    row.orderType = order.orderType();
    row.totalAmount = order.totalAmount();
    row.paymentStatus = order.paymentStatus();
    row.paymentMethod = std::optional<QString>(order.paymentMethod());
    row.createdAt = order.createdAt();
    row.updatedAt = order.updatedAt();
    // The empty mark is what makes the pending-order sync pick the order up until it is marked as
    // synced.
    row.syncedAt = std::optional<QDateTime>();
    row.tefData = std::optional<QString>(order.tefData());
    return row;
}

db::OrderItemsCompanion orderItemRowOf(const OrderItemModel& item)
{
    db::OrderItemsCompanion row;
    row.id = item.id();
    row.orderId = item.orderId();
    row.productId = item.productId();
    row.productName = item.productName();
    row.quantity = static_cast<std::int64_t>(item.quantity());
    row.unitPrice = item.unitPrice();
    row.observations = item.observations();
    // optionsFromText reads this text back, so its member names must match the ones looked up
    // there.
    row.selectedOptions = std::optional<QString>(QString::fromStdString(item.selectedOptionsText()));
    row.createdAt = item.createdAt();
    return row;
}

// Lines keep the sequence of itemRows; nothing is sorted here or matched against the order's id.
OrderModel orderFromRows(const db::Order& row, const std::vector<db::OrderItem>& itemRows)
{
    QList<OrderItemModel> items;
    for (const db::OrderItem& itemRow : itemRows) {
        items.append(OrderItemModel({
            .id = itemRow.id,
            .orderId = itemRow.orderId,
            .productId = itemRow.productId,
            .productName = itemRow.productName,
            .quantity = itemRow.quantity,
            .unitPrice = itemRow.unitPrice,
            .observations = itemRow.observations,
            .options = optionsFromText(itemRow.selectedOptions),
            .createdAt = itemRow.createdAt,
        }));
    }
    // Empty optional columns become null QStrings, as the model has no optional for them. The
    // synced mark is not carried over.
    return OrderModel({
        .id = row.id,
        .orderNumber = row.orderNumber,
        .storeId = row.storeId,
        .zelboId = row.zelboId.value_or(QString()),
        .status = row.status,
        .orderType = row.orderType,
        .totalAmount = row.totalAmount,
        .paymentStatus = row.paymentStatus,
        .paymentMethod = row.paymentMethod.value_or(QString()),
        .createdAt = row.createdAt,
        .updatedAt = row.updatedAt,
        .items = std::move(items),
        .tefData = row.tefData.value_or(QString()),
    });
}

}  // namespace zelbo
