// The product detail's rules, its container entry per (product, language), and what its QML side
// counts and adds to the cart.

#include "ui/products/view_models/product_detail_view_model.h"

#include "ui/cart/view_models/cart_view_model_provider.h"
#include "ui/products/view_models/product_detail_watcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSignalSpy>

namespace zelbo {
namespace {

// Tests the product detail at three levels: the view model's own rules for quantity, observations
// and cart lines, its lifetime in a ProviderContainer, and the static text helpers of
// ProductDetailWatcher. Products are built afresh by a helper with fixed defaults, so comparisons
// between them rest on value and not on identity. In the container tests a detail lives as long as
// a Subscription to its key is held, and reading it gives the instance the watchers share. The
// text tests count what a reader sees as one character, with a limit of 200.
Product product(const QString& id = "p-1", double price = 12.5, ProductType type = ProductType::simples)
{
    return Product({.id = id, .storeId = "store-1", .name = "Burger " + id, .description = "Grelhado",
                    .basePrice = price, .categoryIds = {"lanches"}, .productType = type});
}

bool isUuid(const QString& text)
{
    // Accepts the version 4 form only: the third group starts with 4 and the fourth with 8, 9, a
    // or b. Capitals and surrounding braces do not match.
    static const QRegularExpression form(
        "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    return form.match(text).hasMatch();
}

TEST(ProductDetailViewModel, StartsAtOneWithNoObservations)
{
    ProductDetailViewModel detail(product(), "pt");
    EXPECT_EQ(detail.state().product(), product());
    EXPECT_EQ(detail.state().quantity(), 1);
    EXPECT_EQ(detail.state().observations(), "");
    EXPECT_EQ(detail.languageCode(), "pt");
    EXPECT_TRUE(detail.canAddToCart());
}

TEST(ProductDetailViewModel, QuantityNeverDropsBelowOneAndHasNoUpperLimit)
{
    ProductDetailViewModel detail(product(), "pt");
    QSignalSpy changed(&detail, &ProductDetailViewModel::stateChanged);
    // The steps run on one detail, each starting from the quantity the last one left. A "-" at 1
    // keeps 1 and must not emit stateChanged, so watchers are not woken for nothing.
    const struct {
        const char* step;
        qint64 quantity;
        bool publishes;
    } steps[] = {
        {"-", 1, false}, {"+", 2, true}, {"+", 3, true}, {"-", 2, true}, {"-", 1, true}, {"-", 1, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        // The spy keeps counting through the whole table, so each step looks at the difference
        // from this value.
        const qsizetype before = changed.size();
        if (QLatin1String(step.step) == QLatin1String("+"))
            detail.incrementQuantity();
        else
            detail.decrementQuantity();
        EXPECT_EQ(detail.state().quantity(), step.quantity);
        EXPECT_EQ(changed.size() - before, step.publishes ? 1 : 0);
        EXPECT_TRUE(detail.canAddToCart());
    }
    // The table ends at 1, so 1000 increments give 1001.
    for (int i = 0; i < 1000; ++i)
        detail.incrementQuantity();
    EXPECT_EQ(detail.state().quantity(), 1001);
}

TEST(ProductDetailViewModel, CartLinesCarryTheStateWithObservationsAbsentOnlyWhenNothingWasTyped)
{
    // Only the empty string becomes an absent value. Three spaces count as typed, and nothing is
    // trimmed, so " sem cebola " reaches the cart with both its outer spaces.
    const struct {
        const char* typed;
        std::optional<QString> observations;
    } cases[] = {
        {"", std::nullopt},
        {"   ", QString("   ")},
        {" sem cebola ", QString(" sem cebola ")},
        {"linha 1\nlinha 2", QString("linha 1\nlinha 2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ProductDetailViewModel detail(product("p-2", 7, ProductType::combo), "es");
        // Moves the quantity to 2, so a cart line that ignored the state and used the default of 1
        // would fail.
        detail.incrementQuantity();
        detail.updateObservations(QString::fromUtf8(c.typed));
        EXPECT_EQ(detail.state().observations(), QString::fromUtf8(c.typed));
        const CartItem line = detail.createCartItem();
        // The id differs on every call, so only its form can be checked.
        EXPECT_TRUE(isUuid(line.id())) << line.id().toStdString();
        EXPECT_EQ(line.product(), product("p-2", 7, ProductType::combo));
        EXPECT_EQ(line.quantity(), 2);
        EXPECT_TRUE(line.selectedOptions().isEmpty());
        EXPECT_EQ(line.observations(), c.observations);
    }
}

TEST(ProductDetailViewModel, EveryCartLineHasANewId)
{
    ProductDetailViewModel detail(product(), "pt");
    // Nothing changes between the two calls: the new id comes from the call itself, not from a
    // change of state.
    const CartItem first = detail.createCartItem();
    const CartItem second = detail.createCartItem();
    EXPECT_NE(first.id(), second.id());
    EXPECT_EQ(first.product(), second.product());
}

TEST(ProductDetailProvider, OneDetailPerProductAndLanguageStartingAfreshOnceUnwatched)
{
    ProviderContainer container;
    auto watch = [&](const Product& p, const QString& language) {
        // The returned Subscription has to be kept by the caller, because letting go of it ends
        // the watch.
        return container.listen(productDetailViewModelProvider(ProductDetailKey{p, language}));
    };
    auto read = [&](const Product& p, const QString& language) {
        return container.read(productDetailViewModelProvider(ProductDetailKey{p, language}));
    };

    // Watched before it is read, so the entry stays in the container through the checks below.
    Subscription pt = watch(product(), "pt");
    auto detail = read(product(), "pt");
    // Quantity 2 and a text make this detail differ from a fresh one, which is what lets the end
    // of the test tell a new detail from the old.
    detail->incrementQuantity();
    detail->updateObservations("bem passado");
    // The same key is the same detail; another product, price or language is another one.
    EXPECT_EQ(read(product(), "pt"), detail);
    Subscription es = watch(product(), "es");
    Subscription other = watch(product("p-9"), "pt");
    // Same id, price 13 instead of 12.5: the key compares the whole product, so a repriced product
    // gets a detail of its own.
    Subscription repriced = watch(product("p-1", 13), "pt");
    EXPECT_NE(read(product(), "es"), detail);
    EXPECT_NE(read(product("p-9"), "pt"), detail);
    EXPECT_NE(read(product("p-1", 13), "pt"), detail);
    // Still 1 although the "pt" detail of the same product stands at 2, so the languages share no
    // state.
    EXPECT_EQ(read(product(), "es")->state().quantity(), 1);
    EXPECT_EQ(read(product(), "es")->languageCode(), "es");

    // Closing the page (the last watcher goes) drops it: the next opening starts at 1, empty.
    pt = Subscription();
    QCoreApplication::processEvents();  // the container drops unwatched entries on the next turn
    // Asked before the next watch, which puts an entry for this key back.
    EXPECT_FALSE(container.exists(productDetailViewModelProvider(ProductDetailKey{product(), "pt"})));
    Subscription again = watch(product(), "pt");
    EXPECT_EQ(read(product(), "pt")->state().quantity(), 1);
    EXPECT_EQ(read(product(), "pt")->state().observations(), "");
}

TEST(ProductDetailWatcher, CountsCharactersAsACustomerSeesThem)
{
    // The count goes by graphemes, not UTF-16 units: "a" plus a combining acute is two units and
    // counts 1, and so does the emoji stored as a surrogate pair.
    const struct {
        QString text;
        int count;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"ação", 4},
        {QString::fromUtf8("a\xCC\x81"), 1},             // a + combining acute
        {QString::fromUtf8("\xF0\x9F\x8D\x94"), 1},      // one emoji, two UTF-16 units
        {QString(200, QLatin1Char('x')), 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ProductDetailWatcher::characterCount(c.text), c.count);
    }
}

TEST(ProductDetailWatcher, TextPastTheLimitKeepsWhatFitsOfTheInsertedPart)
{
    const QString x199(199, QLatin1Char('x'));
    const QString x200(200, QLatin1Char('x'));
    // 250 characters in two letters, so the result shows which part was kept: the first 200 are
    // 150 "a" and 50 "b".
    const QString pasted = QString(150, QLatin1Char('a')) + QString(100, QLatin1Char('b'));
    // For the paste in the middle, the five characters already there leave room for 195, so the
    // result is "12", 150 "a", 45 "b", then "345": 200 in all. Cutting the end of the proposed
    // text instead would lose the "345" the customer had typed.
    const struct {
        const char* name;
        QString previous;
        QString proposed;
        QString expected;
    } cases[] = {
        {"within the limit: unchanged", "sem", "sem cebola", "sem cebola"},
        {"a paste into an empty field keeps its first 200", "", pasted, pasted.left(200)},
        {"a paste in the middle keeps the text around it",
         "12345", "12" + pasted + "345", "12" + pasted.left(195) + "345"},
        {"one more character at the limit is refused", x200, x200 + "y", x200},
        {"two typed at 199: the first fits", x199, x199 + "yz", x199 + "y"},
        // Accented letters written as a letter and a combining mark count once and are not split.
        {"graphemes are not split", x199, x199 + QString::fromUtf8("e\u0301e\u0301"), x199 + QString::fromUtf8("e\u0301")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as std::string so that a mismatch prints readable text.
        EXPECT_EQ(ProductDetailWatcher::fitObservations(c.previous, c.proposed).toStdString(), c.expected.toStdString());
    }
}

}  // namespace
}  // namespace zelbo
