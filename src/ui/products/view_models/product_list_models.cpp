/*
 * Holds the two flat lists behind the menu, the product grid and the category panel, and turns
 * each new list into row signals for the views. The grid first tries to reach a new list by a few
 * removals and insertions matched by product id, and otherwise overwrites its rows by position.
 * The category list resets when its categories differ and signals single rows when just the
 * selection does. In both, countChanged follows once the rows are settled.
 */
#include "ui/products/view_models/product_list_models.h"

#include "core/money.h"
#include "ui/products/view_models/product_value.h"

#include <QHash>

#include <algorithm>
#include <QSet>

namespace zelbo {

namespace {

bool showsOptionsIcon(const Product& product)
{
    return product.productType() == ProductType::customizavel || product.productType() == ProductType::combo;
}

}  // namespace

ProductGridModel::ProductGridModel(QObject* parent) : QAbstractListModel(parent) {}

int ProductGridModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a row has no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : count();
}

QVariant ProductGridModel::data(const QModelIndex& index, int role) const
{
    // Guards the vector access below: an index of another model, a child index or a row out of
    // range gives an empty value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Product& product = _products[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return product.name();
    case ProductIdRole:
        return product.id();
    case DescriptionRole:
        return product.description();
    case FormattedPriceRole:
        return formatMoney(product.basePrice());
    case ImagePathRole:
        return product.imagePath().value_or(QString());
    case CanOrderRole:
        return product.canOrder();
    case ShowsOptionsIconRole:
        return showsOptionsIcon(product);
    case PictureTagRole:
        return QStringLiteral("product-image-") + product.id();
    case ProductRole:
        // ProductDetailWatcher::setProduct unpacks this value with ProductValue::from.
        return QVariant::fromValue(ProductValue(product));
    default:
        return {};
    }
}

QHash<int, QByteArray> ProductGridModel::roleNames() const
{
    return {
        {ProductIdRole, "productId"},
        {NameRole, "name"},
        {DescriptionRole, "description"},
        {FormattedPriceRole, "formattedPrice"},
        {ImagePathRole, "imagePath"},
        {CanOrderRole, "canOrder"},
        {ShowsOptionsIconRole, "showsOptionsIcon"},
        {PictureTagRole, "pictureTag"},
        {ProductRole, "product"},
    };
}

void ProductGridModel::setProducts(const std::vector<Product>& products)
{
    const int before = count();
    // A false return comes before any row is touched, so the rewrite starts from the old rows
    // unchanged.
    if (!_applyAsMoves(products))
        _rewriteInPlace(products);
    if (count() != before)
        emit countChanged();
}

void ProductGridModel::_rewriteInPlace(const std::vector<Product>& products)
{
    // The rows the two lists share by position take the new products (their cards stay and show
    // the new values); only the difference in length is removed or inserted, at the end. A reset
    // would have the grid destroy and build every card again.
    const int oldCount = count();
    const int newCount = int(products.size());
    if (newCount < oldCount) {
        beginRemoveRows({}, newCount, oldCount - 1);
        // The fill value is never used, as the list only shrinks here, and front() exists because
        // oldCount is above newCount, so at least 1.
        _products.resize(std::size_t(newCount), _products.front());
        endRemoveRows();
    }
    const int common = std::min(oldCount, newCount);
    std::copy(products.begin(), products.begin() + common, _products.begin());
    // All shared rows are signalled without comparing them. With no shared row the last index
    // would be index(-1), which is not valid.
    if (common > 0)
        emit dataChanged(index(0), index(common - 1));
    if (newCount > oldCount) {
        beginInsertRows({}, oldCount, newCount - 1);
        _products.insert(_products.end(), products.begin() + oldCount, products.end());
        endInsertRows();
    }
}

