#pragma once
// The cart of one user-interface language, published to the screens as a CartState.

#include "domain/models/cart_state.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zelbo {

// Owns one CartState; every operation builds a new state and publishes it. The properties' signal
// fires only when the state really changed, so screens redraw only then. Lives on the event loop's
// thread.
class CartViewModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString languageCode READ languageCode CONSTANT)
    Q_PROPERTY(QVariantList items READ items NOTIFY stateChanged)
    Q_PROPERTY(qint64 totalItems READ totalItems NOTIFY stateChanged)
    Q_PROPERTY(double totalPrice READ totalPrice NOTIFY stateChanged)
    Q_PROPERTY(QString formattedTotalPrice READ formattedTotalPrice NOTIFY stateChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY stateChanged)
    Q_PROPERTY(bool isNotEmpty READ isNotEmpty NOTIFY stateChanged)

public:
    // An empty cart for `languageCode` ("pt", "es" or "en").
    explicit CartViewModel(QString languageCode, QObject* parent = nullptr);

    const CartState& state() const { return _state; }

    QString languageCode() const { return _state.languageCode(); }
    // One map per line, in cart order: id, productId, name, imagePath, observations (empty when
    // absent), quantity, unitPrice, formattedUnitPrice, unitPriceText ("R$ 12.90 cada"), totalPrice,
    // formattedTotalPrice.
    QVariantList items() const;
    qint64 totalItems() const { return _state.totalItems(); }
    double totalPrice() const { return _state.totalPrice(); }
    QString formattedTotalPrice() const { return _state.formattedTotalPrice(); }
    bool isEmpty() const { return _state.isEmpty(); }
    bool isNotEmpty() const { return _state.isNotEmpty(); }

    // Appends the line at the end; lines are never merged.
    void addItem(const CartItem& item);
    // Removes every line with that id; an unknown id changes nothing.
    Q_INVOKABLE void removeItem(const QString& id);
    // Sets the quantity of the lines with that id in place; 0 or less removes them.
    Q_INVOKABLE void updateQuantity(const QString& id, qint64 quantity);
    // Adds one unit to the line; false (and a log line, cart unchanged) when the id is not in the cart.
    Q_INVOKABLE bool incrementQuantity(const QString& id);
    // Takes one unit from the line, removing it at 1; false (cart unchanged) for an unknown id.
    Q_INVOKABLE bool decrementQuantity(const QString& id);
    // Removes every line.
    Q_INVOKABLE void clearCart();

signals:
    // The published state changed (what the properties notify).
    void stateChanged();

private:
    void _publish(CartState next);

    CartState _state;
};

}  // namespace zelbo
