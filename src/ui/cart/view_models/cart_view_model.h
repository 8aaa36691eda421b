#pragma once
// The cart of one user-interface language, published to the screens as a CartState.

#include "domain/models/cart_state.h"

#include <QObject>
#include <QString>
#include <QVariantList>

namespace zelbo {

// Owns one CartState; every operation builds a new state and publishes it. stateChanged fires only
// when the state really changed, so screens redraw only then. Lives on the event loop's thread.
class CartViewModel : public QObject {
    Q_OBJECT

public:
    // An empty cart for `languageCode` ("pt", "es" or "en").
    explicit CartViewModel(QString languageCode, QObject* parent = nullptr);

    const CartState& state() const { return _state; }

    // Readings of the state, for the C++ callers (the payment, tests).
    QString languageCode() const { return _state.languageCode(); }
    // One map per line, in cart order, with the values a line card shows (CartLineModel::values).
    QVariantList items() const;
    qint64 totalItems() const { return _state.totalItems(); }
    double totalPrice() const { return _state.totalPrice(); }
    QString formattedTotalPrice() const { return _state.formattedTotalPrice(); }
    bool isEmpty() const { return _state.isEmpty(); }
    bool isNotEmpty() const { return _state.isNotEmpty(); }

    // Appends the line at the end; lines are never merged.
    void addItem(const CartItem& item);
    // Removes every line with that id; an unknown id changes nothing.
    void removeItem(const QString& id);
    // Sets the quantity of the lines with that id in place; 0 or less removes them.
    void updateQuantity(const QString& id, qint64 quantity);
    // Adds one unit to the line; false (and a log line, cart unchanged) when the id is not in the cart.
    bool incrementQuantity(const QString& id);
    // Takes one unit from the line, removing it at 1; false (cart unchanged) for an unknown id.
    bool decrementQuantity(const QString& id);
    // Removes every line.
    void clearCart();

signals:
    // The published state changed.
    void stateChanged();

private:
    void _publish(CartState next);

    CartState _state;
};

}  // namespace zelbo
