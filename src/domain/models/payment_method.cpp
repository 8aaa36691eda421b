/*
 * Turns payment kinds into text and back, and builds the JSON form, the hash and the fixed list of
 * payment methods. The spellings live in paymentMethodTypeText: parsing tries each kind against it
 * and toJson writes through it, so both directions change together. The ids in offered() are
 * literals of their own and do not follow such a change.
 */
#include "domain/models/payment_method.h"

#include "core/hash.h"

namespace zelbo {

QString paymentMethodTypeText(PaymentMethodType type)
{
    switch (type) {
    case PaymentMethodType::creditCard:
        return QStringLiteral("credit_card");
    case PaymentMethodType::debitCard:
        return QStringLiteral("debit_card");
    case PaymentMethodType::pix:
        return QStringLiteral("pix");
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return QStringLiteral("credit_card");
}

std::optional<PaymentMethodType> paymentMethodTypeFromText(QStringView text)
{
    // A kind missing from this list can be written but not read back.
    for (PaymentMethodType type :
         {PaymentMethodType::creditCard, PaymentMethodType::debitCard, PaymentMethodType::pix}) {
        if (text == paymentMethodTypeText(type))
            return type;
    }
    return std::nullopt;
}

PaymentMethod::PaymentMethod(QString id, PaymentMethodType type, bool enabled)
    : _id(std::move(id)), _type(type), _enabled(enabled)
{
}

nlohmann::ordered_json PaymentMethod::toJson() const
{
    nlohmann::ordered_json out;
    out["id"] = _id.toStdString();
    out["type"] = paymentMethodTypeText(_type).toStdString();
    out["enabled"] = _enabled;
    return out;
}

std::size_t PaymentMethod::hash() const
{
    std::size_t seed = 0;
    hashCombine(seed, hashText(_id));
    hashCombine(seed, std::hash<int>{}(static_cast<int>(_type)));
    hashCombine(seed, std::hash<bool>{}(_enabled));
    return seed;
}

QList<PaymentMethod> PaymentMethod::offered()
{
    return {
        PaymentMethod(QStringLiteral("credit_card"), PaymentMethodType::creditCard, true),
        PaymentMethod(QStringLiteral("debit_card"), PaymentMethodType::debitCard, true),
        PaymentMethod(QStringLiteral("pix"), PaymentMethodType::pix, true),
    };
}

}  // namespace zelbo
