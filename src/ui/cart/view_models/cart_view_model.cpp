#include "ui/cart/view_models/cart_view_model.h"

#include "core/log.h"
#include "ui/cart/view_models/cart_line_model.h"

namespace zelbo {

CartViewModel::CartViewModel(QString languageCode, QObject* parent)
    : QObject(parent), _state(std::move(languageCode))
{
}

QVariantList CartViewModel::items() const
{
    QVariantList out;
    out.reserve(qsizetype(_state.items().size()));
    for (const CartItem& item : _state.items())
        out.append(CartLineModel::values(item));
    return out;
}

void CartViewModel::addItem(const CartItem& item)
{
    _publish(_state.withItemAdded(item));
}

void CartViewModel::removeItem(const QString& id)
{
    _publish(_state.withItemRemoved(id));
}

void CartViewModel::updateQuantity(const QString& id, qint64 quantity)
{
    _publish(_state.withQuantity(id, quantity));
}

bool CartViewModel::incrementQuantity(const QString& id)
{
    std::optional<CartState> next = _state.withQuantityIncremented(id);
    if (!next) {
        log::line(QStringLiteral("❌ Cart line not found: ") + id);
        return false;
    }
    _publish(std::move(*next));
    return true;
}

bool CartViewModel::decrementQuantity(const QString& id)
{
    std::optional<CartState> next = _state.withQuantityDecremented(id);
    if (!next) {
        log::line(QStringLiteral("❌ Cart line not found: ") + id);
        return false;
    }
    _publish(std::move(*next));
    return true;
}

void CartViewModel::clearCart()
{
    _publish(_state.cleared());
}

void CartViewModel::_publish(CartState next)
{
    // The screens only redraw for a real change (an equal state, from an unknown id or the clearing
    // of an empty cart, is taken as the current one all the same).
    const bool changed = !(next == _state);
    _state = std::move(next);
    if (changed)
        emit stateChanged();
}

}  // namespace zelbo
