#pragma once
// An order as recorded in the local database and published to the back office.

#include "domain/models/cart_item.h"
#include "domain/models/payment_method.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace zelbo {

// "credit", "debit" or "pix": the payment method as orders store and publish it.
QString orderPaymentMethodText(PaymentMethodType type);

// One chosen option of an order line.
class OrderItemOptionModel {
public:
    struct Fields {
        QString id{};
        QString orderItemId{};
        QString optionId{};
        QString optionName{};
        QString optionItemId{};
        QString optionItemName{};
        double priceAdjustment = 0.0;
    };

    explicit OrderItemOptionModel(Fields fields);

    const QString& id() const { return _f.id; }
    const QString& orderItemId() const { return _f.orderItemId; }
    const QString& optionId() const { return _f.optionId; }
    const QString& optionName() const { return _f.optionName; }
    const QString& optionItemId() const { return _f.optionItemId; }
    const QString& optionItemName() const { return _f.optionItemName; }
    double priceAdjustment() const { return _f.priceAdjustment; }

    // {"id", "order_item_id", "option_id", "option_name", "option_item_id", "option_item_name",
    //  "price_adjustment"}
    nlohmann::ordered_json toPublishedJson() const;

    friend bool operator==(const OrderItemOptionModel& a, const OrderItemOptionModel& b);

private:
    Fields _f;
};

// One line of an order: the product's id, name and unit price as they were when it was ordered.
class OrderItemModel {
public:
    struct Fields {
        QString id{};
        QString orderId{};
        QString productId{};
        QString productName{};
        qint64 quantity = 0;
        double unitPrice = 0.0;
        std::optional<QString> observations{};
        QList<OrderItemOptionModel> options{};
        QDateTime createdAt{};
    };

    explicit OrderItemModel(Fields fields);

    const QString& id() const { return _f.id; }
    const QString& orderId() const { return _f.orderId; }
    const QString& productId() const { return _f.productId; }
    const QString& productName() const { return _f.productName; }
    qint64 quantity() const { return _f.quantity; }
    double unitPrice() const { return _f.unitPrice; }
    const std::optional<QString>& observations() const { return _f.observations; }
    const QList<OrderItemOptionModel>& options() const { return _f.options; }
    const QDateTime& createdAt() const { return _f.createdAt; }

    // {"id", "order_id", "product_id", "product_name", "quantity", "unit_price", "observations",
    //  "created_at" (UTC), "options"}
    nlohmann::ordered_json toPublishedJson() const;

    // The JSON text of the options in their published form, as the order line row stores it ("[]").
    std::string selectedOptionsText() const;

    friend bool operator==(const OrderItemModel& a, const OrderItemModel& b);

private:
    Fields _f;
};

// A whole order.
class OrderModel {
public:
    struct Fields {
        QString id{};
        QString orderNumber{};
        QString storeId{};
        QString zelboId{};
        QString status{};
        QString orderType{};
        double totalAmount = 0.0;
        QString paymentStatus{};
        QString paymentMethod{};
        QDateTime createdAt{};
        QDateTime updatedAt{};
        QList<OrderItemModel> items{};
        QString tefData{};  // the JSON text of the TEF transaction data
    };

    explicit OrderModel(Fields fields);

    // The order for the cart's lines, paid and received, created at `createdAt` (its time and every
    // line's); every line and option gets an id from `newId`.
    static OrderModel fromCart(const QList<CartItem>& lines, PaymentMethodType method,
                               const QString& storeId, const QString& zelboId, const QString& tefData,
                               const QString& orderId, const QString& orderNumber,
                               const QDateTime& createdAt,
                               const std::function<QString()>& newId = {});

    const QString& id() const { return _f.id; }
    const QString& orderNumber() const { return _f.orderNumber; }
    const QString& storeId() const { return _f.storeId; }
    const QString& zelboId() const { return _f.zelboId; }
    const QString& status() const { return _f.status; }
    const QString& orderType() const { return _f.orderType; }
    double totalAmount() const { return _f.totalAmount; }
    const QString& paymentStatus() const { return _f.paymentStatus; }
    const QString& paymentMethod() const { return _f.paymentMethod; }
    const QDateTime& createdAt() const { return _f.createdAt; }
    const QDateTime& updatedAt() const { return _f.updatedAt; }
    const QList<OrderItemModel>& items() const { return _f.items; }
    const QString& tefData() const { return _f.tefData; }

    // The "order" object of the published body; "tef_data" holds the TEF JSON text as a string.
    nlohmann::ordered_json toPublishedJson() const;
    // The published body: {"order": toPublishedJson()}.
    nlohmann::ordered_json publishedBody() const;
    // The published body as compact UTF-8 JSON text.
    std::string publishedBodyText() const;

    friend bool operator==(const OrderModel& a, const OrderModel& b);

private:
    Fields _f;
};

}  // namespace zelbo
