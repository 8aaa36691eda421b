#pragma once
// Container entry of the payment flow: one PaymentViewModel per (amount, language code).

#include "core/provider_container.h"
#include "ui/cart/view_models/cart_view_model_provider.h"
#include "ui/payment/view_models/payment_effects.h"
#include "ui/payment/view_models/payment_view_model.h"

#include <QString>

#include <memory>
#include <utility>

namespace zelbo {

// The flow for the amount (reais) and language code the payment screen was opened with. Starts at
// PaymentIdle and is dropped when the screen stops observing it; a payment still running then
// finishes on its own. It holds the cart of its language while it lives.
inline const ProviderFamily<Provider<std::shared_ptr<PaymentViewModel>>, std::pair<double, QString>>
    paymentViewModelProvider{"paymentViewModelProvider",
        [](Ref& ref, const std::pair<double, QString>& key) {
            auto cart = ref.watch(cartViewModelProvider(key.second));
            return PaymentViewModel::create(
                key.first, key.second, ref.container(), std::move(cart), ref.read(paymentEffectsProvider));
        },
        Lifetime::AutoDispose};

}  // namespace zelbo
