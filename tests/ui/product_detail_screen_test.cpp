// The product detail page, driven through the screen-test harness: stepper, observations, adding
// to the cart, type badges, layouts by window shape, the top bar's cart icon, what a screen reader
// hears, and the product picture moving between the card and the page.
#include "ui/menu_fixture.h"

#include "domain/fixtures.h"
#include "ui/page_checks.h"

#include "ui/app/navigator.h"
#include "ui/cart/view_models/cart_view_model.h"
#include "ui/core/themes/screen_scale.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <iostream>
#include <set>

namespace zelbo {
namespace {

using test::AccessibleNode;
using test::isShown;
using test::ShellHarness;

// Fixture for the tests below. The getters look items up by object name on each call, so they
// follow the page as it changes and keep no pointer to an item that a pop or a new layout may have
// removed. Pages are driven through `_shell`, while cart contents are checked, and at times
// changed, through the view model from `_container`.
class ProductDetailScreen : public test::MenuScreenTest {
protected:
    void SetUp() override
    {
        MenuScreenTest::SetUp();
        // The cart outlives the detail page as the menu's floating cart button keeps it.
        _cartHolds.push_back(_container.listen(cartViewModelProvider(QStringLiteral("pt"))));
    }

    // Carts are looked up by language, so the argument has to match the language the menu was
    // opened in; the default goes with tests that call `openMenu()` without one.
    std::shared_ptr<CartViewModel> cart(const char* language = "pt")
    {
        return _container.read(cartViewModelProvider(QString::fromLatin1(language)));
    }
    // A missing item and an item without text both give an empty string, so only a comparison with
    // non-empty text also proves that the item is there.
    QString text(const char* objectName) const
    {
        QQuickItem* item = _shell.find(QString::fromLatin1(objectName));
        return item ? item->property("text").toString() : QString();
    }
    // A missing item counts as disabled. `isEnabled()` also takes the ancestors into account, so a
    // button inside a disabled parent reads as disabled too.
    bool enabled(const char* objectName) const
    {
        QQuickItem* item = _shell.find(QString::fromLatin1(objectName));
        return item && item->isEnabled();
    }
    // Pictures hidden for a move that is not under way: there must be none.
    int hiddenPictures() const
    {
        int hidden = 0;
        for (const char* name : {"productCardPicture", "productDetailPicture"}) {
            // Every card has its own picture under the same name, hence `findAll`. The conditional
            // applies to the whole "or", so a picture that is both marked and see-through still
            // adds 1, not 2.
            for (QQuickItem* picture : _shell.findAll(QString::fromLatin1(name)))
                hidden += picture->property("hiddenByMove").toBool() || picture->opacity() < 1 ? 1 : 0;
        }
        return hidden;
    }

