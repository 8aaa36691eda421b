#pragma once
// Container entry of the payment flow: one PaymentViewModel per payment page.

#include "core/provider_container.h"
#include "ui/cart/view_models/cart_view_model_provider.h"
#include "ui/payment/view_models/payment_effects.h"
#include "ui/payment/view_models/payment_view_model.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace zelbo {

// Key of one payment page's flow: the amount (reais) and language code the cart screen gave it, and
// the page's own number, so that no two pages ever share a flow.
struct PaymentKey {
    double amount = 0.0;
    QString languageCode;
    std::uint64_t page = 0;

    friend bool operator==(const PaymentKey& a, const PaymentKey& b) = default;
};

// Diagnostic name of a key ("paymentViewModelProvider(38.7, pt, page 3)").
inline std::string describeArg(const PaymentKey& key)
{
    return QString::number(key.amount).toStdString() + ", " + key.languageCode.toStdString() + ", page "
        + std::to_string(key.page);
}

// The flow of one payment page. Starts at PaymentIdle and is dropped when its page stops observing
// it; a payment still running then finishes on its own. It holds the cart of its language while it
// lives. Whether its payments are simulated is read from the local flag when it is made, so a page
// keeps the mode it opened with and a payment never changes kind halfway.
inline const ProviderFamily<Provider<std::shared_ptr<PaymentViewModel>>, PaymentKey>
    paymentViewModelProvider{"paymentViewModelProvider",
        [](Ref& ref, const PaymentKey& key) {
            auto cart = ref.watch(cartViewModelProvider(key.languageCode));
            PaymentEffects effects = ref.read(paymentEffectsProvider);
            effects.simulated = paymentSimulationEnabled();
            return PaymentViewModel::create(
                key.amount, key.languageCode, ref.container(), std::move(cart), std::move(effects));
        },
        Lifetime::AutoDispose};

}  // namespace zelbo
