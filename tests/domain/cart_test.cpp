// Cart lines and cart states: derived amounts, money texts and the operations that make new states.
#include "core/money.h"
#include "domain/models/cart_state.h"
#include "domain/models/json_helpers.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <string>
#include <vector>

namespace zelbo {
namespace {

using test::burger;
using test::line;
using test::productPriced;

// Amounts arrive as doubles, so the table separates true ties, which the binary format can store
// exactly, from decimals that only look like ties.
TEST(MoneyText, TwoDecimalsFullStopNoSeparators)
{
    // Sums such as 0.1 + 0.2 are stored as 0.30000000000000004, and the text must hide that tail.
    // Large amounts stay without a thousands separator, so 1000000.0 gives seven digits in a row.
    const std::vector<std::pair<double, QString>> cases = {
        {0.0, "R$ 0.00"},
        {25.8, "R$ 25.80"},
        {1234.5, "R$ 1234.50"},
        {1000000.0, "R$ 1000000.00"},
        {12.9 * 3, "R$ 38.70"},
        {0.1 + 0.2, "R$ 0.30"},
        {19.999, "R$ 20.00"},
        // Exactly halfway between two cents: away from zero, as a customer expects (printf would give even).
        {2.125, "R$ 2.13"},
        {0.125, "R$ 0.13"},
        {2.625, "R$ 2.63"},
        {-2.125, "R$ -2.13"},
        // Not a tie in binary: 1.005 is stored just below, 0.005 just above.
        {1.005, "R$ 1.00"},
        {0.005, "R$ 0.01"},
    };
    // The amount is streamed into the failure message because the two compared texts alone do not
    // tell which double was formatted.
    for (const auto& [amount, text] : cases)
        EXPECT_EQ(formatMoney(amount), text) << amount;
}

TEST(CartItem, PricesFromBasePriceOptionsAndQuantity)
{
    // The total is compared exactly, without a tolerance. It has to come from one multiplication
    // of unit price by quantity, since adding 12.9 three times may round differently in the last
    // bit.
    const CartItem plain = line("l-1", productPriced(12.9), 3);
    EXPECT_EQ(plain.unitPrice(), 12.9);
    EXPECT_EQ(plain.totalPrice(), 12.9 * 3.0);
    EXPECT_EQ(plain.formattedTotalPrice(), "R$ 38.70");

    // An adjustment may be negative, as for an ingredient left out. Here the unit price is 10.0 +
    // 4.5 - 0.5 = 14.0, and two units give 28.00.
    const QList<SelectedOption> options = {
        SelectedOption({.optionId = "o-1", .optionName = "Extra", .optionItemId = "i-1",
                        .optionItemName = "Bacon", .priceAdjustment = 4.5}),
        SelectedOption({.optionId = "o-2", .optionName = "Sem", .optionItemId = "i-2",
                        .optionItemName = "Cebola", .priceAdjustment = -0.5}),
    };
    const CartItem withOptions("l-2", productPriced(10.0), 2, options, std::nullopt);
    EXPECT_EQ(withOptions.unitPrice(), 14.0);
    EXPECT_EQ(withOptions.formattedTotalPrice(), "R$ 28.00");
}

TEST(CartItem, MadeByTheDetailScreen)
{
    // Ids are lowercase UUID text without braces. The third group must start with 4 (the version)
    // and the fourth with 8, 9, a or b (the variant).
    const QRegularExpression canonicalV4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    // Empty observations are stored as absent, while two blanks are kept as typed: the text is
    // neither trimmed nor treated as empty.
    const CartItem a = CartItem::make(burger(), 2, "");
    const CartItem b = CartItem::make(burger(), 2, "  ");
    const CartItem c = CartItem::make(burger(), 1, "sem cebola");
    EXPECT_TRUE(canonicalV4.match(a.id()).hasMatch()) << a.id().toStdString();
    // Same product and same quantity still give two ids, which is what lets the cart keep them as
    // separate lines.
    EXPECT_NE(a.id(), b.id());
    EXPECT_FALSE(a.observations().has_value());
    EXPECT_EQ(b.observations(), QString("  "));
    EXPECT_EQ(c.observations(), QString("sem cebola"));
    EXPECT_TRUE(a.selectedOptions().isEmpty());
    EXPECT_EQ(a.product(), burger());
}

TEST(CartItem, EqualityCoversAllFiveFields)
{
    // Every entry in the table differs from this line in one field only. The product entry keeps
    // the price at 12.9 and changes just the product id, to p-1x.
    const CartItem base = line("l-1", burger(), 2, "obs");
    // Absent observations and an engaged but empty text are both listed. Each must differ from
    // "obs", in equality and in hash.
    const std::vector<std::pair<std::string, CartItem>> others = {
        {"id", line("l-2", burger(), 2, "obs")},
        {"product", line("l-1", productPriced(12.9, "p-1x"), 2, "obs")},
        {"quantity", line("l-1", burger(), 3, "obs")},
        {"observations absent", line("l-1", burger(), 2)},
        {"observations empty", line("l-1", burger(), 2, QString())},
        {"options", CartItem("l-1", burger(), 2, {SelectedOption({.optionId = "o"})}, "obs")},
    };
    EXPECT_EQ(base, line("l-1", burger(), 2, "obs"));
    EXPECT_EQ(base.hash(), line("l-1", burger(), 2, "obs").hash());
    for (const auto& [name, other] : others) {
        EXPECT_NE(base, other) << name;
        // A hash may collide in general. For these fixed values it must not, which shows that each
        // field feeds the hash.
        EXPECT_NE(base.hash(), other.hash()) << name;
    }
    // withQuantity gives a new line and leaves the original alone. Going 2 to 7 and back to 2 must
    // equal the start, so no other field may get lost on the way.
    const CartItem copy = base.withQuantity(7);
    EXPECT_EQ(copy.id(), base.id());
    EXPECT_EQ(copy.quantity(), 7);
    EXPECT_EQ(copy.withQuantity(2), base);
}

TEST(CartItem, JsonFormNestsTheProduct)
{
    const CartItem item("l-1", productPriced(5.0), 2,
                        {SelectedOption({.optionId = "o-1", .optionName = "Extra", .optionItemId = "i-1",
                                         .optionItemName = "Queijo", .priceAdjustment = 1.5})},
                        std::nullopt);
    // The product part is taken from the product's own JSON, so this test pins only the nesting,
    // the key order of the line and its options, and that absent observations are written as null
    // instead of being left out.
    const std::string expected =
        R"({"id":"l-1","product":)" + json::dumpText(productPriced(5.0).toJson()) +
        R"(,"quantity":2,"selectedOptions":[{"optionId":"o-1","optionName":"Extra","optionItemId":"i-1",)"
        R"("optionItemName":"Queijo","priceAdjustment":1.5}],"observations":null})";
    EXPECT_EQ(json::dumpText(item.toJson()), expected);
}

TEST(CartState, NewCartIsEmpty)
{
    // The total of no lines must be a plain zero, so the formatted text is usable before anything
    // has been added.
    const CartState cart("pt");
    EXPECT_TRUE(cart.isEmpty());
    EXPECT_FALSE(cart.isNotEmpty());
    EXPECT_EQ(cart.totalItems(), 0);
    EXPECT_EQ(cart.totalPrice(), 0.0);
    EXPECT_EQ(cart.formattedTotalPrice(), "R$ 0.00");
}

TEST(CartState, SameProductTwiceStaysTwoLines)
{
    // Adding appends a line and does not merge by product. The pieces are 2 + 3 = 5, and 5 times
    // 12.90 is 64.50.
    const CartState cart = CartState("es")
                               .withItemAdded(line("a", burger(), 2))
                               .withItemAdded(line("b", burger(), 3));
    ASSERT_EQ(cart.items().size(), 2);
    EXPECT_EQ(cart.totalItems(), 5);
    EXPECT_EQ(cart.formattedTotalPrice(), "R$ 64.50");

    // Removal goes by line id, not by product, so "b" stays although it holds the same burger. The
    // language has to be carried into the new state.
    const CartState left = cart.withItemRemoved("a");
    ASSERT_EQ(left.items().size(), 1);
    EXPECT_EQ(left.items().first().id(), "b");
    EXPECT_EQ(left.languageCode(), "es");
}

TEST(CartState, QuantityChangesKeepPositionAndId)
{
    // Every case below starts from this one constant cart, so the cases do not affect each other
    // and their order is free.
    const CartState cart = CartState("en")
                               .withItemAdded(line("a", productPriced(1.0), 1))
                               .withItemAdded(line("b", productPriced(2.0), 1))
                               .withItemAdded(line("c", productPriced(3.0), 1));

    // The result is optional because incrementing and decrementing may fail. The other operations
    // return a plain state, which is wrapped on the way in.
    struct Case {
        std::string name;
        std::optional<CartState> result;
        QStringList ids;
        QList<qint64> quantities;
    };
    // A quantity of zero or less removes the line. Setting or removing an unknown id leaves the
    // lines as they were. In "decrement above one" line "c" goes from 1 to 4 and then to 3, in its
    // old place.
    const std::vector<Case> cases = {
        {"update middle", cart.withQuantity("b", 5), {"a", "b", "c"}, {1, 5, 1}},
        {"update to zero removes", cart.withQuantity("b", 0), {"a", "c"}, {1, 1}},
        {"update negative removes", cart.withQuantity("c", -3), {"a", "b"}, {1, 1}},
        {"update unknown id", cart.withQuantity("x", 4), {"a", "b", "c"}, {1, 1, 1}},
        {"increment", cart.withQuantityIncremented("a"), {"a", "b", "c"}, {2, 1, 1}},
        {"decrement at one removes", cart.withQuantityDecremented("a"), {"b", "c"}, {1, 1}},
        {"decrement above one", cart.withQuantity("c", 4).withQuantityDecremented("c"), {"a", "b", "c"}, {1, 1, 3}},
        {"remove unknown id", cart.withItemRemoved("x"), {"a", "b", "c"}, {1, 1, 1}},
        {"clear", cart.cleared(), {}, {}},
    };
    for (const Case& c : cases) {
        // This must stop the test before the loop below reads the state, since reading an empty
        // optional is undefined behaviour.
        ASSERT_TRUE(c.result.has_value()) << c.name;
        QStringList ids;
        QList<qint64> quantities;
        for (const CartItem& item : c.result->items()) {
            ids.append(item.id());
            quantities.append(item.quantity());
        }
        EXPECT_EQ(ids, c.ids) << c.name;
        EXPECT_EQ(quantities, c.quantities) << c.name;
        EXPECT_EQ(c.result->languageCode(), "en") << c.name;
    }
}

TEST(CartState, IncrementAndDecrementOfUnknownLineFail)
{
    const CartState cart = CartState("pt").withItemAdded(line("a", burger(), 1));
    // An empty result tells the caller that the line does not exist, where setting a quantity
    // would quietly return the same lines. An empty cart answers in the same way.
    EXPECT_FALSE(cart.withQuantityIncremented("zz").has_value());
    EXPECT_FALSE(cart.withQuantityDecremented("zz").has_value());
    EXPECT_FALSE(CartState("pt").withQuantityIncremented("a").has_value());
}

TEST(CartState, LinesSharingAnIdMoveTogether)
{
    // Ids are unique in practice; if two lines ever share one, every operation treats both alike.
    const CartState cart = CartState("pt")
                               .withItemAdded(line("same", productPriced(1.0), 2))
                               .withItemAdded(line("other", productPriced(1.0), 1))
                               .withItemAdded(line("same", productPriced(1.0), 5));
    // The new quantity is worked out once, from the first line with the id, and then set on all of
    // them. With 2 and 5 the result is 2 + 1 = 3 for both, not 3 and 6.
    const CartState incremented = *cart.withQuantityIncremented("same");
    EXPECT_EQ(incremented.items()[0].quantity(), 3);
    EXPECT_EQ(incremented.items()[2].quantity(), 3);
    // Both lines named "same" go at once, leaving just "other" of the three.
    EXPECT_EQ(cart.withItemRemoved("same").items().size(), 1);
}

TEST(CartState, EqualityAndHash)
{
    // A state built by adding must equal one constructed with its lines in place, so equality
    // depends on contents and language and not on how the state came about.
    const CartState a = CartState("pt").withItemAdded(line("a", burger(), 1));
    EXPECT_EQ(a, CartState("pt", {line("a", burger(), 1)}));
    EXPECT_EQ(a.hash(), CartState("pt", {line("a", burger(), 1)}).hash());
    EXPECT_NE(a, CartState("es", {line("a", burger(), 1)}));
    EXPECT_NE(a, a.cleared());
    // Clearing drops the lines but keeps the language, so clearing a new cart gives an equal cart.
    EXPECT_EQ(CartState("pt").cleared(), CartState("pt"));
}

}  // namespace
}  // namespace zelbo
