/*
 * Turns a cart into an order, and the order into the JSON that gets published.
 * OrderModel::fromCart copies each cart line into an OrderItemModel and each option into an
 * OrderItemOptionModel, linked by ids, so later cart changes do not reach the order. It marks the
 * order as paid without checking the payment, so it must be called only once the payment has
 * succeeded. Publishing walks the same tree: publishedBodyText dumps publishedBody, which wraps
 * toPublishedJson, which in turn asks the items and their options for their own published form.
 */
#include "domain/models/order_models.h"

#include "core/date_time_text.h"
#include "core/uuid.h"
#include "domain/models/json_helpers.h"

namespace zelbo {

QString orderPaymentMethodText(PaymentMethodType type)
{
    switch (type) {
    case PaymentMethodType::creditCard:
        return QStringLiteral("credit");
    case PaymentMethodType::debitCard:
        return QStringLiteral("debit");
    case PaymentMethodType::pix:
        return QStringLiteral("pix");
    }
    // A value that none of the cases names is recorded as credit.
    return QStringLiteral("credit");
}

OrderItemOptionModel::OrderItemOptionModel(Fields fields) : _f(std::move(fields)) {}

nlohmann::ordered_json OrderItemOptionModel::toPublishedJson() const
{
    // ordered_json keeps insertion order, so the order of these assignments is the key order that
    // gets published.
    nlohmann::ordered_json out;
    out["id"] = json::text(_f.id);
    out["order_item_id"] = json::text(_f.orderItemId);
    out["option_id"] = json::text(_f.optionId);
    out["option_name"] = json::text(_f.optionName);
    out["option_item_id"] = json::text(_f.optionItemId);
    out["option_item_name"] = json::text(_f.optionItemName);
    out["price_adjustment"] = _f.priceAdjustment;
    return out;
}

bool operator==(const OrderItemOptionModel& a, const OrderItemOptionModel& b)
{
    return a._f.id == b._f.id && a._f.orderItemId == b._f.orderItemId && a._f.optionId == b._f.optionId
        && a._f.optionName == b._f.optionName && a._f.optionItemId == b._f.optionItemId
        && a._f.optionItemName == b._f.optionItemName && a._f.priceAdjustment == b._f.priceAdjustment;
}

OrderItemModel::OrderItemModel(Fields fields) : _f(std::move(fields)) {}

nlohmann::ordered_json OrderItemModel::toPublishedJson() const
{
    // Made an array from the start so that a line without options publishes [] and not null.
    nlohmann::ordered_json options = nlohmann::ordered_json::array();
    for (const OrderItemOptionModel& option : _f.options)
        options.push_back(option.toPublishedJson());

    nlohmann::ordered_json out;
    out["id"] = json::text(_f.id);
    out["order_id"] = json::text(_f.orderId);
    out["product_id"] = json::text(_f.productId);
    out["product_name"] = json::text(_f.productName);
    out["quantity"] = static_cast<std::int64_t>(_f.quantity);
    out["unit_price"] = _f.unitPrice;
    out["observations"] = json::optionalText(_f.observations);
    out["created_at"] = json::utcDateTime(_f.createdAt);
    out["options"] = std::move(options);
    return out;
}

std::string OrderItemModel::selectedOptionsText() const
{
    // These are the same objects as in the published "options" array, so the stored text and the
    // published order agree.
    nlohmann::ordered_json options = nlohmann::ordered_json::array();
    for (const OrderItemOptionModel& option : _f.options)
        options.push_back(option.toPublishedJson());
    return json::dumpText(options);
}

bool operator==(const OrderItemModel& a, const OrderItemModel& b)
{
    // Prices are compared exactly, so 0.1 + 0.2 does not equal 0.3 here.
    return a._f.id == b._f.id && a._f.orderId == b._f.orderId && a._f.productId == b._f.productId
        && a._f.productName == b._f.productName && a._f.quantity == b._f.quantity
        && a._f.unitPrice == b._f.unitPrice && a._f.observations == b._f.observations
        && a._f.options == b._f.options && sameDateTime(a._f.createdAt, b._f.createdAt);
}

OrderModel::OrderModel(Fields fields) : _f(std::move(fields)) {}

OrderModel OrderModel::fromCart(const QList<CartItem>& lines, PaymentMethodType method,
                                const QString& storeId, const QString& zelboId, const QString& tefData,
                                const QString& orderId, const QString& orderNumber,
                                const QDateTime& createdAt, const std::function<QString()>& newId)
{
    // An empty newId falls back to random UUIDs; a caller can pass its own function for
    // predictable ids. It is called once for a line and then once for each of its options, so a
    // line with two options draws three ids.
    const std::function<QString()> makeId = newId ? newId : std::function<QString()>(&newUuid);

    // Summed from 0.0 in list order like CartState::totalPrice, so the same lines give the same
    // double; another order of addition could round differently.
    double total = 0.0;
    for (const CartItem& line : lines)
        total += line.totalPrice();

    QList<OrderItemModel> items;
    for (const CartItem& line : lines) {
        // Taken before the options because each of them stores it as orderItemId.
        const QString itemId = makeId();
        QList<OrderItemOptionModel> options;
        for (const SelectedOption& option : line.selectedOptions()) {
            options.append(OrderItemOptionModel({
                .id = makeId(),
                .orderItemId = itemId,
                .optionId = option.optionId(),
                .optionName = option.optionName(),
                .optionItemId = option.optionItemId(),
                .optionItemName = option.optionItemName(),
                .priceAdjustment = option.priceAdjustment(),
            }));
        }
        // unitPrice already contains the option adjustments: a 10.0 product with a 2.5 option is
        // stored as 12.5, so adding the options' priceAdjustment again would count it twice.
        items.append(OrderItemModel({
            .id = itemId,
            .orderId = orderId,
            .productId = line.product().id(),
            .productName = line.product().name(),
            .quantity = line.quantity(),
            .unitPrice = line.unitPrice(),
            .observations = line.observations(),
            .options = std::move(options),
            .createdAt = createdAt,
        }));
    }

    // Designated initialisers must follow the declaration order of Fields, so reordering the
    // struct means reordering this list. A new order carries the same time in createdAt and
    // updatedAt.
    return OrderModel({
        .id = orderId,
        .orderNumber = orderNumber,
        .storeId = storeId,
        .zelboId = zelboId,
        .status = QStringLiteral("received"),
        .orderType = QStringLiteral("zelbo"),
        .totalAmount = total,
        .paymentStatus = QStringLiteral("paid"),
        .paymentMethod = orderPaymentMethodText(method),
        .createdAt = createdAt,
        .updatedAt = createdAt,
        .items = std::move(items),
        .tefData = tefData,
    });
}

nlohmann::ordered_json OrderModel::toPublishedJson() const
{
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const OrderItemModel& item : _f.items)
        items.push_back(item.toPublishedJson());

