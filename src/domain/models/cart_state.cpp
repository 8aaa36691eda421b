/*
 * Computes totals over a cart's lines and derives new carts from old ones. The operations put a
 * new line list into a new CartState with the same language code and leave the current one
 * untouched. Incrementing and decrementing look the line up with findItem and hand the new
 * quantity to withQuantity, which passes 0 or less on to withItemRemoved.
 */
#include "domain/models/cart_state.h"

#include "core/hash.h"
#include "core/money.h"

namespace zelbo {

CartState::CartState(QString languageCode, QList<CartItem> items)
    : _languageCode(std::move(languageCode)), _items(std::move(items))
{
}

double CartState::totalPrice() const
{
    double total = 0.0;
    for (const CartItem& item : _items)
        total += item.totalPrice();
    return total;
}

qint64 CartState::totalItems() const
{
    qint64 units = 0;
    for (const CartItem& item : _items)
        units += item.quantity();
    return units;
}

QString CartState::formattedTotalPrice() const
{
    return formatMoney(totalPrice());
}

std::optional<CartItem> CartState::findItem(const QString& id) const
{
    for (const CartItem& item : _items) {
        if (item.id() == id)
            return item;
    }
    return std::nullopt;
}

CartState CartState::withItemAdded(const CartItem& item) const
{
    QList<CartItem> items = _items;
    items.append(item);
    return CartState(_languageCode, std::move(items));
}

CartState CartState::withItemRemoved(const QString& id) const
{
    QList<CartItem> items;
    for (const CartItem& item : _items) {
        if (item.id() != id)
            items.append(item);
    }
    return CartState(_languageCode, std::move(items));
}

CartState CartState::withQuantity(const QString& id, qint64 quantity) const
{
    // Without this check a decrement from 1 would leave a line of 0 units in the cart.
    if (quantity <= 0)
        return withItemRemoved(id);
    QList<CartItem> items;
    for (const CartItem& item : _items)
        items.append(item.id() == id ? item.withQuantity(quantity) : item);
    return CartState(_languageCode, std::move(items));
}

std::optional<CartState> CartState::withQuantityIncremented(const QString& id) const
{
    // withQuantity cannot report an unknown id, as it would just return an equal cart, so the
    // lookup must come first.
    const std::optional<CartItem> item = findItem(id);
    if (!item)
        return std::nullopt;
    return withQuantity(id, item->quantity() + 1);
}

std::optional<CartState> CartState::withQuantityDecremented(const QString& id) const
{
    const std::optional<CartItem> item = findItem(id);
    if (!item)
        return std::nullopt;
    // From 3 this passes 2; from 1 it passes 0, and the line is removed.
    return withQuantity(id, item->quantity() - 1);
}

CartState CartState::cleared() const
{
    return CartState(_languageCode);
}

std::size_t CartState::hash() const
{
    std::size_t items = 0;
    for (const CartItem& item : _items)
        hashCombine(items, item.hash());
    std::size_t seed = 0;
    hashCombine(seed, items);
    hashCombine(seed, hashText(_languageCode));
    return seed;
}

}  // namespace zelbo
