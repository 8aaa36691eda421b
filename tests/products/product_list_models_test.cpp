// The menu's list models: every change of the grid leaves a consistent model (checked by Qt's model
// tester) showing exactly the new list, and common products keep their rows where that is cheap.

#include "ui/products/view_models/product_list_models.h"

#include "ui/products/view_models/product_value.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringList>

namespace zelbo {
namespace {

// Feeds ProductGridModel and CategoryListModel one list after another and checks both the rows
// they end with and the signals they emit on the way. Signal spies tell apart the ways a change
// can reach a view: rows removed and inserted, rows rewritten in place, or a full reset. In most
// tests Qt's model tester is attached to the model before its first list and aborts the run if the
// signals and the rows disagree. The remaining grid test reads the roles that a product card
// displays.
Product product(const QString& id, double price = 12.5, ProductType type = ProductType::simples)
{
    return Product({.id = id, .storeId = "s", .name = "Name " + id, .description = "Desc " + id,
                    .basePrice = price, .productType = type});
}

// Equal ids give equal products, since the other fields are derived from the id or fixed. A row
// kept from one list to the next therefore has no changed data to announce.
std::vector<Product> products(const QStringList& ids)
{
    std::vector<Product> out;
    for (const QString& id : ids)
        out.push_back(product(id));
    return out;
}

// Reads through index and data, as a view does, so it sees what the model publishes and not its
// inner list.
QStringList shown(const ProductGridModel& model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.data(model.index(row), ProductGridModel::ProductIdRole).toString());
    return ids;
}

// The step skips ids but count still bounds them: many(200, 2) gives the 100 ids 0, 2, ... 198.
QStringList many(int count, int step = 1)
{
    QStringList ids;
    for (int i = 0; i < count; i += step)
        ids.append(QString::number(i));
    return ids;
}

TEST(ProductGridModel, EveryChangeShowsTheNewListWithoutAResetRewritingRowsWhenScatteredOrReordered)
{
    // What decides the rewrite is how broken up the change is, not how many rows it touches. Going
    // from 200 ids to every other one would take 100 separate removals, so rows are rewritten;
    // going to the first 100 removes the same number of rows in one run. "Scattered and longer"
    // would need 50 separate insertions. A reordering is rewritten even with three rows.
    const struct {
        const char* name;
        QStringList from;
        QStringList to;
        bool rewrite;  // rows rewritten in place rather than removed and inserted
    } cases[] = {
        {"first list", {}, {"a", "b", "c"}, false},
        {"narrowed", {"a", "b", "c", "d", "e"}, {"b", "d"}, false},
        {"widened again", {"b", "d"}, {"a", "b", "c", "d", "e"}, false},
        {"emptied", {"a", "b"}, {}, false},
        {"disjoint", {"a", "b"}, {"c", "d"}, false},
        {"same", {"a", "b"}, {"a", "b"}, false},
        {"reordered", {"a", "b", "c"}, {"c", "a", "b"}, true},
        {"every other of many", many(200), many(200, 2), true},
        {"a few runs of many", many(200), many(100), false},
        {"scattered and longer", many(100, 2), many(200), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProductGridModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // The starting list goes in before the spies are made, so they count only the signals of
        // the change under test.
        model.setProducts(products(c.from));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy counts(&model, &ProductGridModel::countChanged);
        model.setProducts(products(c.to));
        EXPECT_EQ(shown(model), c.to);
        EXPECT_EQ(model.count(), c.to.size());
        // A reset would make a view drop its delegates and position, so no kind of change may fall
        // back on it.
        EXPECT_EQ(resets.size(), 0);
        // dataChanged is the mark of a rewrite. "Same" expects none, so setting an equal list must
        // stay silent here.
        EXPECT_EQ(!changed.isEmpty(), c.rewrite);
        // At most one signal however many runs are moved. "Disjoint" replaces both rows but keeps
        // the size at 2, so it expects none.
        EXPECT_EQ(counts.size(), c.from.size() == c.to.size() ? 0 : 1);
    }
}

TEST(ProductGridModel, AChangedProductUpdatesItsRowInPlace)
{
    ProductGridModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setProducts({product("a"), product("b")});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.setProducts({product("a"), product("b", 7)});
    // Asserted, because the next line takes the first emission and would have nothing to read from
    // an empty spy.
    ASSERT_EQ(changed.size(), 1);
    // The outer first is the emission, the inner one its top-left index: row 1, the product whose
    // price changed.
    EXPECT_EQ(changed.first().first().value<QModelIndex>().row(), 1);
    EXPECT_EQ(inserted.size(), 0);
    EXPECT_EQ(model.data(model.index(1), ProductGridModel::FormattedPriceRole).toString(), "R$ 7.00");
}

TEST(ProductGridModel, RolesGiveWhatTheCardShows)
{
    ProductGridModel model;
    Product combo({.id = "c-1", .name = "Combo", .description = "Burger e suco", .basePrice = 12.5,
                   .productType = ProductType::combo, .imagePath = QString("/products/c-1.png")});
    // Differs from the combo in both its type and a visibility window that crosses midnight, so
    // the false CanOrderRole below does not tell which of the two causes it.
    Product hidden({.id = "h-1", .name = "Sopa", .basePrice = 7, .productType = ProductType::customizavel,
                    .visibilitySchedule = VisibilitySchedule("22:00", "02:00")});
    model.setProducts({combo, hidden, product("s-1", 1234.5)});
    const auto at = [&](int row, int role) { return model.data(model.index(row), role); };
    EXPECT_EQ(at(0, ProductGridModel::NameRole).toString(), "Combo");
    EXPECT_EQ(at(0, ProductGridModel::DescriptionRole).toString(), "Burger e suco");
    EXPECT_EQ(at(0, ProductGridModel::FormattedPriceRole).toString(), "R$ 12.50");
    EXPECT_EQ(at(0, ProductGridModel::ImagePathRole).toString(), "/products/c-1.png");
    EXPECT_EQ(at(0, ProductGridModel::PictureTagRole).toString(), "product-image-c-1");
    EXPECT_TRUE(at(0, ProductGridModel::CanOrderRole).toBool());
    EXPECT_TRUE(at(0, ProductGridModel::ShowsOptionsIconRole).toBool());
    // ProductRole carries the whole product inside a QVariant, and ProductValue::from takes it out
    // again equal to the one put in.
    EXPECT_EQ(ProductValue::from(at(0, ProductGridModel::ProductRole)), combo);
    EXPECT_EQ(at(1, ProductGridModel::FormattedPriceRole).toString(), "R$ 7.00");
    // A product without an image path reads as empty text.
    EXPECT_EQ(at(1, ProductGridModel::ImagePathRole).toString(), "");
    EXPECT_FALSE(at(1, ProductGridModel::CanOrderRole).toBool());
    EXPECT_TRUE(at(1, ProductGridModel::ShowsOptionsIconRole).toBool());
    // Two decimals, a point and no thousands separator.
    EXPECT_EQ(at(2, ProductGridModel::FormattedPriceRole).toString(), "R$ 1234.50");
    EXPECT_FALSE(at(2, ProductGridModel::ShowsOptionsIconRole).toBool());
    // A variant holding something else, here a plain id, gives an empty result and not a product
    // made from it.
    EXPECT_FALSE(ProductValue::from(QVariant(QStringLiteral("c-1"))));
}

Category category(const QString& id, qint64 order)
{
    return Category({.id = id, .storeId = "s", .name = "Category " + id, .sortOrder = order});
}

TEST(CategoryListModel, SelectionChangesOnlyTheRowsItLeavesAndEnters)
{
    CategoryListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The same list is passed again on each selection change, so only the selected id differs
    // between the calls.
    const std::vector<Category> categories{category("a", 1), category("b", 2), category("c", 3)};
    model.setCategories(categories, std::nullopt);
    // Collects every selected row and not just the first, so an old row left selected beside the
    // new one would show up.
    const auto selected = [&] {
        QStringList ids;
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.data(model.index(row), CategoryListModel::SelectedRole).toBool())
                ids.append(model.data(model.index(row), CategoryListModel::CategoryIdRole).toString());
        }
        return ids;
    };
    EXPECT_EQ(model.count(), 3);
    EXPECT_EQ(selected(), QStringList());
    // Created after the categories are loaded, so the counts below start from the first selection.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setCategories(categories, QString("b"));
    EXPECT_EQ(selected(), QStringList{"b"});
    // From no selection to "b" only one row changes.
    EXPECT_EQ(changed.size(), 1);
    model.setCategories(categories, QString("c"));
    EXPECT_EQ(selected(), QStringList{"c"});
    // The spy adds up: leaving "b" and entering "c" are two more emissions, which makes three.
    EXPECT_EQ(changed.size(), 3);
    model.setCategories(categories, std::nullopt);
    EXPECT_EQ(selected(), QStringList());
    EXPECT_EQ(resets.size(), 0);
    // Unlike the product grid, a different set of categories is expected to reset the model, and
    // the selection passed with it must hold afterwards.
    model.setCategories({category("z", 1)}, QString("z"));
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(selected(), QStringList{"z"});
    EXPECT_EQ(model.data(model.index(0), CategoryListModel::NameRole).toString(), "Category z");
}

}  // namespace
}  // namespace zelbo
