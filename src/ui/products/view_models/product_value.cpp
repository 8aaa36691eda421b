/*
 * Unpacks a product from a QVariant by exact metatype, without attempting any conversion between
 * types.
 */
#include "ui/products/view_models/product_value.h"

namespace zelbo {

std::optional<Product> ProductValue::from(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<ProductValue>())
        return std::nullopt;
    return value.value<ProductValue>().product();
}

}  // namespace zelbo
