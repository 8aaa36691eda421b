#include "ui/products/view_models/product_list_view_model.h"

#include "core/log.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cmath>

namespace zelbo {

ProductListViewModel::ProductListViewModel(QString languageCode, std::shared_ptr<ProductRepository> repository,
                                           QObject* parent)
    : QObject(parent), _languageCode(std::move(languageCode)), _repository(std::move(repository))
{
    // The task runs on by itself; it checks that this object still exists before publishing.
    auto first = _load();
}

// Coroutine bodies keep temporaries out of co_await expressions (g++ 12 destroys them twice).

QCoro::Task<ProductListState> ProductListViewModel::_loadData(std::shared_ptr<ProductRepository> repository,
                                                              QString languageCode)
{
    try {
        auto productsTask = repository->getAvailableProducts();
        std::vector<Product> products = co_await productsTask;
        auto categoriesTask = repository->getAllCategories();
        std::vector<Category> categories = co_await categoriesTask;
        co_return ProductListState({
            .allProducts = products,
            .filteredProducts = products,
            .categories = std::move(categories),
            .languageCode = std::move(languageCode),
        });
    } catch (const std::exception& error) {
        // A failed load is still data: empty lists and the failure's text.
        co_return ProductListState({.languageCode = std::move(languageCode),
                                    .error = QString::fromStdString(log::describe(error))});
    }
}

QCoro::Task<> ProductListViewModel::_load()
{
    // Only the latest load publishes: a reload started during the first load supersedes it.
    const std::uint64_t generation = ++_loadGeneration;
    QPointer<ProductListViewModel> self(this);
    auto task = _loadData(_repository, _languageCode);
    ProductListState loaded = co_await task;
    if (!self || generation != _loadGeneration)
        co_return;
    _previousData.reset();
    _publish(AsyncValue<ProductListState>::data(std::move(loaded)));
}

QCoro::Task<> ProductListViewModel::refresh()
{
    if (_state.hasValue())
        _previousData = _state.value();
    _publish(AsyncValue<ProductListState>::loading());
    // The language is this list's own, so a reload works even when nothing was loaded before.
    auto task = _load();
    co_await task;
}

QCoro::Task<ProductListState> ProductListViewModel::_currentData()
{
    QPointer<ProductListViewModel> self(this);
    while (_state.isLoading()) {
        auto changed = qCoro(this, &ProductListViewModel::stateChanged);
        co_await changed;
        if (!self)
            throw ZelboException("The product list was closed");
    }
    if (_state.hasError())
        std::rethrow_exception(_state.error());
    co_return _state.value();
}

QCoro::Task<> ProductListViewModel::selectCategory(std::optional<QString> categoryId)
{
    _askedCategory = std::move(categoryId);
    auto task = _narrow();
    co_await task;
}

QCoro::Task<> ProductListViewModel::searchProducts(QString query)
{
    _askedQuery = std::move(query);
    auto task = _narrow();
    co_await task;
}

// Category and search requests overlap (a tap on a category while a search still reads the
// database): each one records what it asks, and only the latest publishes, with everything asked
// so far. An earlier result arriving late can never put back an older category or search.
QCoro::Task<> ProductListViewModel::_narrow()
{
    const std::uint64_t generation = ++_narrowGeneration;
    QPointer<ProductListViewModel> self(this);
    try {
        auto currentTask = _currentData();
        const ProductListState current = co_await currentTask;
        if (!self || generation != _narrowGeneration)
            co_return;
        const std::uint64_t load = _loadGeneration;
        std::optional<QString> category = _askedCategory ? *_askedCategory : current.selectedCategoryId();
        QString query = _askedQuery ? *_askedQuery : current.searchQuery();
        std::vector<Product> products;
        if (!category) {
            products = current.allProducts();
        } else {
            auto repository = _repository;
            auto task = repository->getProductsByCategory(*category);
            products = co_await task;
            // Superseded by a later request, or the list was loaded again meanwhile.
            if (!self || generation != _narrowGeneration || load != _loadGeneration || !_state.hasValue() ||
                _state.isLoading())
                co_return;
        }
        _askedCategory.reset();
        _askedQuery.reset();
        products = _applySearch(std::move(products), query);
        _publish(AsyncValue<ProductListState>::data(_state.value().copyWith(
            {.filteredProducts = std::move(products), .selectedCategoryId = std::move(category), .searchQuery = std::move(query)})));
    } catch (...) {
        // The failed request is forgotten; the state stays as it was.
        if (self && generation == _narrowGeneration) {
            _askedCategory.reset();
            _askedQuery.reset();
        }
        throw;
    }
}

QCoro::Task<> ProductListViewModel::clearSearch()
{
    auto task = searchProducts(QString());
    co_await task;
}

std::vector<Product> ProductListViewModel::_applySearch(std::vector<Product> products, const QString& query)
{
    if (query.isEmpty())
        return products;
    // Case only: accents and spaces are matched as typed (the query is not trimmed).
    const QString needle = query.toLower();
    std::erase_if(products, [&](const Product& product) {
        return !product.name().toLower().contains(needle) && !product.description().toLower().contains(needle);
    });
    return products;
}

int ProductListViewModel::crossAxisCount(double windowWidth, double textScale)
{
    const int usual = windowWidth > 1200 ? 4 : windowWidth > 900 ? 3 : 2;
    if (textScale <= 1)
        return usual;
    return std::max(1, static_cast<int>(std::lround(usual / textScale)));
}

void ProductListViewModel::_publish(AsyncValue<ProductListState> next)
{
    const bool same = next.phase() == _state.phase() &&
                      (next.isLoading() || (next.hasValue() && next.value() == _state.value()) ||
                       (next.hasError() && next.error() == _state.error()));
    _state = std::move(next);
    if (!same)
        emit stateChanged();
}

}  // namespace zelbo
