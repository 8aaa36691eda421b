#include "ui/cart/view_models/cart_watcher.h"

#include "l10n/app_localizations.h"
#include "ui/cart/view_models/cart_view_model_provider.h"

namespace zelbo {

CartWatcher::CartWatcher(QObject* parent) : EntryWatcher(parent) {}

void CartWatcher::setLanguageCode(const QString& languageCode)
{
    if (languageCode == _languageCode)
        return;
    _languageCode = languageCode;
    Q_EMIT languageCodeChanged();
    resubscribe();
}

Subscription CartWatcher::subscribe(ProviderContainer& container)
{
    if (_languageCode.isEmpty()) {
        _take(nullptr);
        return {};
    }
    // The cart is made at once (a plain entry): listening keeps it alive for this page.
    auto subscription = container.listen(cartViewModelProvider(_languageCode), [] {});
    _take(container.read(cartViewModelProvider(_languageCode)));
    return subscription;
}

void CartWatcher::_take(std::shared_ptr<CartViewModel> cart)
{
    if (cart == _cart)
        return;
    QObject::disconnect(_stateConnection);
    _cart = std::move(cart);
    if (_cart)
        _stateConnection = connect(_cart.get(), &CartViewModel::stateChanged, this, &CartWatcher::contentChanged);
    Q_EMIT cartChanged();
    Q_EMIT contentChanged();
}

QString CartWatcher::itemCountText() const
{
    if (!_cart)
        return {};
    return AppLocalizations::forLanguageCode(_cart->languageCode()).itemCount(_cart->totalItems());
}

QString CartWatcher::summary() const
{
    if (!_cart)
        return {};
    const AppLocalizations& texts = AppLocalizations::forLanguageCode(_cart->languageCode());
    return texts.text("cartTitle") + QStringLiteral(", ") + itemCountText() + QStringLiteral(", ")
           + _cart->formattedTotalPrice();
}

}  // namespace zelbo
