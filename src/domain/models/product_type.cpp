/*
 * Maps product kinds to text and back; parsing compares against productTypeText, so the spellings
 * are kept in one function.
 */
#include "domain/models/product_type.h"

namespace zelbo {

QString productTypeText(ProductType type)
{
    switch (type) {
    case ProductType::simples:
        return QStringLiteral("simples");
    case ProductType::customizavel:
        return QStringLiteral("customizavel");
    case ProductType::combo:
        return QStringLiteral("combo");
    }
    // Only a value outside the enum gets here.
    return QStringLiteral("simples");
}

std::optional<ProductType> productTypeFromText(QStringView text)
{
    // A new kind must join this list to be parsed.
    for (ProductType type : {ProductType::simples, ProductType::customizavel, ProductType::combo}) {
        if (text == productTypeText(type))
            return type;
    }
    return std::nullopt;
}

}  // namespace zelbo
