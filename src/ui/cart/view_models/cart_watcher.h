#pragma once
// The QML side of the cart: the cart of one language, held for as long as the page that declares
// the watcher lives.

#include "core/provider_scope.h"
#include "ui/cart/view_models/cart_line_model.h"
#include "ui/cart/view_models/cart_view_model.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace zelbo {

// `CartWatcher { languageCode: Language.code }` gives a page the cart of its language: its lines
// (`lines`), counts and totals, the texts made from them, and the operations a page may ask for.
// The cart lives while a watcher of its language does. Before it has a language, the watcher shows
// an empty cart. Lives on the event loop's thread.
class CartWatcher : public EntryWatcher {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString languageCode READ languageCode WRITE setLanguageCode NOTIFY languageCodeChanged)
    // One row per line, in cart order, updated in place.
    Q_PROPERTY(zelbo::CartLineModel* lines READ lines CONSTANT)
    // Units, not lines.
    Q_PROPERTY(qint64 totalItems READ totalItems NOTIFY contentChanged)
    Q_PROPERTY(double totalPrice READ totalPrice NOTIFY contentChanged)
    // "R$ 25.00"; empty before the watcher has a cart.
    Q_PROPERTY(QString formattedTotalPrice READ formattedTotalPrice NOTIFY contentChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY contentChanged)
    Q_PROPERTY(bool isNotEmpty READ isNotEmpty NOTIFY contentChanged)
    // "2 itens", "1 artículo", "0 items": the units in the cart with their word.
    Q_PROPERTY(QString itemCountText READ itemCountText NOTIFY contentChanged)
    // "Carrinho, 2 itens, R$ 25.00": what the floating cart button is called.
    Q_PROPERTY(QString summary READ summary NOTIFY contentChanged)

public:
    explicit CartWatcher(QObject* parent = nullptr);

    const QString& languageCode() const { return _languageCode; }
    void setLanguageCode(const QString& languageCode);
    CartLineModel* lines() { return &_lines; }
    qint64 totalItems() const { return _cart ? _cart->totalItems() : 0; }
    double totalPrice() const { return _cart ? _cart->totalPrice() : 0.0; }
    QString formattedTotalPrice() const { return _cart ? _cart->formattedTotalPrice() : QString(); }
    bool isEmpty() const { return !_cart || _cart->isEmpty(); }
    bool isNotEmpty() const { return !isEmpty(); }
    QString itemCountText() const;
    QString summary() const;
    // The cart being watched (null before the page is complete).
    CartViewModel* viewModel() const { return _cart.get(); }

    // Removes the line, without confirmation.
    Q_INVOKABLE void removeItem(const QString& id);
    // One unit more or less on the line (one less at 1 removes it).
    Q_INVOKABLE void incrementQuantity(const QString& id);
    Q_INVOKABLE void decrementQuantity(const QString& id);
    // Removes every line.
    Q_INVOKABLE void clearCart();

signals:
    void languageCodeChanged();
    void contentChanged();

protected:
    Subscription subscribe(ProviderContainer& container) override;

private:
    void _take(std::shared_ptr<CartViewModel> cart);
    void _refresh();

    QString _languageCode;
    std::shared_ptr<CartViewModel> _cart;
    QMetaObject::Connection _stateConnection;
    CartLineModel _lines;
};

}  // namespace zelbo
