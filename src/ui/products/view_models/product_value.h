#pragma once
// A product as QML carries it from a card to the detail page: the whole value, opaque to QML but
// for its id.

#include "domain/models/product.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zelbo {

// Holds one Product so that the detail shows exactly the value the card was showing (it is not
// read again from the database).
class ProductValue {
    Q_GADGET
    QML_VALUE_TYPE(productValue)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(bool valid READ valid CONSTANT)

public:
    ProductValue() = default;
    explicit ProductValue(Product product) : _product(std::move(product)) {}

    QString id() const { return _product ? _product->id() : QString(); }
    bool valid() const { return _product.has_value(); }
    const std::optional<Product>& product() const { return _product; }

    // The product a QML value holds, or nothing when it holds no ProductValue.
    static std::optional<Product> from(const QVariant& value);

    friend bool operator==(const ProductValue& a, const ProductValue& b) = default;

private:
    std::optional<Product> _product;
};

}  // namespace zelbo