    // Subscriptions kept for the length of a test; they keep the carts alive while no page is
    // listening to them.
    std::vector<Subscription> _cartHolds;
};

// The rows run in order on one open page, each starting from the quantity the row before left
// behind, so they cannot be reordered or taken out singly.
TEST_F(ProductDetailScreen, OpensAtOneWithMinusDisabledAndTheStepperKeepsItsBounds)
{
    ASSERT_TRUE(openMenu());
    ASSERT_TRUE(openDetail("salada"));
    EXPECT_EQ(text("topBarTitle"), QStringLiteral("Salada"));
    EXPECT_EQ(text("productDetailName"), QStringLiteral("Salada"));
    EXPECT_EQ(text("productDetailDescription"), QStringLiteral("Alface e tiras de frango"));
    const struct {
        const char* press;  // nullptr: as opened
        const char* quantity;
        bool minus;
        // Total for the chosen quantity, not the unit price: 18.90 for one, 2 x 18.90 = 37.80, 3 x
        // 18.90 = 56.70.
        const char* price;
    } steps[] = {
        {nullptr, "1", false, "R$ 18.90"},
        {"decreaseQuantityButton", "1", false, "R$ 18.90"},
        {"increaseQuantityButton", "2", true, "R$ 37.80"},
        {"increaseQuantityButton", "3", true, "R$ 56.70"},
        {"decreaseQuantityButton", "2", true, "R$ 37.80"},
        {"decreaseQuantityButton", "1", false, "R$ 18.90"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.press ? step.press : "opened");
        if (step.press) {
            QQuickItem* button = _shell.find(QString::fromLatin1(step.press));
            ASSERT_TRUE(button);
            // The click's result is left unchecked here, unlike in the other tests, because the
            // second row presses minus while it is disabled.
            _shell.click(button);  // also when disabled: nothing may happen then
        }
        // The label is waited for first; the checks after it read the page once, without waiting.
        EXPECT_TRUE(ShellHarness::waitUntil([&] { return text("quantityLabel") == QLatin1String(step.quantity); }));
        EXPECT_EQ(enabled("decreaseQuantityButton"), step.minus);
        EXPECT_TRUE(enabled("increaseQuantityButton"));
        EXPECT_EQ(text("addToCartPrice"), QString::fromLatin1(step.price));
        EXPECT_TRUE(enabled("addToCartButton"));
    }
}

TEST_F(ProductDetailScreen, EachAddIsANewLineWithObservationsAbsentOrKeptAsTypedAndClosesThePage)
{
    ASSERT_TRUE(openMenu());
    const struct {
        const char* id;
        const char* typed;
        int plus;
        // Nothing typed must give no observations at all rather than an empty string, and three
        // spaces must stay three spaces, so the text is not trimmed.
        std::optional<QString> observations;
    } openings[] = {
        {"frango", "   ", 1, QString("   ")},
        {"frango", "", 0, std::nullopt},
        {"suco", "sem gelo", 0, QString("sem gelo")},
    };
    // Ids of the lines added so far. The size is also the number of lines the cart held before the
    // current round.
    QStringList ids;
    for (const auto& o : openings) {
        SCOPED_TRACE(std::string(o.id) + " '" + o.typed + "'");
        // The closed page's detail is dropped on the turn after the page goes (a tap a person
        // could make comes later than that).
        ASSERT_TRUE(ShellHarness::waitUntil([&] {
            // Names are matched by prefix, so whatever follows the provider's name does not
            // matter. Without this wait the second opening of "frango" could meet the entry left
            // by the first and start from its quantity and text.
            const std::vector<std::string> names = _container.entryNames();
            return std::none_of(names.begin(), names.end(), [](const std::string& name) {
                return name.starts_with("productDetailViewModelProvider");
            });
        }));
        ASSERT_TRUE(openDetail(QString::fromLatin1(o.id)));
        // Every opening starts over.
        EXPECT_EQ(text("quantityLabel"), QStringLiteral("1"));
        EXPECT_EQ(text("observationsField"), QString());
        EXPECT_EQ(text("observationsCounter"), QStringLiteral("0/200"));
        // Tests the first character: an empty string starts with its terminator, so the field is
        // then left untouched.
        if (*o.typed) {
            ASSERT_TRUE(_shell.click(QStringLiteral("observationsField")));
            _shell.type(QString::fromUtf8(o.typed));
            // `qstrlen` counts bytes, which equals the characters shown only because the samples
            // are plain ASCII: "sem gelo" gives "8/200". A sample with accents would need the
            // length of the `QString`.
            EXPECT_EQ(text("observationsCounter"), QString::number(qstrlen(o.typed)) + "/200");
        }
        for (int i = 0; i < o.plus; ++i)
            ASSERT_TRUE(_shell.click(QStringLiteral("increaseQuantityButton")));
        ASSERT_TRUE(_shell.click(QStringLiteral("addToCartButton")));
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
        const QVariantList lines = cart()->items();
        // Asserted, since the lines below take the last element: one line in the first round, two
        // in the second, three in the third.
        ASSERT_EQ(lines.size(), ids.size() + 1);
        const QVariantMap line = lines.last().toMap();
        EXPECT_EQ(line.value("productId").toString(), QLatin1String(o.id));
        // The page opens at one, so each press of plus adds to that: one press gives 2.
        EXPECT_EQ(line.value("quantity").toLongLong(), 1 + o.plus);
        // Observations are read from the state because its optional tells "absent" from "empty".
        // New lines go to the end, so `back()` is the same line as `lines.last()`.
        const CartItem& item = cart()->state().items().back();
        EXPECT_EQ(item.observations(), o.observations);
        EXPECT_FALSE(ids.contains(item.id()));
        ids.append(item.id());
    }
    // Never merged: the same product twice is two lines.
    EXPECT_EQ(cart()->items().size(), 3);
    // Units over all lines: 2 + 1 + 1 = 4, against three lines.
    EXPECT_EQ(cart()->totalItems(), 4);
}

TEST_F(ProductDetailScreen, ObservationsRefuseThe201stCharacter)
{
    ASSERT_TRUE(openMenu());
    ASSERT_TRUE(openDetail("frango"));
    ASSERT_TRUE(_shell.click(QStringLiteral("observationsField")));
    // One short of the limit, so that the next input crosses it in the middle.
    _shell.type(QString(199, QLatin1Char('x')));
    EXPECT_EQ(text("observationsCounter"), QStringLiteral("199/200"));
    // Of the two characters, "y" becomes the 200th and stays while "z" is dropped: the limit cuts
    // the input and does not refuse it as a whole.
    _shell.type(QStringLiteral("yz"));
    EXPECT_EQ(text("observationsField"), QString(199, QLatin1Char('x')) + "y");
    EXPECT_EQ(text("observationsCounter"), QStringLiteral("200/200"));
    // With the field already full, a further character must change nothing.
    _shell.type(QStringLiteral("z"));
    EXPECT_EQ(text("observationsField").size(), 200);
    // A character can go and another come back.
    _shell.key(Qt::Key_Backspace);
    EXPECT_EQ(text("observationsCounter"), QStringLiteral("199/200"));
    _shell.type(QStringLiteral("!"));
    EXPECT_EQ(text("observationsField"), QString(199, QLatin1Char('x')) + "!");
    // The field shows three lines and says what it is for.
    QQuickItem* field = _shell.find(QStringLiteral("observationsField"));
    EXPECT_EQ(field->property("placeholderText").toString(), QStringLiteral("Ex: Sem cebola, ponto da carne mal passado..."));
}

// Each language goes through all three products, then back to the welcome page, where the next
// `openMenu` starts.
TEST_F(ProductDetailScreen, TypeBadgesAndTheOptionsNoticeInEveryLanguage)
{
    const struct {
        const char* language;
        const char* customizable;
        const char* notice;
        const char* observations;
        const char* add;
    } languages[] = {
        {"pt", "Personalizável", "Opções de Personalização", "Observações", "Adicionar ao Carrinho"},
        {"es", "Personalizable", "Opciones de Personalización", "Observaciones", "Agregar al Carrito"},
        {"en", "Customizable", "Customization Options", "Observations", "Add to Cart"},
    };
    // A plain product, a customizable one and a combo. The last two show both the badge and the
    // notice; the plain one shows neither.
    const struct {
        const char* id;
        bool customizable;
        bool combo;
    } products[] = {{"frango", false, false}, {"salada", true, false}, {"combo", false, true}};
    for (const auto& l : languages) {
        ASSERT_TRUE(openMenu(QSize(540, 960), l.language));
        for (const auto& p : products) {
            SCOPED_TRACE(std::string(l.language) + " " + p.id);
            ASSERT_TRUE(openDetail(QString::fromLatin1(p.id)));
            const bool badge = p.customizable || p.combo;
            EXPECT_EQ(isShown(_shell.find(QStringLiteral("productTypeBadge"))), badge);
            if (badge)
                {
                // "Combo" is the same word in the three languages, so only the customizable label
                // comes from the table.
                EXPECT_EQ(text("productTypeBadgeText"), QString::fromUtf8(p.combo ? "Combo" : l.customizable));
            }
            EXPECT_EQ(isShown(_shell.find(QStringLiteral("optionsNotice"))), badge);
            const QStringList texts = _shell.visibleTexts();
            EXPECT_EQ(texts.contains(QString::fromUtf8(l.notice)), badge);
            // This sentence is expected in Portuguese whatever the language, unlike the notice's
            // title above it.
            EXPECT_EQ(texts.contains(QStringLiteral("As opções de personalização serão carregadas do banco de dados")), badge);
            EXPECT_TRUE(texts.contains(QString::fromUtf8(l.observations)));
            EXPECT_TRUE(texts.contains(QString::fromUtf8(l.add)));
            _shell.key(Qt::Key_Escape);
            ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
        }
        _shell.key(Qt::Key_Escape);
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
    }
}

// 800x800 and 801x800 pin the boundary: landscape begins only once the width exceeds the height,
// by a single pixel if need be.
TEST_F(ProductDetailScreen, LayoutFollowsTheWindowShapeASquareBeingPortrait)
{
    ASSERT_TRUE(openMenu());
    ASSERT_TRUE(openDetail("combo"));
    const struct {
        int width, height;
        const char* layout;
    } cases[] = {{1000, 800, "productDetailLandscape"}, {800, 800, "productDetailPortrait"},
                 {540, 960, "productDetailPortrait"}, {1920, 1080, "productDetailLandscape"},
                 {801, 800, "productDetailLandscape"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        _shell.resize(c.width, c.height);
        // The page stays open across the resizes, so the switch of layout has to be waited for.
        ASSERT_TRUE(ShellHarness::waitUntil([&] { return isShown(_shell.find(QString::fromLatin1(c.layout))); }));
        const bool landscape = QLatin1String(c.layout) == QLatin1String("productDetailLandscape");
        // Exactly one layout may exist at a time. With both present, the lookups by name below
        // could return an item of the wrong one.
        EXPECT_EQ(_shell.findAll(QStringLiteral("productDetailLandscape")).size(), landscape ? 1 : 0);
        EXPECT_EQ(_shell.findAll(QStringLiteral("productDetailPortrait")).size(), landscape ? 0 : 1);
        // Looked up again in each round, because a change of layout replaces the picture and an
        // earlier pointer would be stale.
        QQuickItem* picture = _shell.find(QStringLiteral("productDetailPicture"));
        // A newly made item can have no size until it has been laid out, and the measurements
        // below would then compare zeros.
        ASSERT_TRUE(ShellHarness::waitUntil([&] { return picture->width() > 0; }));
        if (landscape) {
            // A square picture in the left two fifths.
            EXPECT_NEAR(picture->width(), picture->height(), 1);
            // The picture's right edge in window coordinates: at 1000 wide it must lie left of
            // 400. Dividing by 5.0 keeps the fraction, so 801 gives 320.4 and not 320.
            EXPECT_LT(picture->mapToScene(QPointF(picture->width(), 0)).x(), c.width * 2 / 5.0);
        } else {
            // The left half of the bordered box.
            QQuickItem* box = _shell.find(QStringLiteral("pictureAndDescription"));
            EXPECT_NEAR(picture->width(), box->width() / 2, 2);
        }
        EXPECT_TRUE(isShown(_shell.find(QStringLiteral("addToCartButton"))));
        EXPECT_TRUE(isShown(_shell.find(QStringLiteral("observationsField"))));
    }
}

TEST_F(ProductDetailScreen, TheTopBarCartIconShowsTheUnitsWhileTheCartHoldsSomething)
{
    ASSERT_TRUE(openMenu());
    ASSERT_TRUE(openDetail("frango"));
    EXPECT_FALSE(isShown(_shell.find(QStringLiteral("detailCartButton"))));
    // Two units on a single line: this is what lets the badge check further down tell units from
    // lines.
    ASSERT_TRUE(_shell.click(QStringLiteral("increaseQuantityButton")));
    ASSERT_TRUE(_shell.click(QStringLiteral("addToCartButton")));
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
    ASSERT_TRUE(openDetail("suco"));
    ASSERT_TRUE(_shell.waitForItem(QStringLiteral("detailCartButton")));
    // Units, not lines.
    EXPECT_EQ(text("detailCartBadgeText"), QStringLiteral("2"));
    // Changed through the view model while the page is open, so the badge has to follow the cart
    // without being reopened.
    cart()->incrementQuantity(cart()->state().items().front().id());
    EXPECT_TRUE(ShellHarness::waitUntil([&] { return text("detailCartBadgeText") == QLatin1String("3"); }));

    // Created after the earlier page changes and before the click, so it records only the push the
    // icon asks for.
    QSignalSpy pushes(_shell.singleton<Navigator>("Navigator"), &Navigator::pushRequested);
    ASSERT_TRUE(_shell.click(QStringLiteral("detailCartButton")));
    // Asserted, because `first()` below needs a recorded signal to read; its first argument is the
    // route.
    ASSERT_EQ(pushes.size(), 1);
    EXPECT_EQ(pushes.first().first().toString(), QStringLiteral("cart"));

    cart()->clearCart();
    EXPECT_TRUE(ShellHarness::waitUntil([&] { return !isShown(_shell.find(QStringLiteral("detailCartButton"))); }));
}

TEST_F(ProductDetailScreen, ScreenReadersHearTheStepperTheFieldAndTheCartIcon)
{
    const struct {
        const char* language;
        const char* plus;
        const char* minus;
        const char* cart;
        const char* back;
        const char* observations;
    } cases[] = {
        {"pt", "Aumentar quantidade", "Diminuir quantidade", "Carrinho", "Voltar", "Observações"},
        {"es", "Aumentar cantidad", "Disminuir cantidad", "Carrito", "Volver", "Observaciones"},
        {"en", "Increase quantity", "Decrease quantity", "Cart", "Back", "Observations"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // `SetUp` holds only the "pt" cart. The cart of the language under test needs its own hold
        // before anything is added, or the product could be gone by the second opening.
        _cartHolds.push_back(_container.listen(cartViewModelProvider(QString::fromLatin1(c.language))));
        ASSERT_TRUE(openMenu(QSize(540, 960), c.language));
        ASSERT_TRUE(openDetail("pudim"));
        // The first opening only fills the cart; the second one is examined, since the cart icon
        // is there only when the cart holds something.
        ASSERT_TRUE(_shell.click(QStringLiteral("addToCartButton")));
        ASSERT_TRUE(openDetail("pudim"));
        ASSERT_TRUE(_shell.waitForItem(QStringLiteral("detailCartButton")));
        // Pairs of role and name. As a set it ignores order and repeated nodes, so the test asks
        // only whether each expected pair occurs.
        std::set<std::pair<int, QString>> seen;
        for (const AccessibleNode& node : _shell.accessibleNodes()) {
            if (node.role == QAccessible::Button) {
                // Applies to all buttons reported, including those that are not in the expected
                // list.
                EXPECT_FALSE(node.name.isEmpty());
            }
            seen.insert({int(node.role), node.name});
        }
        const std::pair<int, QString> expected[] = {
            {QAccessible::Button, QString::fromUtf8(c.plus)},
            {QAccessible::Button, QString::fromUtf8(c.minus)},
            {QAccessible::Button, QString::fromUtf8(c.cart)},
            {QAccessible::Button, QString::fromUtf8(c.back)},
            {QAccessible::EditableText, QString::fromUtf8(c.observations)},
            {QAccessible::StaticText, QStringLiteral("1")},
            {QAccessible::StaticText, QStringLiteral("Pudim")},  // Qt 6.4 reads headings as static text
        };
        for (const auto& e : expected)
            EXPECT_TRUE(seen.contains(e)) << e.first << " " << e.second.toStdString();
        // `HasFailure()` covers the whole test so far, so once one language has failed, the nodes
        // of the later ones are printed as well.
        if (HasFailure()) {
            for (const auto& node : seen)
                std::cerr << node.first << " " << node.second.toStdString() << "\n";
        }
        // Two steps back, detail to list and list to welcome page, so that the next language can
        // open the menu afresh.
        _shell.key(Qt::Key_Escape);
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
        _shell.key(Qt::Key_Escape);
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
    }
}

TEST_F(ProductDetailScreen, ThePictureMovesFromTheCardAndBackWithoutHoldingThePages)
{
    ASSERT_TRUE(openMenu());
    // Looked up once and used until the end of the test, across many pushes and pops, so both
    // items have to outlive the pages.
    QQuickItem* move = _shell.find(QStringLiteral("pictureMove"));
    QQuickItem* standIn = _shell.find(QStringLiteral("pictureMoveStandIn"));
    ASSERT_TRUE(move && standIn);
    // Searched inside this one card, because every card has a picture of that name.
    QQuickItem* cardPicture = _shell.find(QStringLiteral("productCard_pudim"))->findChild<QQuickItem*>(
        QStringLiteral("productCardPicture"));
    // Measured before the push, while the card is at rest. All rectangles here are in scene
    // coordinates, so places on different pages can be compared.
    const QRectF cardRect = cardPicture->mapRectToScene(QRectF(0, 0, cardPicture->width(), cardPicture->height()));

    // Push: the page is on top at once, and the stand-in is on its way from the card's picture to
    // the detail's: the same share of the way for its place and its size.
    _shell.click(_shell.find(QStringLiteral("productCard_pudim")));
    // Read without waiting: the page change must be complete when the click returns, not when the
    // picture lands.
    EXPECT_EQ(_shell.currentPage(), QStringLiteral("productDetailScreen"));
    // Asserted, because the rectangle taken next means something only while the picture is moving.
    ASSERT_TRUE(move->property("flying").toBool());
    EXPECT_TRUE(standIn->isVisible());
    const QRectF early = standIn->mapRectToScene(QRectF(0, 0, standIn->width(), standIn->height()));
    ASSERT_TRUE(waitForPictureToLand());
    EXPECT_FALSE(standIn->isVisible());
    EXPECT_EQ(hiddenPictures(), 0);
    QQuickItem* detailPicture = _shell.find(QStringLiteral("productDetailPicture"));
    // The end point can be measured only after landing, so the share covered is worked out
    // afterwards from the early sample.
    const QRectF end = detailPicture->mapRectToScene(QRectF(0, 0, detailPicture->width(), detailPicture->height()));
    // Share of the way covered: distance from the start over the whole distance. With made-up
    // numbers, a start of 100, an end of 300 and a sample of 140 give 40 / 200 = 0.2; a width
    // going from 50 to 150 must then be near 70. Card and detail have to differ in both place and
    // width, or the divisor is zero.
    const double alongY = (early.y() - cardRect.y()) / (end.y() - cardRect.y());
    const double alongWidth = (early.width() - cardRect.width()) / (end.width() - cardRect.width());
    EXPECT_GE(alongY, 0);
    EXPECT_LT(alongY, 0.8);
    EXPECT_NEAR(alongY, alongWidth, 0.05);

    // Pop: back to the card.
    _shell.key(Qt::Key_Escape);
    EXPECT_EQ(_shell.currentPage(), QStringLiteral("productListScreen"));
    EXPECT_TRUE(move->property("flying").toBool());
    ASSERT_TRUE(waitForPictureToLand());
    ASSERT_TRUE(_shell.settle());
    EXPECT_EQ(hiddenPictures(), 0);

    // Back pressed while the picture is still on its way (the stack takes taps again as soon as
    // it has stopped): every page change happens at once, nothing stays hidden or behind.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // Even rounds open "pudim", odd ones "suco", so consecutive moves start from different
        // cards. No round waits for a landing, so a new move may begin before the last one is
        // over.
        ASSERT_TRUE(_shell.click(round % 2 ? QStringLiteral("productCard_suco") : QStringLiteral("productCard_pudim")));
        EXPECT_EQ(_shell.currentPage(), QStringLiteral("productDetailScreen"));
        EXPECT_TRUE(move->property("flying").toBool());
        _shell.key(Qt::Key_Escape);
        EXPECT_EQ(_shell.currentPage(), QStringLiteral("productListScreen"));
    }
    ASSERT_TRUE(_shell.settle());
    ASSERT_TRUE(waitForPictureToLand());
    // The welcome page and the product list; a detail page left behind by a quick pop would make
    // this larger.
    EXPECT_EQ(_shell.depth(), 2);
    EXPECT_FALSE(standIn->isVisible());
    EXPECT_EQ(hiddenPictures(), 0);
    // Popped pages must be gone altogether, not merely covered or invisible.
    EXPECT_EQ(_shell.findAll(QStringLiteral("productDetailScreen")).size(), 0);
}

TEST_F(ProductDetailScreen, TheFloatingCartButtonLeavesTheAddButtonWholeAtEveryShape)
{
    ASSERT_TRUE(openMenu());
    // Put straight into the cart so that the floating button is there from the start; this line
    // also counts in the total at the end.
    cart()->addItem(test::line(QStringLiteral("held"), test::burger(), 1));
    ASSERT_TRUE(openDetail("frango"));
    // Without the floating button on screen, the checks below would pass without testing anything.
    ASSERT_TRUE(_shell.waitForItem(QStringLiteral("cartFab")));
    for (const QSize size : {QSize(1080, 1920), QSize(1920, 1080), QSize(540, 960)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        _shell.resize(size.width(), size.height());
        ASSERT_TRUE(_shell.settle());
        // Fetched after each resize, since a change between portrait and landscape replaces the
        // layout and its button.
        QQuickItem* add = _shell.find(QStringLiteral("addToCartButton"));
        ASSERT_TRUE(add);
        // Drawn in by 2 on each side, so that the corner points fall inside the button and not on
        // its very edge, where a hit could go either way.
        const QRectF area = test::visibleSceneRect(add).adjusted(2, 2, -2, -2);
        for (const QPointF point : {area.center(), area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()}) {
            QQuickItem* hit = test::tapTarget(_shell.window(), point);
            // A tap usually lands on a child of the button, which counts as well. An item is not
            // its own ancestor, hence the separate comparison, and a null hit fails both.
            EXPECT_TRUE(hit == add || add->isAncestorOf(hit))
                << "(" << point.x() << "," << point.y() << ") reaches " << (hit ? hit->metaObject()->className() : "nothing")
                << " " << (hit ? hit->objectName().toStdString() : "");
        }
    }
    // A tap on the price at the button's right end adds the product and closes the page.
    QQuickItem* price = _shell.find(QStringLiteral("addToCartPrice"));
    ASSERT_TRUE(price);
    // Sent to the window at a point rather than to an item, so whatever lies on top there receives
    // it, as with a real tap. The window still has the last size of the loop, 540x960.
    QTest::mouseClick(_shell.window(), Qt::LeftButton, Qt::NoModifier,
                      price->mapToScene(QPointF(price->width() / 2, price->height() / 2)).toPoint());
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
    // The line put in at the start plus the one just added.
    EXPECT_EQ(cart()->items().size(), 2);
}

TEST_F(ProductDetailScreen, APastePastTheLimitKeepsItsFirstCharacters)
{
    ASSERT_TRUE(openMenu());
    ASSERT_TRUE(openDetail("frango"));
    ASSERT_TRUE(_shell.click(QStringLiteral("observationsField")));
    QQuickItem* field = _shell.find(QStringLiteral("observationsField"));
    // 250 characters in two blocks, so the result shows which end was cut: the first 200 are 150
    // "a" and 50 "b".
    const QString pasted = QString(150, QLatin1Char('a')) + QString(100, QLatin1Char('b'));
    QGuiApplication::clipboard()->setText(pasted);
    // Calls the field's own paste, with no key press. The assertion proves only that the method
    // could be called; what it did is checked below.
    ASSERT_TRUE(QMetaObject::invokeMethod(field, "paste"));
    EXPECT_EQ(text("observationsField"), pasted.left(200));
    EXPECT_EQ(text("observationsCounter"), QStringLiteral("200/200"));
    EXPECT_EQ(field->property("cursorPosition").toInt(), 200);
    // Into text already there: what is around the cursor stays, the paste gives what fits.
    field->setProperty("text", QStringLiteral("12345"));
    // Set after the text, because replacing the text can move the cursor.
    field->setProperty("cursorPosition", 2);
    ASSERT_TRUE(QMetaObject::invokeMethod(field, "paste"));
    // Five characters are present, so 195 fit: 2 before the cursor + 195 pasted + 3 after it =
    // 200. The pasted part is again the start of the clipboard text, 150 "a" and 45 "b".
    EXPECT_EQ(text("observationsField"), "12" + pasted.left(195) + "345");
    // Just behind the pasted part: 2 + 195 = 197, not the end of the text.
    EXPECT_EQ(field->property("cursorPosition").toInt(), 197);
}

}  // namespace
}  // namespace zelbo
