#pragma once
// The list models the menu's QML views show: the grid of products and the panel's categories.

#include "domain/models/category.h"
#include "domain/models/product.h"

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace zelbo {

// The products of the grid, in order. A new list is applied as row removals and insertions where
// the common products keep their rows (so their cards and pictures stay), or, when the change is
// scattered over many places or reorders, by rewriting the rows in place: never as a reset, which
// makes a grid build all its cards again. Lives on the event loop's thread.
class ProductGridModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ProductIdRole = Qt::UserRole + 1,
        NameRole,
        DescriptionRole,
        FormattedPriceRole,  // "R$ 12.50"
        ImagePathRole,       // empty when the product has none
        CanOrderRole,
        ShowsOptionsIconRole,  // customisable and combo products
        PictureTagRole,        // "product-image-" + id
        ProductRole,           // the ProductValue handed to the detail page
    };

    explicit ProductGridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(_products.size()); }
    const std::vector<Product>& products() const { return _products; }
    // Shows `products` from now on.
    void setProducts(const std::vector<Product>& products);

    // Above this many separate runs of removed or inserted rows, a new list rewrites the rows.
    static constexpr int maxChangeRuns = 24;

signals:
    void countChanged();

private:
    bool _applyAsMoves(const std::vector<Product>& products);
    void _rewriteInPlace(const std::vector<Product>& products);

    std::vector<Product> _products;
};

// The categories of the panel with their selected flag. Lives on the event loop's thread.
class CategoryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { CategoryIdRole = Qt::UserRole + 1, NameRole, SelectedRole };

    explicit CategoryListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(_categories.size()); }
    // Shows these categories with this one selected (none: the all-products entry is).
    void setCategories(const std::vector<Category>& categories, const std::optional<QString>& selectedId);

signals:
    void countChanged();

private:
    std::vector<Category> _categories;
    std::optional<QString> _selectedId;
};

}  // namespace zelbo
