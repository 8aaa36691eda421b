#pragma once
// What the product detail shows: the product, the units to add and the customer's observations.

#include "domain/models/product.h"

#include <QString>

#include <optional>

namespace zelbo {

// One immutable state of the product detail.
class ProductDetailState {
public:
    struct Fields {
        Product product;
        qint64 quantity = 1;     // never below 1
        QString observations{};  // as typed, not trimmed

        friend bool operator==(const Fields& a, const Fields& b) = default;
    };
    // The fields copyWith replaces; a field left out keeps its value.
    struct Changes {
        std::optional<qint64> quantity{};
        std::optional<QString> observations{};
    };

    explicit ProductDetailState(Fields fields) : _f(std::move(fields)) {}

    const Product& product() const { return _f.product; }
    qint64 quantity() const { return _f.quantity; }
    const QString& observations() const { return _f.observations; }

    ProductDetailState copyWith(Changes changes) const;

    friend bool operator==(const ProductDetailState& a, const ProductDetailState& b) = default;

private:
    Fields _f;
};

}  // namespace zelbo
