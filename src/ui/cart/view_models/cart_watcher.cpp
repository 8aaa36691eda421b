/*
 * Ties a page to the cart of its language. A new language code asks for a new subscription, which
 * hands the cart to _take; from then on each stateChanged of that cart runs _refresh, which
 * updates the row model and announces the rest. Operations from the page go to the cart and come
 * back by the same path.
 */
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
    emit languageCodeChanged();
    resubscribe();
}

Subscription CartWatcher::subscribe(ProviderContainer& container)
{
    // Without a language there is no cart to ask for: the one held is let go and the page shows an
    // empty cart.
    if (_languageCode.isEmpty()) {
        _take(nullptr);
        return {};
    }
    // The cart is made at once (a plain entry): the subscription keeps it alive for this page.
    return listenAndTake(container, cartViewModelProvider(_languageCode),
                         [this](std::shared_ptr<CartViewModel> cart) { _take(std::move(cart)); });
}

void CartWatcher::_take(std::shared_ptr<CartViewModel> cart)
{
    if (cart == _cart)
        return;
    // The former cart may live on through another watcher; its changes must no longer refresh this
    // one.
    QObject::disconnect(_stateConnection);
    _cart = std::move(cart);
    if (_cart)
        _stateConnection = connect(_cart.get(), &CartViewModel::stateChanged, this, &CartWatcher::_refresh);
    _refresh();
}

void CartWatcher::_refresh()
{
    // Rows go first, so a handler of contentChanged finds them in step with the totals.
    _lines.setLines(_cart ? _cart->state().items() : QList<CartItem>());
    emit contentChanged();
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

void CartWatcher::removeItem(const QString& id)
{
    if (_cart)
        _cart->removeItem(id);
}

void CartWatcher::incrementQuantity(const QString& id)
{
    if (_cart)
        _cart->incrementQuantity(id);
}

void CartWatcher::decrementQuantity(const QString& id)
{
    if (_cart)
        _cart->decrementQuantity(id);
}

void CartWatcher::clearCart()
{
    if (_cart)
        _cart->clearCart();
}

}  // namespace zelbo
