#include "ui/products/view_models/product_list_watcher.h"

#include "data/services/crash_reporting/crash_reporter.h"

#include <QPointer>

namespace zelbo {

namespace {

// Failures after the page has gone (the list closed under a search) are nobody's concern.
QCoro::Task<> guarded(QCoro::Task<> task, QPointer<QObject> watcher)
{
    try {
        co_await task;
    } catch (...) {
        if (watcher)
            CrashReporter::instance().captureUnhandledException(std::current_exception());
    }
}

}  // namespace

ProductListWatcher::ProductListWatcher(QObject* parent) : EntryWatcher(parent) {}

void ProductListWatcher::setLanguageCode(const QString& languageCode)
{
    if (languageCode == _languageCode)
        return;
    _languageCode = languageCode;
    emit languageCodeChanged();
    resubscribe();
}

Subscription ProductListWatcher::subscribe(ProviderContainer& container)
{
    if (_languageCode.isEmpty()) {
        _take(nullptr);
        return {};
    }
    // The entry may notify from inside its own computation: it is read back on the next turn.
    auto subscription = listenAndTake(
        container, productListViewModelProvider(_languageCode),
        [this](std::shared_ptr<ProductListViewModel> viewModel) { _take(std::move(viewModel)); });
    return subscription;
}

void ProductListWatcher::_take(std::shared_ptr<ProductListViewModel> viewModel)
{
    if (viewModel == _viewModel)
        return;
    QObject::disconnect(_stateConnection);
    _viewModel = std::move(viewModel);
    if (_viewModel)
        _stateConnection = connect(_viewModel.get(), &ProductListViewModel::stateChanged, this, &ProductListWatcher::_refresh);
    _refresh();
}

void ProductListWatcher::_refresh()
{
    View view = View::Loading;
    QString failure;
    const ProductListState* shown = nullptr;
    if (_viewModel) {
        const AsyncValue<ProductListState>& state = _viewModel->state();
        if (state.hasValue()) {
            shown = &state.value();
        } else if (state.isLoading() && _viewModel->previousData() && !_viewModel->previousData()->error()) {
            shown = &*_viewModel->previousData();  // a reload keeps the old data on show
        } else if (state.hasError()) {
            view = View::Error;
            failure = QString::fromStdString(state.errorText());
        }
    }
    // A load that failed comes as data carrying the failure: the customer gets the error and its
    // retry button, not an empty menu.
    if (shown && shown->error()) {
        view = View::Error;
        failure = *shown->error();
        shown = nullptr;
    }
    if (shown) {
        view = View::Data;
        _products.setProducts(shown->filteredProducts());
        _categories.setCategories(shown->categories(), shown->selectedCategoryId());
        _selectedCategoryId = shown->selectedCategoryId();
        _searchQuery = shown->searchQuery();
    } else {
        _products.setProducts({});
        _categories.setCategories({}, std::nullopt);
        _selectedCategoryId.reset();
        _searchQuery.clear();
    }
    _view = view;
    _failure = failure;
    emit contentChanged();
}

void ProductListWatcher::_run(QCoro::Task<> task)
{
    // The guarded task runs on by itself; the view model publishes what it did.
    auto running = guarded(std::move(task), QPointer<QObject>(this));
}

void ProductListWatcher::selectCategory(const QString& categoryId)
{
    if (_viewModel)
        _run(_viewModel->selectCategory(categoryId));
}

void ProductListWatcher::selectAll()
{
    if (_viewModel)
        _run(_viewModel->selectCategory(std::nullopt));
}

void ProductListWatcher::searchProducts(const QString& query)
{
    if (_viewModel)
        _run(_viewModel->searchProducts(query));
}

void ProductListWatcher::clearSearch()
{
    if (_viewModel)
        _run(_viewModel->clearSearch());
}

void ProductListWatcher::refresh()
{
    if (_viewModel)
        _run(_viewModel->refresh());
}

}  // namespace zelbo
