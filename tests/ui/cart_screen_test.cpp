// The cart screen and the floating cart button, driven through the shell: lines, quantities, the
// three ways to remove the last line, units counted (not lines), the clear dialog, and the amount
// handed to payment.
#include "domain/fixtures.h"
#include "images/config_database.h"
#include "support/fake_timers.h"
#include "ui/app/navigator.h"
#include "ui/cart/view_models/cart_view_model_provider.h"
#include "ui/shell_harness.h"

#include <gtest/gtest.h>

#include <QColor>

#include <QSignalSpy>

namespace zelbo {
namespace {

using test::ShellHarness;

// Runs the shell over a test database and fake timers, and checks the cart through both its sides.
// Tests put lines straight into the view model that `cart()` reads from the container, then click
// through the pages by object name and read the labels back. Both sides meet in `_container`, so a
// line added in code shows on screen and a click on screen changes the same cart.
// `openCartFromTheList()` starts from the welcome page, so a test that loops has to return there
// before each pass.
class CartScreen : public testing::Test {
public:
    void SetUp() override
    {
        // Attached before the shell starts, since the shell is built on this same container and
        // may read from it as it loads.
        _database.attach(_container);
        // A fatal failure in SetUp makes gtest skip the test body, so no test clicks on a shell
        // that did not start.
        ASSERT_TRUE(_shell.start());
        // The welcome page holds no cart: a test's own listener keeps each language's cart alive.
        for (const char* code : {"pt", "en", "es"})
            _keep.push_back(_container.listen(cartViewModelProvider(QString::fromLatin1(code)), [] {}));
    }

    std::shared_ptr<CartViewModel> cart(const char* code = "pt")
    {
        // Gives the cart of one language; each code has its own. The default is Portuguese, the
        // language the shell shows when no language button was pressed.
        return _container.read(cartViewModelProvider(QString::fromLatin1(code)));
    }
    // Opens the product list (which carries the floating button), then the cart through it.
    void openCartFromTheList()
    {
        // The ASSERT macros return without a value, so this helper must stay void. The floating
        // button shows only while the cart has lines: add one before calling.
        ASSERT_TRUE(_shell.click(QStringLiteral("startOrderButton")));
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
        ASSERT_TRUE(_shell.click(QStringLiteral("cartFab")));
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("cartScreen")));
    }
    // The item must already be on the page, as the result of the search is used directly.
    QString textOf(const QString& objectName) { return _shell.find(objectName)->property("text").toString(); }

    // Declared first because the shell is built from it. Members are destroyed in reverse order,
    // so the subscriptions go first and the container last.
    ProviderContainer _container{std::make_shared<test::FakeTimers>()};
    test::ConfigDatabase _database;
    ShellHarness _shell{_container};
    std::vector<Subscription> _keep;
};

TEST_F(CartScreen, LinesShowTheirPricesAndCountUnits)
{
    cart()->addItem(test::line("a", test::productPriced(12.9, "p-a"), 1, QStringLiteral("Sem cebola")));
    cart()->addItem(test::line("b", test::productPriced(5, "p-b"), 2));
    openCartFromTheList();

    EXPECT_EQ(textOf("cartLineTotal_0"), QStringLiteral("R$ 12.90"));
    // With one unit the unit price would only repeat the line total, so it stays hidden; the
    // second line, with 2 units, shows it.
    EXPECT_FALSE(_shell.find(QStringLiteral("cartLineUnitPrice_0"))->isVisible());
    EXPECT_TRUE(_shell.waitForText(QStringLiteral("Sem cebola")));
    EXPECT_EQ(textOf("cartLineTotal_1"), QStringLiteral("R$ 10.00"));
    EXPECT_TRUE(test::isShown(_shell.find(QStringLiteral("cartLineUnitPrice_1"))));
    EXPECT_EQ(textOf("cartLineUnitPrice_1"), QStringLiteral("R$ 5.00 cada"));
    // Units, not lines.
    EXPECT_EQ(textOf("cartItemCount"), QStringLiteral("3 itens"));
    // 12.90 x 1 + 5.00 x 2 = 22.90.
    EXPECT_EQ(textOf("cartTotal"), QStringLiteral("R$ 22.90"));
    // The count and the total share the bottom bar, both whole on the screen.
    for (const char* name : {"cartItemCount", "cartTotal"}) {
        QQuickItem* label = _shell.find(QString::fromLatin1(name));
        const QRectF box = label->mapRectToScene(QRectF(0, 0, label->width(), label->height()));
        EXPECT_GE(box.left(), 0) << name;
        EXPECT_LE(box.right(), _shell.window()->width()) << name;
        // A label narrower than its implicit width would be cut or squeezed; the half pixel allows
        // for rounding in the layout.
        EXPECT_GE(label->width() + 0.5, label->property("implicitWidth").toDouble()) << name;
    }

    // Plus on the first line: 2 units, its unit price shows.
    ASSERT_TRUE(_shell.click(QStringLiteral("cartLineIncrement_0")));
    // Waits for the label to follow the click; the checks below then read at once. 2 x 12.90 =
    // 25.80, and with the other line's 10.00 the total is 35.80.
    EXPECT_TRUE(ShellHarness::waitUntil([&] { return textOf("cartLineTotal_0") == QStringLiteral("R$ 25.80"); }));
    EXPECT_TRUE(test::isShown(_shell.find(QStringLiteral("cartLineUnitPrice_0"))));
    EXPECT_EQ(textOf("cartLineUnitPrice_0"), QStringLiteral("R$ 12.90 cada"));
    EXPECT_EQ(textOf("cartItemCount"), QStringLiteral("4 itens"));
    EXPECT_EQ(textOf("cartTotal"), QStringLiteral("R$ 35.80"));
}

