/*
 * Builds the next state from a copy of the current fields, overwriting those set in the changes.
 */
#include "ui/products/view_models/product_detail_state.h"

namespace zelbo {

ProductDetailState ProductDetailState::copyWith(Changes changes) const
{
    Fields next = _f;
    if (changes.quantity)
        next.quantity = *changes.quantity;
    if (changes.observations)
        next.observations = std::move(*changes.observations);
    return ProductDetailState(std::move(next));
}

}  // namespace zelbo
