#pragma once
// The QML side of the cart: the cart of one language, held for as long as the page that declares
// the watcher lives.

#include "core/provider_scope.h"
#include "ui/cart/view_models/cart_view_model.h"

#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace zelbo {

// `CartWatcher { languageCode: Language.code }` gives a page the cart of its language (`cart`, with
// its lines, counts and totals) and the texts made from it. The cart lives while a watcher of its
// language does.
class CartWatcher : public EntryWatcher {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString languageCode READ languageCode WRITE setLanguageCode NOTIFY languageCodeChanged)
    Q_PROPERTY(zelbo::CartViewModel* cart READ cart NOTIFY cartChanged)
    // "2 itens", "1 artículo", "0 items": the units in the cart with their word.
    Q_PROPERTY(QString itemCountText READ itemCountText NOTIFY contentChanged)
    // "Carrinho, 2 itens, R$ 25.00": what the floating cart button is called.
    Q_PROPERTY(QString summary READ summary NOTIFY contentChanged)

public:
    explicit CartWatcher(QObject* parent = nullptr);

    const QString& languageCode() const { return _languageCode; }
    void setLanguageCode(const QString& languageCode);
    CartViewModel* cart() const { return _cart.get(); }
    QString itemCountText() const;
    QString summary() const;

Q_SIGNALS:
    void languageCodeChanged();
    void cartChanged();
    void contentChanged();

protected:
    Subscription subscribe(ProviderContainer& container) override;

private:
    void _take(std::shared_ptr<CartViewModel> cart);

    QString _languageCode;
    std::shared_ptr<CartViewModel> _cart;
    QMetaObject::Connection _stateConnection;
};

}  // namespace zelbo