    nlohmann::ordered_json out;
    out["id"] = json::text(_f.id);
    out["order_number"] = json::text(_f.orderNumber);
    out["store_id"] = json::text(_f.storeId);
    out["zelbo_id"] = json::text(_f.zelboId);
    out["status"] = json::text(_f.status);
    out["order_type"] = json::text(_f.orderType);
    out["total_amount"] = _f.totalAmount;
    out["payment_status"] = json::text(_f.paymentStatus);
    out["payment_method"] = json::text(_f.paymentMethod);
    // Converted to UTC so that the reader need not know the local time zone: 12:00 at UTC-3 goes
    // out as 15:00 with "Z".
    out["created_at"] = json::utcDateTime(_f.createdAt);
    out["updated_at"] = json::utcDateTime(_f.updatedAt);
    out["items"] = std::move(items);
    // Encoded twice on purpose: the receiver parses this string again to read the TEF fields.
    out["tef_data"] = json::text(_f.tefData);
    return out;
}

nlohmann::ordered_json OrderModel::publishedBody() const
{
    nlohmann::ordered_json body;
    body["order"] = toPublishedJson();
    return body;
}

std::string OrderModel::publishedBodyText() const
{
    return json::dumpText(publishedBody());
}

bool operator==(const OrderModel& a, const OrderModel& b)
{
    return a._f.id == b._f.id && a._f.orderNumber == b._f.orderNumber && a._f.storeId == b._f.storeId
        && a._f.zelboId == b._f.zelboId && a._f.status == b._f.status && a._f.orderType == b._f.orderType
        && a._f.totalAmount == b._f.totalAmount && a._f.paymentStatus == b._f.paymentStatus
        && a._f.paymentMethod == b._f.paymentMethod && sameDateTime(a._f.createdAt, b._f.createdAt)
        && sameDateTime(a._f.updatedAt, b._f.updatedAt) && a._f.items == b._f.items
        && a._f.tefData == b._f.tefData;
}

}  // namespace zelbo
