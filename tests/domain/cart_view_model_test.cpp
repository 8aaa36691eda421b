// The cart view model: one redraw per real change, and what the screens read from it.
#include "core/log.h"
#include "support/log_capture.h"
#include "ui/cart/view_models/cart_view_model.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace zelbo {
namespace {

using test::line;
using test::productPriced;

// The properties the screens bind to change once per operation that changes the contents, never for
// one that leaves them as they were.
TEST(CartViewModel, RedrawsOncePerRealChange)
{
    CartViewModel cart("pt");
    QSignalSpy redraws(&cart, &CartViewModel::stateChanged);

    struct Step {
        const char* name;
        std::function<void()> run;
        int redraws;
        qint64 totalItems;
    };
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
        redraws.clear();
        step.run();
        EXPECT_EQ(redraws.count(), step.redraws) << step.name;
        EXPECT_EQ(cart.totalItems(), step.totalItems) << step.name;
        EXPECT_EQ(cart.property("totalItems").toLongLong(), step.totalItems) << step.name;
    }
    EXPECT_TRUE(cart.isEmpty());
    EXPECT_EQ(cart.languageCode(), "pt");
}

TEST(CartViewModel, UnknownLineIsReportedAndChangesNothing)
{
    test::LogCapture logs;
    CartViewModel cart("en");
    cart.addItem(line("a", productPriced(1.0), 1));
    QSignalSpy spy(&cart, &CartViewModel::stateChanged);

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

    EXPECT_EQ(cart.property("formattedTotalPrice").toString(), "R$ 41.20");
    EXPECT_TRUE(cart.property("isNotEmpty").toBool());
    const QVariantList items = cart.property("items").toList();
    ASSERT_EQ(items.size(), 2);
    const QVariantMap first = items[0].toMap();
    EXPECT_EQ(first["id"].toString(), "a");
    EXPECT_EQ(first["quantity"].toLongLong(), 3);
    EXPECT_EQ(first["formattedUnitPrice"].toString(), "R$ 12.90");
    EXPECT_EQ(first["formattedTotalPrice"].toString(), "R$ 38.70");
    EXPECT_EQ(first["observations"].toString(), "sem cebola");
    EXPECT_EQ(first["imagePath"].toString(), "products/p-1.png");
    EXPECT_EQ(items[1].toMap()["observations"].toString(), "");
}

}  // namespace
}  // namespace zelbo
