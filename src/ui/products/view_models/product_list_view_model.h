#pragma once
// The product list of one language: loads the catalogue, selects a category, narrows by a search.

#include "core/async_value.h"
#include "core/provider_container.h"
#include "core/shared_qobject.h"
#include "data/repositories/product_repository.h"
#include "ui/products/view_models/product_list_state.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zelbo {

// Publishes the list's state as loading, data or error; stateChanged fires on every real change.
// The first load starts when the view model is made. Lives on the event loop's thread; work still
// running when it is destroyed publishes nothing.
class ProductListViewModel : public QObject {
    Q_OBJECT

public:
    ProductListViewModel(QString languageCode, std::shared_ptr<ProductRepository> repository,
                         QObject* parent = nullptr);

    const QString& languageCode() const { return _languageCode; }
    const AsyncValue<ProductListState>& state() const { return _state; }
    // While a reload runs, the data it will replace (the screen keeps showing it); nothing otherwise.
    const std::optional<ProductListState>& previousData() const { return _previousData; }

    // Loads everything again; the selection and the search text start over.
    QCoro::Task<> refresh();
    // Shows the products of one category, or all products when absent, with the search applied.
    // A failure of the repository leaves the state unchanged and reaches the caller.
    QCoro::Task<> selectCategory(std::optional<QString> categoryId);
    // Narrows the products of the selected category (or all) to those matching `query`.
    QCoro::Task<> searchProducts(QString query);
    // The same as searching for the empty text.
    QCoro::Task<> clearSearch();

    // The number of grid columns for a window `windowWidth` logical pixels wide; text `textScale`
    // times larger takes fewer, wider cards (their texts grow with their width), never fewer than one.
    static int crossAxisCount(double windowWidth, double textScale = 1);

signals:
    void stateChanged();

private:
    static QCoro::Task<ProductListState> _loadData(std::shared_ptr<ProductRepository> repository,
                                                   QString languageCode);
    static std::vector<Product> _applySearch(std::vector<Product> products, const QString& query);
    QCoro::Task<> _load();
    // Publishes the products of the category and search asked last, over the current data.
    QCoro::Task<> _narrow();
    // The current data, after any load in progress; rethrows the state's failure.
    QCoro::Task<ProductListState> _currentData();
    void _publish(AsyncValue<ProductListState> next);

    QString _languageCode;
    std::shared_ptr<ProductRepository> _repository;
    AsyncValue<ProductListState> _state = AsyncValue<ProductListState>::loading();
    std::optional<ProductListState> _previousData;
    std::uint64_t _loadGeneration = 0;
    // What the requests still running have asked for (absent: keep what the state holds).
    std::optional<std::optional<QString>> _askedCategory;
    std::optional<QString> _askedQuery;
    std::uint64_t _narrowGeneration = 0;
};

// One product list per language code, made when a screen first watches it and dropped when none
// does, so that each visit loads the catalogue afresh.
inline const ProviderFamily<Provider<std::shared_ptr<ProductListViewModel>>, QString> productListViewModelProvider{
    "productListViewModelProvider",
    [](Ref& ref, const QString& languageCode) {
        return makeSharedQObject<ProductListViewModel>(languageCode, ref.watch(productRepositoryProvider));
    },
    Lifetime::AutoDispose};

}  // namespace zelbo
