#pragma once
// One line of the cart.

#include "domain/models/product.h"
#include "domain/models/selected_option.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>

namespace zelbo {

// A cart line: the product as it was when the line was made, a quantity, options and a remark.
class CartItem {
public:
    CartItem(QString id, Product product, qint64 quantity, QList<SelectedOption> selectedOptions,
             std::optional<QString> observations);

    // A new line as the product detail screen makes it: a fresh UUID, no options, and the typed
    // observations, absent when the text is empty (a text of spaces is kept as typed).
    static CartItem make(Product product, qint64 quantity, const QString& typedObservations);

    const QString& id() const { return _id; }
    const Product& product() const { return _product; }
    qint64 quantity() const { return _quantity; }
    const QList<SelectedOption>& selectedOptions() const { return _selectedOptions; }
    const std::optional<QString>& observations() const { return _observations; }

    // basePrice plus each option's price adjustment, added in list order from 0.0.
    double unitPrice() const;
    // unitPrice times quantity.
    double totalPrice() const;
    // "R$ " and totalPrice with two decimals.
    QString formattedTotalPrice() const;

    // The same line (same id) with another quantity.
    CartItem withQuantity(qint64 quantity) const;

    // {"id", "product", "quantity", "selectedOptions", "observations"}
    nlohmann::ordered_json toJson() const;

    std::size_t hash() const;
    friend bool operator==(const CartItem& a, const CartItem& b) = default;

private:
    QString _id;
    Product _product;
    qint64 _quantity;
    QList<SelectedOption> _selectedOptions;
    std::optional<QString> _observations;
};

}  // namespace zelbo

template <>
struct std::hash<zelbo::CartItem> {
    std::size_t operator()(const zelbo::CartItem& value) const { return value.hash(); }
};
