#pragma once
// What the payment screen shows: one of four immutable states of the payment flow.

#include "domain/models/payment_method.h"

#include <QString>

#include <optional>
#include <variant>

namespace zelbo {

// Nothing chosen yet: the screen offers the payment methods.
struct PaymentIdle {
    friend bool operator==(const PaymentIdle&, const PaymentIdle&) = default;
};

// A payment is running; statusMessage tells the customer what is happening.
struct PaymentProcessing {
    PaymentMethodType selectedMethod = PaymentMethodType::creditCard;
    double amount = 0.0;
    QString statusMessage;

    friend bool operator==(const PaymentProcessing&, const PaymentProcessing&) = default;
};

// The payment was approved; orderNumber is absent when no order could be recorded.
struct PaymentSuccess {
    double amount = 0.0;
    std::optional<QString> orderNumber;

    friend bool operator==(const PaymentSuccess&, const PaymentSuccess&) = default;
};

// The payment failed or was refused; errorMessage is shown to the customer as it stands.
struct PaymentError {
    QString errorMessage;

    friend bool operator==(const PaymentError&, const PaymentError&) = default;
};

// The closed family of payment states; equality compares the alternative and its fields.
using PaymentState = std::variant<PaymentIdle, PaymentProcessing, PaymentSuccess, PaymentError>;

// "idle", "processing", "success" or "error": the name the screens switch their view on.
QString paymentStateKind(const PaymentState& state);

}  // namespace zelbo
