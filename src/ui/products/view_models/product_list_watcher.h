#pragma once
// The QML side of the menu: the product list of one language, as list models and flags.

#include "core/provider_scope.h"
#include "ui/products/view_models/product_list_models.h"
#include "ui/products/view_models/product_list_view_model.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace zelbo {

// `ProductListWatcher { languageCode: Language.code }` holds the list of that language for as long
// as the page lives and forwards the page's intents to it. While a reload runs, the data it will
// replace stay on show. A load that failed shows the error body. Lives on the event loop's thread.
class ProductListWatcher : public EntryWatcher {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString languageCode READ languageCode WRITE setLanguageCode NOTIFY languageCodeChanged)
    Q_PROPERTY(zelbo::ProductGridModel* products READ products CONSTANT)
    Q_PROPERTY(zelbo::CategoryListModel* categories READ categories CONSTANT)
    // Which body the page shows.
    Q_PROPERTY(View view READ view NOTIFY contentChanged)
    // The failure's text of the error body.
    Q_PROPERTY(QString failure READ failure NOTIFY contentChanged)
    // No category selected: the all-products entry is.
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY contentChanged)
    Q_PROPERTY(QString selectedCategoryId READ selectedCategoryId NOTIFY contentChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY contentChanged)

public:
    enum class View { Loading, Error, Data };
    Q_ENUM(View)

    explicit ProductListWatcher(QObject* parent = nullptr);

    const QString& languageCode() const { return _languageCode; }
    void setLanguageCode(const QString& languageCode);
    ProductGridModel* products() { return &_products; }
    CategoryListModel* categories() { return &_categories; }
    View view() const { return _view; }
    QString failure() const { return _failure; }
    bool allSelected() const { return !_selectedCategoryId; }
    QString selectedCategoryId() const { return _selectedCategoryId.value_or(QString()); }
    QString searchQuery() const { return _searchQuery; }
    // The list being watched (null before the page is complete).
    ProductListViewModel* viewModel() const { return _viewModel.get(); }

    Q_INVOKABLE void selectCategory(const QString& categoryId);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void searchProducts(const QString& query);
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void refresh();
    // Grid columns for a window this many logical pixels wide, with text this many times larger.
    Q_INVOKABLE static int columnCount(double windowWidth, double textScale = 1)
    {
        return ProductListViewModel::crossAxisCount(windowWidth, textScale);
    }

signals:
    void languageCodeChanged();
    void contentChanged();

protected:
    Subscription subscribe(ProviderContainer& container) override;

private:
    void _take(std::shared_ptr<ProductListViewModel> viewModel);
    void _refresh();
    // Runs an operation of the list to its end; a failure (a repository read) goes to crash reporting.
    void _run(QCoro::Task<> task);

    QString _languageCode;
    std::shared_ptr<ProductListViewModel> _viewModel;
    QMetaObject::Connection _stateConnection;
    ProductGridModel _products;
    CategoryListModel _categories;
    View _view = View::Loading;
    QString _failure;
    std::optional<QString> _selectedCategoryId;
    QString _searchQuery;
};

}  // namespace zelbo
