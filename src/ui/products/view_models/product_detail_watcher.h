#pragma once
// The QML side of the product detail: the detail of one (product, language) and the cart it adds to.

#include "core/provider_scope.h"
#include "ui/cart/view_models/cart_view_model.h"
#include "ui/products/view_models/product_detail_view_model.h"

#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace zelbo {

// `ProductDetailWatcher { product: page.product; languageCode: Language.code }` holds the detail
// of that product and language and the cart of that language for as long as the page lives, and
// gives the page its texts, ready to show. Lives on the event loop's thread.
class ProductDetailWatcher : public EntryWatcher {
    Q_OBJECT
    QML_ELEMENT
    // The ProductValue the card passed.
    Q_PROPERTY(QVariant product READ product WRITE setProduct NOTIFY productChanged)
    Q_PROPERTY(QString languageCode READ languageCode WRITE setLanguageCode NOTIFY languageCodeChanged)

    Q_PROPERTY(QString productId READ productId NOTIFY productChanged)
    Q_PROPERTY(QString name READ name NOTIFY productChanged)
    Q_PROPERTY(QString description READ description NOTIFY productChanged)
    Q_PROPERTY(QString imagePath READ imagePath NOTIFY productChanged)
    // "product-image-" + id: the picture that moves between the card and this page.
    Q_PROPERTY(QString pictureTag READ pictureTag NOTIFY productChanged)
    // "" (simple products: no badge), "customizable" or "combo".
    Q_PROPERTY(QString typeBadge READ typeBadge NOTIFY productChanged)
    Q_PROPERTY(bool showsOptionsNotice READ showsOptionsNotice NOTIFY productChanged)

    Q_PROPERTY(qint64 quantity READ quantity NOTIFY contentChanged)
    Q_PROPERTY(QString quantityText READ quantityText NOTIFY contentChanged)
    Q_PROPERTY(bool canDecrement READ canDecrement NOTIFY contentChanged)
    Q_PROPERTY(bool canAddToCart READ canAddToCart NOTIFY contentChanged)
    // The base price times the quantity: "R$ 37.50".
    Q_PROPERTY(QString formattedTotal READ formattedTotal NOTIFY contentChanged)
    Q_PROPERTY(QString observations READ observations NOTIFY contentChanged)
    // Characters typed against the limit: "12/200".
    Q_PROPERTY(QString observationsCounter READ observationsCounter NOTIFY contentChanged)

    // The cart of the language: the top bar's icon shows while it holds something, with its units.
    Q_PROPERTY(bool cartHasItems READ cartHasItems NOTIFY contentChanged)
    Q_PROPERTY(QString cartBadgeText READ cartBadgeText NOTIFY contentChanged)

public:
    static constexpr int maxObservationsLength = 200;

    explicit ProductDetailWatcher(QObject* parent = nullptr);

    QVariant product() const { return _product; }
    void setProduct(const QVariant& product);
    const QString& languageCode() const { return _languageCode; }
    void setLanguageCode(const QString& languageCode);

    QString productId() const;
    QString name() const;
    QString description() const;
    QString imagePath() const;
    QString pictureTag() const;
    QString typeBadge() const;
    bool showsOptionsNotice() const;

    qint64 quantity() const;
    QString quantityText() const { return QString::number(quantity()); }
    bool canDecrement() const { return quantity() >= 2; }
    bool canAddToCart() const { return _viewModel && _viewModel->canAddToCart(); }
    QString formattedTotal() const;
    QString observations() const;
    QString observationsCounter() const;

    bool cartHasItems() const { return _cart && _cart->isNotEmpty(); }
    QString cartBadgeText() const { return _cart ? QString::number(_cart->totalItems()) : QString(); }

    ProductDetailViewModel* viewModel() const { return _viewModel.get(); }

    // Characters as a customer counts them (one emoji or accented letter is one).
    static int characterCount(const QString& text);

    Q_INVOKABLE void incrementQuantity();
    Q_INVOKABLE void decrementQuantity();
    // Takes the field's whole text; false (nothing changes) when it is over the limit, so that the
    // field puts back the text it had.
    Q_INVOKABLE bool updateObservations(const QString& text);
    // What a change of the observations from `previous` to `proposed` keeps within the limit: the
    // text around the change as it is, and of the inserted part (a paste, a key) as much as fits
    // from its start. At the limit, one more key is refused.
    Q_INVOKABLE static QString fitObservations(const QString& previous, const QString& proposed);
    // Adds a new line of this detail to the cart of the language (never merged with another).
    Q_INVOKABLE void addToCart();

signals:
    void productChanged();
    void languageCodeChanged();
    // The detail or the cart changed.
    void contentChanged();

protected:
    Subscription subscribe(ProviderContainer& container) override;

private:
    void _take(std::shared_ptr<ProductDetailViewModel> viewModel);
    void _takeCart(std::shared_ptr<CartViewModel> cart);

    QVariant _product;
    std::optional<Product> _value;
    QString _languageCode;
    std::shared_ptr<ProductDetailViewModel> _viewModel;
    std::shared_ptr<CartViewModel> _cart;
    Subscription _cartSubscription;
    QMetaObject::Connection _detailConnection;
    QMetaObject::Connection _cartConnection;
};

}  // namespace zelbo
