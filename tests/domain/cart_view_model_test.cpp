// The cart view model: one redraw per real change, and what the screens read from it; the rows of
// the cart screen's list.
#include "core/log.h"
#include "support/log_capture.h"
#include "ui/cart/view_models/cart_line_model.h"
#include "ui/cart/view_models/cart_view_model.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace zelbo {
namespace {

using test::line;
using test::productPriced;

// What the screens show changes once per operation that changes the contents, never for
// one that leaves them as they were.
TEST(CartViewModel, RedrawsOncePerRealChange)
{
    CartViewModel cart("pt");
    // The spy records each emission of the signal. Connecting it before the first step lets the
    // first addition be counted too.
    QSignalSpy redraws(&cart, &CartViewModel::stateChanged);

    // The redraw count belongs to one step, while the item total is what the cart holds after that
    // step and all the ones before it.
    struct Step {
        const char* name;
        std::function<void()> run;
        int redraws;
        qint64 totalItems;
    };
    // The steps share one cart, so their order matters. Line "a" goes from 1 to 2, back to 1 and
    // away; line "b" enters with 2 and leaves at -1. The totals therefore run 1, 3, 4, 4, 4, 2, 0,
    // 0. "Decrement to removal" makes two real changes, hence two redraws.
    const std::vector<Step> steps = {
        {"add", [&] { cart.addItem(line("a", productPriced(12.9), 1)); }, 1, 1},
        {"add same product again", [&] { cart.addItem(line("b", productPriced(12.9), 2)); }, 1, 3},
        {"increment", [&] { cart.incrementQuantity("a"); }, 1, 4},
        {"update to same quantity", [&] { cart.updateQuantity("a", 2); }, 0, 4},
        {"remove unknown id", [&] { cart.removeItem("zz"); }, 0, 4},
        {"decrement to removal", [&] { cart.updateQuantity("a", 1), cart.decrementQuantity("a"); }, 2, 2},
        {"update negative removes", [&] { cart.updateQuantity("b", -1); }, 1, 0},
        {"clear empty cart", [&] { cart.clearCart(); }, 0, 0},
    };
    for (const Step& step : steps) {
        // Emptying the spy first makes the count belong to this step alone.
        redraws.clear();
        step.run();
        EXPECT_EQ(redraws.count(), step.redraws) << step.name;
        EXPECT_EQ(cart.totalItems(), step.totalItems) << step.name;
    }
    EXPECT_TRUE(cart.isEmpty());
    EXPECT_EQ(cart.languageCode(), "pt");
}

TEST(CartViewModel, UnknownLineIsReportedAndChangesNothing)
{
    // The capture is set up before the calls that fail, so that their message can be searched for
    // afterwards.
    test::LogCapture logs;
    CartViewModel cart("en");
    cart.addItem(line("a", productPriced(1.0), 1));
    // Attached after the line is added, so the signal of that addition does not count and the
    // expected number is zero.
    QSignalSpy spy(&cart, &CartViewModel::stateChanged);

    // The view model turns the failed operation into false and a log entry. The state is not
    // replaced, so no signal goes out.
    EXPECT_FALSE(cart.incrementQuantity("missing"));
    EXPECT_FALSE(cart.decrementQuantity("missing"));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(cart.state().items().first().quantity(), 1);
    EXPECT_TRUE(logs.contains("❌ Cart line not found: missing"));
}

TEST(CartViewModel, ScreensReadFormattedValues)
{
    CartViewModel cart("es");
    cart.addItem(line("a", productPriced(12.9), 3, "sem cebola"));
    cart.addItem(line("b", productPriced(2.5), 1));

    // The total is 3 times 12.90 plus 2.50, that is 38.70 + 2.50 = 41.20.
    EXPECT_EQ(cart.formattedTotalPrice(), "R$ 41.20");
    EXPECT_TRUE(cart.isNotEmpty());
    const QVariantList items = cart.items();
    ASSERT_EQ(items.size(), 2);
    // Each line reaches the screens as a map with text keys. Renaming a key is not caught by the
    // compiler, which makes these lookups the check on the names.
    const QVariantMap first = items[0].toMap();
    EXPECT_EQ(first["id"].toString(), "a");
    EXPECT_EQ(first["quantity"].toLongLong(), 3);
    EXPECT_EQ(first["formattedUnitPrice"].toString(), "R$ 12.90");
    EXPECT_EQ(first["unitPriceText"].toString(), "R$ 12.90 cada");
    EXPECT_EQ(first["formattedTotalPrice"].toString(), "R$ 38.70");
    EXPECT_EQ(first["observations"].toString(), "sem cebola");
    EXPECT_EQ(first["imagePath"].toString(), "products/p-1.png");
    // A line without observations reads as empty text, so a screen needs no case of its own for an
    // absent value.
    EXPECT_EQ(items[1].toMap()["observations"].toString(), "");
}

// The cart screen's rows follow the lines by id: every change leaves a consistent model (checked
// by Qt's model tester) showing exactly the new lines, a line that stays keeps its row object (only
// a changed one is announced), and nothing is ever reset.
QList<CartItem> lines(const QStringList& ids, qint64 quantity = 1)
{
    // All the lines share one product and price, so two lists differ only by ids and quantity, and
    // a line with the same id and quantity compares equal to its earlier self.
    QList<CartItem> out;
    for (const QString& id : ids)
        out.append(line(id, productPriced(10.0), quantity));
    return out;
}

// Ids are read through data() and a role, the way a view reads them, so the test sees what the
// screen would and not just the stored list.
QStringList shown(const CartLineModel& model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.data(model.index(row), CartLineModel::IdRole).toString());
    return ids;
}

