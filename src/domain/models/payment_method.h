#pragma once
// The ways of paying offered to the customer.

#include <QList>
#include <QString>
#include <QStringView>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>

namespace zelbo {

// Kinds of payment, in their defined order.
enum class PaymentMethodType { creditCard, debitCard, pix };

// "credit_card", "debit_card" or "pix".
QString paymentMethodTypeText(PaymentMethodType type);

// The kind whose text form is exactly `text`, or nothing.
std::optional<PaymentMethodType> paymentMethodTypeFromText(QStringView text);

// One way of paying: an immutable value; equality and hash cover id, type and enabled.
class PaymentMethod {
public:
    PaymentMethod(QString id, PaymentMethodType type, bool enabled);

    const QString& id() const { return _id; }
    PaymentMethodType type() const { return _type; }
    bool enabled() const { return _enabled; }

    // {"id": ..., "type": "credit_card" | "debit_card" | "pix", "enabled": ...}
    nlohmann::ordered_json toJson() const;

    std::size_t hash() const;
    friend bool operator==(const PaymentMethod& a, const PaymentMethod& b) = default;

    // The methods the kiosk offers, in order: credit card, debit card, PIX, all enabled.
    static QList<PaymentMethod> offered();

private:
    QString _id;
    PaymentMethodType _type;
    bool _enabled;
};

}  // namespace zelbo

template <>
struct std::hash<zelbo::PaymentMethod> {
    std::size_t operator()(const zelbo::PaymentMethod& value) const { return value.hash(); }
};
