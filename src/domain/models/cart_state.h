#pragma once
// The whole content of one cart, and the operations that make a new content from an old one.

#include "domain/models/cart_item.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

namespace zelbo {

// The cart's lines in the order they were added, and the language code the cart belongs to.
// Every operation returns a new state and keeps the language code.
class CartState {
public:
    explicit CartState(QString languageCode, QList<CartItem> items = {});

    const QList<CartItem>& items() const { return _items; }
    const QString& languageCode() const { return _languageCode; }

    // Sum of the lines' totalPrice, from 0.0 in list order.
    double totalPrice() const;
    // Sum of the lines' quantities (units, not lines).
    qint64 totalItems() const;
    bool isEmpty() const { return _items.isEmpty(); }
    bool isNotEmpty() const { return !_items.isEmpty(); }
    // "R$ " and totalPrice with two decimals.
    QString formattedTotalPrice() const;

    // The first line with that id, if any.
    std::optional<CartItem> findItem(const QString& id) const;

    // `item` appended at the end; lines are never merged.
    CartState withItemAdded(const CartItem& item) const;
    // Every line with that id removed; an unknown id leaves the lines as they are.
    CartState withItemRemoved(const QString& id) const;
    // Every line with that id given `quantity`, in place; 0 or less removes them instead.
    CartState withQuantity(const QString& id, qint64 quantity) const;
    // The first line's quantity plus one; nothing when no line has that id.
    std::optional<CartState> withQuantityIncremented(const QString& id) const;
    // The first line's quantity minus one (at 1 the line goes); nothing when no line has that id.
    std::optional<CartState> withQuantityDecremented(const QString& id) const;
    // No lines.
    CartState cleared() const;

    std::size_t hash() const;
    friend bool operator==(const CartState& a, const CartState& b) = default;

private:
    QString _languageCode;
    QList<CartItem> _items;
};

}  // namespace zelbo

template <>
struct std::hash<zelbo::CartState> {
    std::size_t operator()(const zelbo::CartState& value) const { return value.hash(); }
};
