/*
 * Builds changed copies of the product list's state and compares two states field by field.
 */
#include "ui/products/view_models/product_list_state.h"

namespace zelbo {

// Works on a copy of the fields, so this state stays as it was.
ProductListState ProductListState::copyWith(Changes changes) const
{
    Fields next = _f;
    if (changes.allProducts)
        next.allProducts = std::move(*changes.allProducts);
    if (changes.filteredProducts)
        next.filteredProducts = std::move(*changes.filteredProducts);
    if (changes.categories)
        next.categories = std::move(*changes.categories);
    // The outer optional tells whether the field is given, the inner one is its value: a given
    // absent id selects all products.
    if (changes.selectedCategoryId)
        next.selectedCategoryId = std::move(*changes.selectedCategoryId);
    if (changes.searchQuery)
        next.searchQuery = std::move(*changes.searchQuery);
    if (changes.languageCode)
        next.languageCode = std::move(*changes.languageCode);
    if (changes.error)
        next.error = std::move(*changes.error);
    return ProductListState(std::move(next));
}

// ProductListViewModel::_publish sends no stateChanged for equal states, so a field left out here
// could change without the views hearing of it.
bool operator==(const ProductListState& a, const ProductListState& b)
{
    return a._f.allProducts == b._f.allProducts && a._f.filteredProducts == b._f.filteredProducts &&
           a._f.categories == b._f.categories && a._f.selectedCategoryId == b._f.selectedCategoryId &&
           a._f.searchQuery == b._f.searchQuery && a._f.languageCode == b._f.languageCode &&
           a._f.error == b._f.error;
}

}  // namespace zelbo
