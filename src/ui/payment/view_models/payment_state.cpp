/*
 * Names the alternative a payment state holds by visiting the variant with one overload per type,
 * so a new alternative without a name fails to compile.
 */
#include "ui/payment/view_models/payment_state.h"

namespace zelbo {

QString paymentStateKind(const PaymentState& state)
{
    struct Kind {
        QString operator()(const PaymentIdle&) const { return QStringLiteral("idle"); }
        QString operator()(const PaymentProcessing&) const { return QStringLiteral("processing"); }
        QString operator()(const PaymentSuccess&) const { return QStringLiteral("success"); }
        QString operator()(const PaymentError&) const { return QStringLiteral("error"); }
    };
    return std::visit(Kind{}, state);
}

}  // namespace zelbo
