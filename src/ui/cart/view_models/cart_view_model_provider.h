#pragma once
// Container entry of the cart: one CartViewModel per language code of the screens.

#include "core/provider_container.h"
#include "core/shared_qobject.h"
#include "ui/cart/view_models/cart_view_model.h"

#include <QString>

#include <memory>

namespace zelbo {

// The cart of one language ("pt", "es", "en"): created empty on first use, dropped with its lines
// as soon as no screen or entry observes it.
inline const ProviderFamily<Provider<std::shared_ptr<CartViewModel>>, QString> cartViewModelProvider{
    "cartViewModelProvider",
    [](Ref&, const QString& languageCode) { return makeSharedQObject<CartViewModel>(languageCode); },
    Lifetime::AutoDispose};

}  // namespace zelbo
