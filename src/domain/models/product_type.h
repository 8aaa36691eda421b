#pragma once
// The kind of a product, with the text form used by the database, the catalogue events and JSON.

#include <QString>
#include <QStringView>

#include <optional>

namespace zelbo {

// Kinds of product, in their defined order.
enum class ProductType { simples, customizavel, combo };

// "simples", "customizavel" or "combo".
QString productTypeText(ProductType type);

// The kind whose text form is exactly `text` (case and spaces matter), or nothing.
std::optional<ProductType> productTypeFromText(QStringView text);

}  // namespace zelbo
