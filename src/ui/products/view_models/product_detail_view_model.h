#pragma once
// The product detail of one (product, language): quantity and observations, and the cart line they make.

#include "core/provider_args.h"
#include "core/provider_container.h"
#include "core/shared_qobject.h"
#include "domain/models/cart_item.h"
#include "domain/models/product.h"
#include "ui/products/view_models/product_detail_state.h"

#include <QObject>
#include <QString>

#include <memory>
#include <string>

namespace zelbo {

// Publishes a new ProductDetailState on every real change (stateChanged). Nothing here waits or
// fails. Lives on the event loop's thread.
class ProductDetailViewModel : public QObject {
    Q_OBJECT

public:
    // Quantity 1 and empty observations for `product`.
    ProductDetailViewModel(Product product, QString languageCode, QObject* parent = nullptr);

    const ProductDetailState& state() const { return _state; }
    const QString& languageCode() const { return _languageCode; }

    // One more unit; there is no upper limit.
    void incrementQuantity();
    // One unit less, never below 1.
    void decrementQuantity();
    // The observations as typed (not trimmed).
    void updateObservations(const QString& text);
    // Whether the add button may be pressed (always: the quantity never drops below 1).
    bool canAddToCart() const { return _state.quantity() > 0; }
    // A new cart line of the state: a fresh id on every call, no options, observations absent when
    // nothing was typed (a text of spaces is kept).
    CartItem createCartItem() const;

signals:
    void stateChanged();

private:
    void _publish(ProductDetailState next);

    QString _languageCode;
    ProductDetailState _state;
};

// Key of one detail: the product as the card passed it and the screen's language code.
struct ProductDetailKey {
    Product product;
    QString languageCode;

    friend bool operator==(const ProductDetailKey& a, const ProductDetailKey& b) = default;
};

// Diagnostic name of a key ("productDetailViewModelProvider(p-1, pt)").
inline std::string describeArg(const ProductDetailKey& key)
{
    return key.product.id().toStdString() + ", " + key.languageCode.toStdString();
}

// One detail per (product, language code), made when a detail screen first watches it and dropped
// when none does, so that the next opening starts again at quantity 1 with no observations.
inline const ProviderFamily<Provider<std::shared_ptr<ProductDetailViewModel>>, ProductDetailKey>
    productDetailViewModelProvider{"productDetailViewModelProvider",
        [](Ref&, const ProductDetailKey& key) {
            return makeSharedQObject<ProductDetailViewModel>(key.product, key.languageCode);
        },
        Lifetime::AutoDispose};

}  // namespace zelbo
