#include "ui/cart/view_models/cart_view_model.h"

#include "core/log.h"
#include "core/money.h"

#include <QVariantMap>

namespace zelbo {

CartViewModel::CartViewModel(QString languageCode, QObject* parent)
    : QObject(parent), _state(std::move(languageCode))
{
}

QVariantList CartViewModel::items() const
{
    QVariantList out;
    out.reserve(_state.items().size());
    for (const CartItem& item : _state.items()) {
        out.append(QVariantMap{
            {QStringLiteral("id"), item.id()},
            {QStringLiteral("productId"), item.product().id()},
            {QStringLiteral("name"), item.product().name()},
            {QStringLiteral("imagePath"), item.product().imagePath().value_or(QString())},
            {QStringLiteral("observations"), item.observations().value_or(QString())},
            {QStringLiteral("quantity"), item.quantity()},
            {QStringLiteral("unitPrice"), item.unitPrice()},
            {QStringLiteral("formattedUnitPrice"), formatMoney(item.unitPrice())},
            // The unit price line of a line card, the same in every language.
            {QStringLiteral("unitPriceText"), formatMoney(item.unitPrice()) + QStringLiteral(" cada")},
            {QStringLiteral("totalPrice"), item.totalPrice()},
            {QStringLiteral("formattedTotalPrice"), item.formattedTotalPrice()},
        });
    }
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