bool ProductGridModel::_applyAsMoves(const std::vector<Product>& products)
{
    // Both lists are usually narrowings of the same catalogue order: the products they share keep
    // their order, and only the others come and go.
    QHash<QString, int> newRow;
    newRow.reserve(qsizetype(products.size()));
    for (std::size_t i = 0; i < products.size(); ++i) {
        // Rows are matched by id, so a repeated id in either list would be ambiguous and leaves
        // the work to the rewrite.
        if (newRow.contains(products[i].id()))
            return false;
        newRow.insert(products[i].id(), int(i));
    }
    QSet<QString> oldIds;
    oldIds.reserve(qsizetype(_products.size()));
    int removalRuns = 0;
    int lastKeptNewRow = -1;
    bool inRemoval = false;
    for (const Product& product : _products) {
        if (oldIds.contains(product.id()))
            return false;
        oldIds.insert(product.id());
        const auto found = newRow.constFind(product.id());
        if (found == newRow.cend()) {
            if (!inRemoval)
                ++removalRuns;
            inRemoval = true;
            continue;
        }
        inRemoval = false;
        // Kept products must have rising new rows. From A B C to C A, A has new row 1 and C then
        // has 0, so removals and insertions alone cannot keep both rows.
        if (*found <= lastKeptNewRow)
            return false;  // the order changed
        lastKeptNewRow = *found;
    }
    int insertionRuns = 0;
    bool inInsertion = false;
    for (const Product& product : products) {
        const bool added = !oldIds.contains(product.id());
        if (added && !inInsertion)
            ++insertionRuns;
        inInsertion = added;
    }
    // Neighbouring rows count as one run: removing rows 3, 4, 5 and 9 is two runs. Each run is one
    // change for the views to handle, and 20 removal plus 5 insertion runs already exceed the 24
    // allowed.
    if (removalRuns + insertionRuns > maxChangeRuns)
        return false;

    // Removals, last run first so that the rows before it keep their numbers.
    for (int row = count() - 1; row >= 0;) {
        if (newRow.contains(_products[std::size_t(row)].id())) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && !newRow.contains(_products[std::size_t(first - 1)].id()))
            --first;
        beginRemoveRows({}, first, row);
        // The signal above takes the last removed row itself, while erase takes the place after
        // it, hence row + 1.
        _products.erase(_products.begin() + first, _products.begin() + row + 1);
        endRemoveRows();
        row = first - 1;
    }
    // Insertions and changed values, in the new order.
    std::size_t kept = 0;
    // Only shared products are left now, in the new order, and the rows before `kept` already
    // match the new list before `i`. From A B C D to A C E D, B is gone, A and C match, E goes in
    // at row 2 and D then matches at row 3.
    for (std::size_t i = 0; i < products.size();) {
        if (kept < _products.size() && _products[kept].id() == products[i].id()) {
            if (!(_products[kept] == products[i])) {
                _products[kept] = products[i];
                const QModelIndex changed = index(int(kept));
                emit dataChanged(changed, changed);
            }
            ++kept;
            ++i;
            continue;
        }
        std::size_t end = i;
        // A mismatch can only start at an added product, so `end` moves past `i` at least once and
        // the outer loop advances.
        while (end < products.size() && oldIds.contains(products[end].id()) == false)
            ++end;
        beginInsertRows({}, int(kept), int(kept + (end - i) - 1));
        _products.insert(_products.begin() + std::ptrdiff_t(kept), products.begin() + std::ptrdiff_t(i),
                         products.begin() + std::ptrdiff_t(end));
        endInsertRows();
        kept += end - i;
        i = end;
    }
    return true;
}

CategoryListModel::CategoryListModel(QObject* parent) : QAbstractListModel(parent) {}

int CategoryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant CategoryListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Category& category = _categories[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return category.name();
    case CategoryIdRole:
        return category.id();
    case SelectedRole:
        return _selectedId && *_selectedId == category.id();
    default:
        return {};
    }
}

QHash<int, QByteArray> CategoryListModel::roleNames() const
{
    return {{CategoryIdRole, "categoryId"}, {NameRole, "name"}, {SelectedRole, "selected"}};
}

void CategoryListModel::setCategories(const std::vector<Category>& categories, const std::optional<QString>& selectedId)
{
    if (categories != _categories) {
        const int before = count();
        beginResetModel();
        _categories = categories;
        // Set inside the reset, so that views reading the rows afterwards get the new selection
        // with the new categories.
        _selectedId = selectedId;
        endResetModel();
        if (count() != before)
            emit countChanged();
        return;
    }
    if (selectedId == _selectedId)
        return;
    const std::optional<QString> previous = _selectedId;
    _selectedId = selectedId;
    for (std::size_t i = 0; i < _categories.size(); ++i) {
        const QString& id = _categories[i].id();
        // Only the row that loses the flag and the row that gains it are signalled; an absent id
        // matches no row.
        if ((previous && *previous == id) || (selectedId && *selectedId == id)) {
            const QModelIndex changed = index(int(i));
            emit dataChanged(changed, changed, {SelectedRole});
        }
    }
}

}  // namespace zelbo
