#pragma once
// What the product list shows: the loaded catalogue, the selection, the search text.

#include "domain/models/category.h"
#include "domain/models/product.h"

#include <QString>

#include <optional>
#include <vector>

namespace zelbo {

// One immutable state of the product list of one language.
class ProductListState {
public:
    struct Fields {
        std::vector<Product> allProducts{};       // every available product, repository order
        std::vector<Product> filteredProducts{};  // what the grid shows
        std::vector<Category> categories{};       // ascending sort order
        std::optional<QString> selectedCategoryId{};  // absent: all products
        QString searchQuery{};
        QString languageCode{};
        std::optional<QString> error{};  // the load's failure text
    };

    // The fields copyWith replaces. A field left out (nullopt) keeps its value. For the optional
    // fields (the selection and the error), a given absent value (`std::optional<QString>()`)
    // clears it.
    struct Changes {
        std::optional<std::vector<Product>> allProducts{};
        std::optional<std::vector<Product>> filteredProducts{};
        std::optional<std::vector<Category>> categories{};
        std::optional<std::optional<QString>> selectedCategoryId{};
        std::optional<QString> searchQuery{};
        std::optional<QString> languageCode{};
        std::optional<std::optional<QString>> error{};
    };

    explicit ProductListState(Fields fields) : _f(std::move(fields)) {}

    const std::vector<Product>& allProducts() const { return _f.allProducts; }
    const std::vector<Product>& filteredProducts() const { return _f.filteredProducts; }
    const std::vector<Category>& categories() const { return _f.categories; }
    const std::optional<QString>& selectedCategoryId() const { return _f.selectedCategoryId; }
    const QString& searchQuery() const { return _f.searchQuery; }
    const QString& languageCode() const { return _f.languageCode; }
    const std::optional<QString>& error() const { return _f.error; }

    // A new state with the given fields replaced.
    ProductListState copyWith(Changes changes) const;

    friend bool operator==(const ProductListState& a, const ProductListState& b);

private:
    Fields _f;
};

}  // namespace zelbo