TEST_F(CartScreen, ItemCountWordsInEveryLanguage)
{
    const struct {
        const char* code;
        qint64 quantity;
        const char* text;
    } cases[] = {{"pt", 1, "1 item"}, {"pt", 2, "2 itens"}, {"es", 1, "1 artículo"},
                 {"es", 2, "2 artículos"}, {"en", 1, "1 item"}, {"en", 2, "2 items"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.quantity));
        // Back to the welcome page, where the language buttons are.
        _shell.singleton<Navigator>("Navigator")->finishOrder();
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
        ASSERT_TRUE(_shell.click(QStringLiteral("languageButton_") + QLatin1String(c.code)));
        // The fixture's listener keeps this cart alive between passes. A unit left from the "1
        // item" pass would add to the next one's 2 and read 3.
        cart(c.code)->clearCart();
        cart(c.code)->addItem(test::line("a", test::burger(), c.quantity));
        openCartFromTheList();
        // The Spanish words hold an accented letter, so the text is read as UTF-8; Latin-1 would
        // turn it into two wrong characters.
        EXPECT_EQ(textOf("cartItemCount"), QString::fromUtf8(c.text));
    }
}

TEST_F(CartScreen, RemovingTheLastLineEachWayShowsTheEmptyCart)
{
    const struct {
        const char* name;
        std::function<void(CartScreen&)> remove;
    } ways[] = {
        {"close button", [](CartScreen& t) { ASSERT_TRUE(t._shell.click(QStringLiteral("cartLineRemove_0"))); }},
        {"minus at 1", [](CartScreen& t) { ASSERT_TRUE(t._shell.click(QStringLiteral("cartLineDecrement_0"))); }},
        {"clear dialog",
         [](CartScreen& t) {
             ASSERT_TRUE(t._shell.click(QStringLiteral("clearCartButton")));
             // The question must be up before its confirm button is pressed.
             ASSERT_TRUE(t._shell.waitForText(QStringLiteral("Tem certeza que deseja limpar o carrinho?")));
             ASSERT_TRUE(t._shell.click(QStringLiteral("clearCartConfirm")));
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        _shell.singleton<Navigator>("Navigator")->finishOrder();
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
        // No clearing is needed here: each way must leave the cart empty, which the end of the
        // pass checks.
        cart()->addItem(test::line("a", test::burger(), 1));
        openCartFromTheList();
        EXPECT_TRUE(test::isShown(_shell.find(QStringLiteral("clearCartButton"))));

        way.remove(*this);
        EXPECT_TRUE(_shell.waitForText(QStringLiteral("Seu carrinho está vazio")));
        EXPECT_TRUE(_shell.waitForText(QStringLiteral("Adicione itens do menu para começar")));
        // The large cart icon is the outlined one: its glyph's outline, hollow inside.
        QQuickItem* icon = _shell.find(QStringLiteral("emptyCartIcon"));
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->property("style").toInt(), 1);  // Text.Outline
        EXPECT_EQ(icon->property("color").value<QColor>().alpha(), 0);
        EXPECT_FALSE(test::isShown(_shell.find(QStringLiteral("clearCartButton"))));
        EXPECT_TRUE(cart()->isEmpty());
        // The empty view's back button returns to the list, which no longer shows the button.
        ASSERT_TRUE(_shell.click(QStringLiteral("emptyCartBackButton")));
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
        EXPECT_FALSE(test::isShown(_shell.find(QStringLiteral("cartFab"))));
    }
}

TEST_F(CartScreen, ClearDialogCancelChangesNothing)
{
    cart()->addItem(test::line("a", test::burger(), 2));
    openCartFromTheList();
    ASSERT_TRUE(_shell.click(QStringLiteral("clearCartButton")));
    ASSERT_TRUE(_shell.click(QStringLiteral("clearCartCancel")));
    // Once the dialog has closed, the one line still holds its 2 units and the page is the same.
    EXPECT_TRUE(_shell.waitForTextGone(QStringLiteral("Tem certeza que deseja limpar o carrinho?")));
    EXPECT_EQ(cart()->totalItems(), 2);
    EXPECT_EQ(_shell.currentPage(), QStringLiteral("cartScreen"));
}

TEST_F(CartScreen, FloatingButtonShowsUnitsAndTotalOnlyWithLines)
{
    ASSERT_TRUE(_shell.click(QStringLiteral("startOrderButton")));
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
    EXPECT_FALSE(test::isShown(_shell.find(QStringLiteral("cartFab"))));

    cart()->addItem(test::line("a", test::productPriced(12.5, "p-a"), 2));
    // Free units count on the badge but add nothing to the total: 2 + 2 = 4 units, 2 x 12.50 + 2 x
    // 0 = 25.00.
    cart()->addItem(test::line("b", test::productPriced(0, "p-b"), 2));
    ASSERT_TRUE(ShellHarness::waitUntil([&] { return test::isShown(_shell.find(QStringLiteral("cartFab"))); }));
    EXPECT_EQ(textOf("cartFabTotal"), QStringLiteral("R$ 25.00"));
    EXPECT_EQ(_shell.find(QStringLiteral("cartFabBadge"))->property("count").toInt(), 4);
    bool named = false;
    // Role and name must match on the same node: one button has to speak the units and the total
    // together.
    for (const test::AccessibleNode& node : _shell.accessibleNodes())
        named = named || (node.role == QAccessible::Button && node.name == QStringLiteral("Carrinho, 4 itens, R$ 25.00"));
    EXPECT_TRUE(named);

    cart()->clearCart();
    EXPECT_TRUE(ShellHarness::waitUntil([&] { return !test::isShown(_shell.find(QStringLiteral("cartFab"))); }));
}

TEST_F(CartScreen, CheckoutHandsOnTheTotalAtThePressAndTheLanguage)
{
    cart()->addItem(test::line("a", test::productPriced(12.9, "p-a"), 1));
    openCartFromTheList();
    ASSERT_TRUE(_shell.click(QStringLiteral("cartLineIncrement_0")));
    // The press must come after the new total is shown, so that the amount handed on is the one
    // for 2 units.
    ASSERT_TRUE(ShellHarness::waitUntil([&] { return textOf("cartTotal") == QStringLiteral("R$ 25.80"); }));

    // Created only now, so the pushes that opened the list and the cart are not counted and
    // exactly one is expected.
    QSignalSpy pushed(_shell.singleton<Navigator>("Navigator"), &Navigator::pushRequested);
    ASSERT_TRUE(_shell.click(QStringLiteral("checkoutButton")));
    // Fatal, because the lines below read the first recorded signal: the page name, then its
    // properties.
    ASSERT_EQ(pushed.count(), 1);
    EXPECT_EQ(pushed.at(0).at(0).toString(), QStringLiteral("payment"));
    const QVariantMap properties = pushed.at(0).at(1).toMap();
    // 2 x 12.9, compared with a few rounding steps of tolerance since the amount is a double.
    EXPECT_DOUBLE_EQ(properties.value(QStringLiteral("amount")).toDouble(), 25.8);
    EXPECT_EQ(properties.value(QStringLiteral("languageCode")).toString(), QStringLiteral("pt"));
}

}  // namespace
}  // namespace zelbo
