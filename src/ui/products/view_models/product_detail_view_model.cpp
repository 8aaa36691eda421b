/*
 * Holds the current state and replaces it as a whole: each edit builds a copy through copyWith and
 * hands it to _publish, while createCartItem reads whatever state is current.
 */
#include "ui/products/view_models/product_detail_view_model.h"

namespace zelbo {

ProductDetailViewModel::ProductDetailViewModel(Product product, QString languageCode, QObject* parent)
    : QObject(parent),
      _languageCode(std::move(languageCode)),
      _state({.product = std::move(product), .quantity = 1, .observations = QString()})
{
}

void ProductDetailViewModel::incrementQuantity()
{
    _publish(_state.copyWith({.quantity = _state.quantity() + 1}));
}

void ProductDetailViewModel::decrementQuantity()
{
    // At 2 this publishes 1; at 1 nothing happens, which keeps the quantity from reaching 0.
    if (_state.quantity() > 1)
        _publish(_state.copyWith({.quantity = _state.quantity() - 1}));
}

void ProductDetailViewModel::updateObservations(const QString& text)
{
    _publish(_state.copyWith({.observations = text}));
}

CartItem ProductDetailViewModel::createCartItem() const
{
    return CartItem::make(_state.product(), _state.quantity(), _state.observations());
}

void ProductDetailViewModel::_publish(ProductDetailState next)
{
    // Setting the same observations again emits nothing.
    if (next == _state)
        return;
    _state = std::move(next);
    emit stateChanged();
}

}  // namespace zelbo