TEST(CartLineModel, EveryChangeOfTheCartMovesOnlyTheLinesItChanges)
{
    // The expected rows are those touched on the way from one list to the other. "Removed and
    // added at once" drops "a" and appends "c" while "b" moves up without being announced as
    // changed.
    const struct {
        const char* name;
        QList<CartItem> from;
        QList<CartItem> to;
        int removed;   // rows removed
        int inserted;  // rows inserted
        QList<int> changed;  // rows announced as changed, in order
    } cases[] = {
        {"first line", {}, lines({"a"}), 0, 1, {}},
        {"line added at the end", lines({"a", "b"}), lines({"a", "b", "c"}), 0, 1, {}},
        {"middle line removed", lines({"a", "b", "c"}), lines({"a", "c"}), 1, 0, {}},
        {"cleared", lines({"a", "b", "c"}), {}, 3, 0, {}},
        {"quantity of one line",
         lines({"a", "b", "c"}),
         {line("a", productPriced(10.0), 1), line("b", productPriced(10.0), 2), line("c", productPriced(10.0), 1)},
         0, 0, {1}},
        {"removed and added at once", lines({"a", "b"}), lines({"b", "c"}), 1, 1, {}},
        {"same lines", lines({"a", "b"}), lines({"a", "b"}), 0, 0, {}},
        // Out of cart order, or one id twice: the rows are rewritten where they stand.
        {"reordered", lines({"a", "b"}), lines({"b", "a"}), 0, 0, {0, 1}},
        {"one id twice", lines({"a", "a"}), lines({"a"}), 1, 0, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CartLineModel model;
        // The tester follows the model's signals and checks them against its contents. In fatal
        // mode an inconsistency aborts the run. It is attached before the first fill, so that fill
        // is checked as well.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setLines(c.from);
        // The spies are created after the first fill, so they record only the step from the old
        // lines to the new ones.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy counts(&model, &CartLineModel::countChanged);
        model.setLines(c.to);

        QStringList expected;
        for (const CartItem& item : c.to)
            expected.append(item.id());
        EXPECT_EQ(shown(model), expected);
        EXPECT_EQ(model.lines(), c.to);
        EXPECT_EQ(resets.size(), 0);
        // Each signal carries parent, first row and last row, both ends included. Summing last -
        // first + 1 makes the count independent of grouping: clearing three lines gives 3 as one
        // signal for rows 0 to 2 or as three signals.
        int removedRows = 0;
        for (const auto& args : removed)
            removedRows += args.at(2).toInt() - args.at(1).toInt() + 1;
        int insertedRows = 0;
        for (const auto& args : inserted)
            insertedRows += args.at(2).toInt() - args.at(1).toInt() + 1;
        EXPECT_EQ(removedRows, c.removed);
        EXPECT_EQ(insertedRows, c.inserted);
        // A change signal covers a range from its top-left to its bottom-right index. Spreading it
        // into single rows lets the expected list name rows, however they were grouped.
        QList<int> changedRows;
        for (const auto& args : changed) {
            for (int row = args.at(0).value<QModelIndex>().row(); row <= args.at(1).value<QModelIndex>().row(); ++row)
                changedRows.append(row);
        }
        EXPECT_EQ(changedRows, c.changed);
        // The count is announced once when the number of lines differs, and not at all otherwise.
        // One removal with one insertion keeps two lines, so it stays silent even though rows
        // moved.
        EXPECT_EQ(counts.size(), c.from.size() == c.to.size() ? 0 : 1);
    }
}

TEST(CartLineModel, RolesGiveWhatALineCardShows)
{
    CartLineModel model;
    model.setLines({line("a", productPriced(12.9), 2, "sem cebola")});
    const QHash<int, QByteArray> names = model.roleNames();
    // Collecting every role under its name gives a map that can be compared whole with the one
    // built for the view model, so the two cannot drift apart in a name or a value.
    QVariantMap byName;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        byName.insert(QString::fromLatin1(it.value()), model.data(model.index(0), it.key()));
    // The same values, under the same names, as the view model's lines.
    EXPECT_EQ(byName, CartLineModel::values(model.lines().first()));
    EXPECT_EQ(byName.value("name").toString(), model.lines().first().product().name());
    EXPECT_EQ(byName.value("productId").toString(), model.lines().first().product().id());
    EXPECT_DOUBLE_EQ(byName.value("unitPrice").toDouble(), 12.9);
    EXPECT_DOUBLE_EQ(byName.value("totalPrice").toDouble(), 25.8);
    EXPECT_EQ(byName.value("formattedTotalPrice").toString(), "R$ 25.80");
    EXPECT_EQ(byName.value("unitPriceText").toString(), "R$ 12.90 cada");
    EXPECT_EQ(byName.value("observations").toString(), "sem cebola");
    // The comparison above would still pass if both sides gained a role. This number makes such an
    // addition show up here.
    EXPECT_EQ(names.size(), 11);
}

}  // namespace
}  // namespace zelbo
