// The menu page, driven through the screen-test harness: grid columns, category and search,
// cards, hover and selected looks, what survives a reload and what a new visit starts over.
#include "ui/menu_fixture.h"

#include "domain/fixtures.h"
#include "ui/app/navigator.h"
#include "ui/cart/view_models/cart_view_model.h"
#include "ui/page_checks.h"
#include "ui/core/themes/screen_scale.h"
#include "ui/products/view_models/product_list_watcher.h"

#include <QTest>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <functional>
#include <set>

namespace zelbo {
namespace {

using test::AccessibleNode;
using test::isShown;
using test::ShellHarness;

// Drives the real menu page with clicks, keys and pointer moves, then checks what the page shows
// through object names, properties and the accessible tree. The tests open the menu, act, and wait
// for the grid to hold the expected product ids before they look at anything else, because the
// page answers with a delay. Tests that try several languages or window sizes leave with Escape
// and wait for the welcome page before they open the menu again. The list below is the grid with
// no category and no search: seven products, with "noite" among them although its card is marked
// unavailable.
const QStringList allAvailable{"frango", "salada", "suco", "combo", "pao", "noite", "pudim"};

// Helpers that read the page as it stands, by object name and property name. A renamed item or
// property in the QML therefore shows up here as a missing item or an empty value, not as a build
// error.
class ProductListScreen : public test::MenuScreenTest {
protected:
    // The cards drawn now, in tree order.
    QList<QQuickItem*> cards() const
    {
        // Starts from the ids the grid holds and keeps those whose card exists and is shown, so
        // the result can be shorter than gridIds(). Tests that index into it first wait for enough
        // cards.
        QList<QQuickItem*> out;
        for (const QString& id : gridIds()) {
            QQuickItem* card = _shell.find(QStringLiteral("productCard_") + id);
            if (card && isShown(card))
                out.append(card);
        }
        return out;
    }
    // Needs the menu page to be open, since the field is read without a check that it was found.
    QString fieldText() const { return _shell.find(QStringLiteral("searchField"))->property("text").toString(); }
    // An entry that is not found reads as not selected, so a test that relies on a selection has
    // to expect true for some entry.
    bool selected(const QString& entry) const
    {
        QQuickItem* item = _shell.find(entry);
        return item && item->property("selected").toBool();
    }
    // The alpha of an entry's background tint.
    double tint(const QString& entry) const
    {
        // An entry or background that is missing gives -1, which no real alpha can equal, so
        // waitForTint fails instead of taking a missing entry for an untinted one.
        QQuickItem* item = _shell.find(entry);
        auto* background = item ? item->property("background").value<QQuickItem*>() : nullptr;
        return background ? background->property("color").value<QColor>().alphaF() : -1;
    }
    bool waitForTint(const QString& entry, double alpha)
    {
        // Polls because the tint may still be changing when the test asks. The tolerance of 0.004
        // is far below the 0.05 that separates the plain, hovered and selected tints (0, 0.05 and
        // 0.10).
        return ShellHarness::waitUntil([&] { return std::abs(tint(entry) - alpha) < 0.004; });
    }
    ProductListWatcher* watcher()
    {
        // Looks the object up by name under the first root object of the engine. The result is
        // null when it is not there or has another type, so callers check it before use.
        return qobject_cast<ProductListWatcher*>(
            _shell.engine().rootObjects().first()->findChild<QObject*>(QStringLiteral("productListWatcher")));
    }
};

TEST_F(ProductListScreen, GridColumnsFollowTheWindowWidthWithItsMarginsGapsAndCellShape)
{
    // The widths sit on both sides of each change of columns: 1201 gives four and 1200 three, 901
    // gives three and 900 two. 540 and 1920 are well inside the outer ranges.
    const struct {
        int width;
        int columns;
    } cases[] = {{1201, 4}, {1200, 3}, {901, 3}, {900, 2}, {540, 2}, {1920, 4}};
    ASSERT_TRUE(openMenu());
    // The same scale object serves every case. Its w() and h() are read again after each resize,
    // so the expected margins and gaps follow the current window.
    auto* scale = _shell.singleton<ScreenScale>("ScreenScale");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        _shell.resize(c.width, 960);
        QQuickItem* area = _shell.find(QStringLiteral("productArea"));
        // Five cards are the least the checks below need: with four columns, shown[c.columns] is
        // the fifth card, the first of the second row.
        ASSERT_TRUE(ShellHarness::waitUntil([&] { return cards().size() >= 5; }));
        ASSERT_TRUE(ShellHarness::waitUntil([&] {
            const QList<QQuickItem*> shown = cards();
            // Counts the columns as the cards that share the first card's y, within half a pixel.
            // It is polled because the cards take their new places some time after the resize.
            return std::count_if(shown.begin(), shown.end(), [&](QQuickItem* card) {
                       return std::abs(card->y() - shown.first()->y()) < 0.5;
                   }) == c.columns;
        })) << "columns";
        // The cards are fetched again once the columns are right, so that the measurements use the
        // settled layout and not a list from before it.
        const QList<QQuickItem*> shown = cards();
        const QPointF first = shown[0]->mapToItem(area, QPointF(0, 0));
        const QPointF second = shown[1]->mapToItem(area, QPointF(0, 0));
        EXPECT_NEAR(first.x(), 24 * scale->w(), 0.6);
        EXPECT_NEAR(first.y(), 24 * scale->w(), 0.6);
        // The gap runs from the right edge of the first card to the left edge of the second, so
        // the card's own width is taken off.
        EXPECT_NEAR(second.x() - (first.x() + shown[0]->width()), 20 * scale->w(), 0.6);
        // Cards fill the row between the margins.
        EXPECT_NEAR(c.columns * shown[0]->width() + (c.columns - 1) * 20 * scale->w() + 48 * scale->w(), area->width(), 1);
        // Three to four: a card 300 wide is 400 high.
        EXPECT_NEAR(shown[0]->width() / shown[0]->height(), 0.75, 0.005);
        // The card at index c.columns is the first of the second row, right below shown[0]. The
        // gap between rows follows the height scale, while the outer margins and the gap between
        // columns follow the width scale.
        const QPointF below = shown[c.columns]->mapToItem(area, QPointF(0, 0));
        EXPECT_NEAR(below.y() - (first.y() + shown[0]->height()), 20 * scale->h(), 0.6);
        // The panel is 350 w wide.
        EXPECT_NEAR(_shell.find(QStringLiteral("categoryPanel"))->width(), 350 * scale->w(), 0.6);
        // However short the card, its price is drawn whole inside it, below the name and description.
        for (QQuickItem* card : shown) {
            SCOPED_TRACE(card->objectName().toStdString());
            auto* price = card->findChild<QQuickItem*>(QStringLiteral("productCardPrice"));
            auto* name = card->findChild<QQuickItem*>(QStringLiteral("productCardName"));
            auto* description = card->findChild<QQuickItem*>(QStringLiteral("productCardDescription"));
            ASSERT_TRUE(price && name && description);
            ASSERT_TRUE(isShown(price));
            // Mapped into the card's own coordinates, so 0 is the card's top edge and
            // card->height() its bottom, wherever the price sits in the item tree.
            const QRectF inCard = price->mapRectToItem(card, QRectF(0, 0, price->width(), price->height()));
            EXPECT_GE(inCard.top(), 0);
            EXPECT_LE(inCard.bottom(), card->height() + 0.5);
            // The implicit height is what the text asks for. A smaller real height would mean that
            // the price was squeezed or cut although its box still lies inside the card.
            EXPECT_GE(price->height() + 0.5, price->property("implicitHeight").toDouble());
            const QRectF nameInCard = name->mapRectToItem(card, QRectF(0, 0, name->width(), name->height()));
            EXPECT_LE(nameInCard.bottom(), inCard.top() + 0.5);
            // A card may hide its description, and then there is nothing for the price to overlap.
            // The name is checked in every case.
            if (isShown(description)) {
                const QRectF text = description->mapRectToItem(card, QRectF(0, 0, description->width(), description->height()));
                EXPECT_LE(text.bottom(), inCard.top() + 0.5);
            }
        }
    }
}

TEST_F(ProductListScreen, CategoryAndSearchNarrowTogether)
{
    ASSERT_TRUE(openMenu());
    ASSERT_TRUE(waitForGrid(allAvailable));
    EXPECT_TRUE(selected("categoryAll"));
    // Makes a step that types at the end of what the field already holds, so a step that needs an
    // empty field must follow a clear. A failed ASSERT inside such a step leaves only the step,
    // and the test goes on to its checks.
    const auto typeInSearch = [](const char* text) {
        return [text](ShellHarness& shell) {
            ASSERT_TRUE(shell.click(QStringLiteral("searchField")));
            shell.type(QString::fromUtf8(text));
        };
    };
    const auto click = [](const char* name) {
        return [name](ShellHarness& shell) { ASSERT_TRUE(shell.click(QString::fromLatin1(name))); };
    };
    // The steps run in order on one open page, and each starts from the category and text the last
    // one left. "a" followed by "s" therefore searches for "as", which leaves "salada" and
    // "pudim". "combo" belongs to two categories, so it appears under both "category_lanches" and
    // "category_bebidas".
    const struct {
        const char* step;
        std::function<void(ShellHarness&)> act;
        QStringList ids;
        const char* selectedEntry;
        const char* field;
    } steps[] = {
        {"a category", click("category_lanches"), {"frango", "salada", "combo", "pao"}, "category_lanches", ""},
        // Upper case finds the name and the description.
        {"search in it", typeInSearch("FRANGO"), {"frango", "salada"}, "category_lanches", "FRANGO"},
        {"another category keeps the search", click("category_bebidas"), {}, "category_bebidas", "FRANGO"},
        {"clear button", click("clearSearchButton"), {"suco", "combo"}, "category_bebidas", ""},
        {"a search", typeInSearch("a"), {"suco", "combo"}, "category_bebidas", "a"},
        // "Pão de queijo, porção com 6" has no plain a.
        {"all products keep the search", click("categoryAll"),
         {"frango", "salada", "suco", "combo", "noite", "pudim"}, "categoryAll", "a"},
        {"narrower", typeInSearch("s"), {"salada", "pudim"}, "categoryAll", "as"},
        {"cleared", click("clearSearchButton"), allAvailable, "categoryAll", ""},
        // A trailing space is part of the text: "...tiras de frango" does not end in one.
        {"trailing space", typeInSearch("frango "), {"frango"}, "categoryAll", "frango "},
        {"accents are not folded", click("clearSearchButton"), allAvailable, "categoryAll", ""},
        {"pao without its accent", typeInSearch("pao"), {}, "categoryAll", "pao"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        step.act(_shell);
        // The wait for the ids comes first, so the later checks see the finished result. That is
        // why the message for an empty grid can be looked for with a timeout of 0 when products
        // are expected.
        EXPECT_TRUE(waitForGrid(step.ids)) << gridIds().join(',').toStdString();
        EXPECT_EQ(fieldText(), QString::fromUtf8(step.field));
        // Goes over all four entries, so a step fails both when the right entry is not selected
        // and when an earlier one stays selected beside it.
        for (const char* entry : {"categoryAll", "category_lanches", "category_bebidas", "category_sobremesas"})
            EXPECT_EQ(selected(entry), QLatin1String(entry) == QLatin1String(step.selectedEntry)) << entry;
        // The empty grid says so; the clear button shows while the field holds text.
        EXPECT_EQ(_shell.waitForText(QStringLiteral("Nenhum produto encontrado"), step.ids.isEmpty() ? 5000 : 0),
                  step.ids.isEmpty());
        EXPECT_EQ(isShown(_shell.find(QStringLiteral("clearSearchButton"))), *step.field != '\0');
    }
}

TEST_F(ProductListScreen, CardsShowNamePriceOptionsAndTheUnavailableBadgeWhichDoesNotOpen)
{
    ASSERT_TRUE(openMenu());
    const struct {
        const char* id;
        const char* name;
        const char* price;
        bool optionsIcon;
        bool unavailable;
    } cases[] = {
        {"frango", "Frango grelhado", "R$ 25.00", false, false},
        {"salada", "Salada", "R$ 18.90", true, false},
        {"suco", "Suco de laranja", "R$ 7.00", false, false},
        {"combo", "Combo Burger", "R$ 32.50", true, false},
        {"noite", "Sopa da noite", "R$ 12.00", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        QQuickItem* card = _shell.find(QStringLiteral("productCard_") + QLatin1String(c.id));
        ASSERT_TRUE(card);
        // Searches inside this one card. Each card has children with the same object names, so a
        // search over the whole page could return another card's price.
        const auto child = [&](const char* name) { return card->findChild<QQuickItem*>(QString::fromLatin1(name)); };
        EXPECT_EQ(child("productCardName")->property("text").toString(), QString::fromUtf8(c.name));
        EXPECT_EQ(child("productCardPrice")->property("text").toString(), QString::fromUtf8(c.price));
        // Two lines at most for the name, and likewise for the description, whatever the length of
        // the product's texts.
        EXPECT_EQ(child("productCardName")->property("maximumLineCount").toInt(), 2);
        EXPECT_EQ(child("productCardDescription")->property("maximumLineCount").toInt(), 2);
        EXPECT_EQ(child("productCardOptionsIcon")->isVisible(), c.optionsIcon);
        EXPECT_EQ(child("productCardUnavailable")->isVisible(), c.unavailable);
        if (c.unavailable) {
            EXPECT_EQ(child("unavailableBadge")->property("text").toString(), QStringLiteral("Indisponível"));
        }
        // The picture takes the upper three fifths; without a picture, the fallback shows.
        EXPECT_NEAR(child("productCardPicture")->height(), card->height() * 3 / 5, 0.6);
        EXPECT_TRUE(isShown(child("minioImageFallback")));
    }
    // A tap on the unavailable card does nothing; on another it opens the detail.
    _shell.click(_shell.find(QStringLiteral("productCard_noite")));
    // Lets the page settle before looking. Without this, the checks could pass just because a page
    // that was about to open had not opened yet.
    EXPECT_TRUE(_shell.settle());
    EXPECT_EQ(_shell.currentPage(), QStringLiteral("productListScreen"));
    // The welcome page and the menu make two. The detail opened next makes three, which shows that
    // the depth does change when a card opens.
    EXPECT_EQ(_shell.depth(), 2);
    ASSERT_TRUE(openDetail("suco"));
    EXPECT_EQ(_shell.depth(), 3);
}

TEST_F(ProductListScreen, UnavailableBadgeInEveryLanguage)
{
    // The badge comes from "noite", the unavailable product, so this test depends on that product
    // staying in the fixture.
    const struct {
        const char* language;
        const char* badge;
        const char* title;
    } cases[] = {{"pt", "Indisponível", "Categorias"}, {"es", "No Disponible", "Categorías"},
                 {"en", "Unavailable", "Categories"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(openMenu(QSize(540, 960), c.language));
        EXPECT_TRUE(_shell.waitForText(QString::fromUtf8(c.badge)));
        EXPECT_TRUE(_shell.waitForText(QString::fromUtf8(c.title)));
        // Texts the catalogue does not translate stay as they are.
        EXPECT_TRUE(_shell.waitForText(QStringLiteral("Todos os Produtos")));
        // Leaves the menu so that the next language opens it anew from the welcome page.
        _shell.key(Qt::Key_Escape);
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
    }
}

TEST_F(ProductListScreen, HoverTintsAnEntryOnlyWhileThePointerIsOverIt)
{
    ASSERT_TRUE(openMenu());
    // Moves the selection away from "categoryAll" first. While selected, that entry would carry
    // the selected tint, and the hover tint could not be told apart from no tint.
    ASSERT_TRUE(_shell.click(QStringLiteral("category_lanches")));
    ASSERT_TRUE(ShellHarness::waitUntil([&] { return selected("category_lanches"); }));
    EXPECT_TRUE(waitForTint("category_lanches", 0.10));
    EXPECT_TRUE(waitForTint("categoryAll", 0));
    QQuickItem* all = _shell.find(QStringLiteral("categoryAll"));
    // The middle of the entry in scene coordinates, which is where the window expects mouse
    // events.
    const QPoint over = all->mapToScene(QPointF(all->width() / 2, all->height() / 2)).toPoint();
    QTest::mouseMove(_shell.window(), over);
    EXPECT_TRUE(waitForTint("categoryAll", 0.05));
    // Selected looks: bold primary name and the check mark.
    QQuickItem* grid = _shell.find(QStringLiteral("productGrid"));
    // Moves the pointer off the panel and onto the grid. The hovered entry must lose its tint
    // while the selected one keeps its own, since that does not depend on the pointer.
    QTest::mouseMove(_shell.window(), grid->mapToScene(QPointF(grid->width() / 2, grid->height() / 2)).toPoint());
    EXPECT_TRUE(waitForTint("categoryAll", 0));
    EXPECT_TRUE(waitForTint("category_lanches", 0.10));
}

TEST_F(ProductListScreen, ACardLightsItsBorderWhilePressedNotUnderARestingPointer)
{
    ASSERT_TRUE(openMenu());
    ASSERT_TRUE(ShellHarness::waitUntil([&] { return !cards().isEmpty(); }));
    QQuickItem* card = cards().first();
    auto* background = card->property("background").value<QQuickItem*>();
    ASSERT_TRUE(background);
    // Reads the colour afresh on each call, through the background's border object, so the waits
    // below follow changes instead of comparing a stored value.
    const auto border = [&] { return background->property("border").value<QObject*>()->property("color").value<QColor>(); };
    // Taken before the pointer goes near the card, so it is the colour the later checks compare
    // with.
    const QColor plain = border();
    const QPoint centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint();
    QTest::mouseMove(_shell.window(), centre);
    // This check expects no change, so there is nothing to wait for. Settling gives a wrong
    // highlight time to appear before the colour is compared.
    _shell.settle();
    EXPECT_EQ(border(), plain) << "a pointer resting over a card lit it";
    // Pressed without a release, so the card stays held down for as long as the wait lasts.
    QTest::mousePress(_shell.window(), Qt::LeftButton, {}, centre);
    EXPECT_TRUE(ShellHarness::waitUntil([&] { return border() != plain; })) << "a pressed card kept its plain border";
    // Released away from the card: nothing opens, and the border is plain again.
    QTest::mouseRelease(_shell.window(), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_TRUE(ShellHarness::waitUntil([&] { return border() == plain; }));
}

TEST_F(ProductListScreen, SearchTextSurvivesAReloadAndANewVisitStartsOver)
{
    ASSERT_TRUE(openMenu());
    // Sets both a category and a search text, so the checks after the reload can tell which of the
    // two is reset and which is kept.
    ASSERT_TRUE(_shell.click(QStringLiteral("category_bebidas")));
    ASSERT_TRUE(_shell.click(QStringLiteral("searchField")));
    _shell.type(QStringLiteral("suco"));
    ASSERT_TRUE(waitForGrid({"suco"}));

    // A reload starts the list over; the panel keeps what was typed.
    ProductListWatcher* list = watcher();
    ASSERT_TRUE(list);
    list->refresh();
    // All seven products come back while the field still reads "suco": the reload drops the text
    // from the list's filter but does not touch the field.
    EXPECT_TRUE(waitForGrid(allAvailable));
    EXPECT_TRUE(selected("categoryAll"));
    EXPECT_EQ(fieldText(), QStringLiteral("suco"));

    // Back to the welcome page and in again: everything from the start.
    _shell.key(Qt::Key_Escape);
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
    ASSERT_TRUE(openMenu());
    EXPECT_TRUE(waitForGrid(allAvailable));
    EXPECT_TRUE(selected("categoryAll"));
    EXPECT_EQ(fieldText(), QString());
}

TEST_F(ProductListScreen, ScreenReadersHearTheSearchFieldEntriesCardsAndIconButtons)
{
    const struct {
        const char* language;
        const char* search;
        const char* clear;
        const char* back;
    } cases[] = {{"pt", "Buscar", "Limpar busca", "Voltar"}, {"es", "Buscar", "Borrar búsqueda", "Volver"},
                 {"en", "Search", "Clear search", "Back"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(openMenu(QSize(540, 960), c.language));
        ASSERT_TRUE(_shell.click(QStringLiteral("searchField")));
        // The clear button exists for the user only while the field holds text. The letter "o"
        // also keeps "Frango grelhado" in the grid, which is expected below.
        _shell.type(QStringLiteral("o"));
        ASSERT_TRUE(_shell.waitForItem(QStringLiteral("clearSearchButton")));
        // Pairs of role and name, so a text found under the wrong role does not count. Repeated
        // nodes fall together, since only their presence matters.
        std::set<std::pair<int, QString>> seen;
        for (const AccessibleNode& node : _shell.accessibleNodes()) {
            // A button drawn only as an icon has no text to read out, so one without a name would
            // tell a screen reader user nothing.
            if (node.role == QAccessible::Button) {
                EXPECT_FALSE(node.name.isEmpty());
            }
            seen.insert({int(node.role), node.name});
        }
        // Only the first three names change with the language. The category and product names and
        // the price are expected to be the same in all three.
        const std::pair<int, QString> expected[] = {
            {QAccessible::EditableText, QString::fromUtf8(c.search)},
            {QAccessible::Button, QString::fromUtf8(c.clear)},
            {QAccessible::Button, QString::fromUtf8(c.back)},
            {QAccessible::Button, QStringLiteral("Todos os Produtos")},
            {QAccessible::Button, QStringLiteral("Lanches")},
            {QAccessible::Button, QStringLiteral("Frango grelhado")},
            {QAccessible::StaticText, QStringLiteral("R$ 25.00")},
        };
        for (const auto& e : expected)
            EXPECT_TRUE(seen.contains(e)) << e.second.toStdString();
        _shell.key(Qt::Key_Escape);
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
    }
}

TEST_F(ProductListScreen, AMenuThatCannotBeReadShowsTheErrorAndItsRetryLoadsIt)
{
    // The products cannot be read while their table is away.
    const auto renameProducts = [this](const char* sql) {
        // Waits until the statement has run, so the table is really gone, or back, before the next
        // step touches the page.
        zelbo::waitFor(_db->run([sql](SQLite::Database& db) { db.exec(sql); }));
    };
    // Done before the shell starts, so the very first load of the menu already meets the missing
    // table.
    renameProducts(R"(ALTER TABLE "products" RENAME TO "products_away")");
    ASSERT_TRUE(_shell.start());
    ASSERT_TRUE(_shell.click(QStringLiteral("startOrderButton")));
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
    ASSERT_TRUE(_shell.waitForItem(QStringLiteral("productListError")));
    EXPECT_TRUE(_shell.waitForText(QStringLiteral("Erro ao carregar produtos")));
    QQuickItem* failure = _shell.find(QStringLiteral("productListFailure"));
    ASSERT_TRUE(failure);
    // The detail line must carry the cause. SQLite names the table it cannot find, so "products"
    // has to appear in the text.
    EXPECT_TRUE(failure->property("text").toString().contains(QStringLiteral("products"))) << failure->property("text").toString().toStdString();
    // A menu that failed to load must not look like one without products, so the message for an
    // empty grid has to stay away.
    EXPECT_FALSE(_shell.visibleTexts().contains(QStringLiteral("Nenhum produto encontrado")));
    EXPECT_FALSE(isShown(_shell.find(QStringLiteral("categoryPanel"))));
    const auto nodes = _shell.accessibleNodes();
    EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [](const AccessibleNode& node) {
        return node.role == QAccessible::Button && node.name == QStringLiteral("Tentar Novamente");
    }));

    // Retry once the table is back: the menu.
    renameProducts(R"(ALTER TABLE "products_away" RENAME TO "products")");
    // The retry runs on the same page, without going back to the welcome page, and must replace
    // the error with the full menu.
    ASSERT_TRUE(_shell.click(QStringLiteral("retryButton")));
    EXPECT_TRUE(waitForGrid(allAvailable));
    EXPECT_FALSE(isShown(_shell.find(QStringLiteral("productListError"))));
}

TEST_F(ProductListScreen, CardsThatLeaveTheGridLeaveTheAccessibleTree)
{
    ASSERT_TRUE(openMenu());
    const auto click = [this](const char* name) { ASSERT_TRUE(_shell.click(QString::fromLatin1(name))); };
    const auto search = [this](const char* text) {
        ASSERT_TRUE(_shell.click(QStringLiteral("searchField")));
        _shell.type(QString::fromUtf8(text));
    };
    // The steps run in order on one page. The last one searches for "zz" while "category_bebidas"
    // is still selected, and expects no card to be heard at all.
    const struct {
        const char* step;
        std::function<void()> act;
        QStringList names;
    } steps[] = {
        {"a search", [&] { search("frango"); }, {"Frango grelhado", "Salada"}},
        {"cleared", [&] { click("clearSearchButton"); }, {"Frango grelhado", "Salada", "Suco de laranja", "Combo Burger", "Pão de queijo", "Sopa da noite", "Pudim"}},
        {"a category", [&] { click("category_bebidas"); }, {"Suco de laranja", "Combo Burger"}},
        {"nothing found", [&] { search("zz"); }, {}},
    };
    // The names of all the products, used to pick the cards out of the other buttons in the tree,
    // such as the categories and the clear button. A new fixture product has to be added here, or
    // its card would go unnoticed.
    const QStringList every{"Frango grelhado", "Salada", "Suco de laranja", "Combo Burger", "Pão de queijo", "Sopa da noite", "Pudim"};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        step.act();
        QStringList expected = step.names;
        // Both lists are sorted, so the test compares which cards are heard and not the order they
        // come in.
        expected.sort();
        QStringList heard;
        // The grid lays its cards out before its next frame.
        ShellHarness::waitUntil([&] {
            // Filled anew on every try. The list is declared outside the wait, so after a timeout
            // it still holds the last try, and the comparison below can show what was heard.
            heard.clear();
            for (const AccessibleNode& node : _shell.accessibleNodes()) {
                if (node.role == QAccessible::Button && every.contains(node.name))
                    heard.append(node.name);
            }
            heard.sort();
            return heard == expected;
        });
        EXPECT_EQ(heard.join(", ").toStdString(), expected.join(", ").toStdString());
        // Covers the whole tree and not just the product names: whatever is listed as accessible
        // but not drawn is printed, one per line.
        EXPECT_EQ(test::undrawnAccessibleNodes(_shell.window()).join("\n").toStdString(), "");
    }
}

// Cards the grid makes ahead of a scroll are not drawn, so not heard: at every position, a card is
// visible exactly when some of it lies inside the view, on a row edge or between two.
TEST_F(ProductListScreen, OnlyTheCardsInsideTheViewAreVisibleWhereverItStops)
{
    // Forty more products make 47. At a width of 1080 the grid has three columns, so there are 16
    // rows, enough for the deepest position used below, about five rows down.
    for (int i = 1; i <= 40; ++i)
        product(QStringLiteral("extra%1").arg(i), QStringLiteral("Extra %1").arg(i), QStringLiteral("Mais um"), 5, R"(["lanches"])", "simples");
    ASSERT_TRUE(openMenu(QSize(1080, 1920)));
    QQuickItem* grid = _shell.find(QStringLiteral("productGrid"));
    ASSERT_TRUE(grid);
    auto* content = grid->property("contentItem").value<QQuickItem*>();
    // At rest the grid starts above its first row by the top margin, so the topmost position is
    // negative and not 0.
    const qreal top = -grid->property("topMargin").toReal();
    // Row r begins at r * cell and its cards end at r * cell + card; the rest of the cell is the
    // gap. With a cell of 420 and a card of 400, a view that starts at 400 has just lost row 0,
    // and one that starts at 399 still shows its last pixel.
    const qreal cell = grid->property("cellHeight").toReal();
    const qreal card = grid->property("cardHeight").toReal();
    const qreal view = grid->height();
    // The positions between a card's end and the next row make sense only when there is a gap
    // there.
    ASSERT_GT(cell, card);
    // On row edges (a card's top or bottom just at the view's top or bottom), just off them, and between.
    const qreal positions[] = {top, 0, 1, card - 1, card, card + 0.25, cell - 0.5, cell, 2 * cell + card, 3 * cell - view,
                               3 * cell + card - view, 3 * cell + card - view + 0.5, 4.5 * cell, 5 * cell - 1, top};
    // The list begins and ends at the top, so the first rows are checked again after the grid has
    // been several rows down.
    for (const qreal y : positions) {
        SCOPED_TRACE("contentY " + std::to_string(y));
        grid->setProperty("contentY", y);
        // Makes the grid lay out its cards for the new position now; otherwise that would wait for
        // the next frame, and the loop would look at the old cards.
        grid->ensurePolished();
        // Read back from the grid, so the expected result rests on the position it really holds.
        const qreal contentY = grid->property("contentY").toReal();
        int drawn = 0;
        for (QQuickItem* item : content->childItems()) {
            // Passes over children that are not cards, and over cards kept for reuse or without a
            // row in the model, whose position says nothing about the view.
            if (!item->objectName().startsWith(QLatin1String("productCard_")) || item->property("index").toInt() < 0
                || item->property("pooled").toBool())
                continue;
            // Both comparisons are strict, so a card that only touches an edge of the view counts
            // as outside.
            const bool inside = item->y() + item->height() > contentY && item->y() < contentY + view;
            EXPECT_EQ(item->isVisible(), inside) << item->objectName().toStdString() << " at " << item->y();
            drawn += inside ? 1 : 0;
        }
        // Without a card in view the loop would have checked nothing that should be visible, and
        // the position would pass for no reason.
        EXPECT_GT(drawn, 0);
    }
}

TEST_F(ProductListScreen, TheLastCardsComeOutFromUnderTheFloatingCartButton)
{
    // A menu longer than the window at every shape, its last row full.
    for (int i = 1; i <= 13; ++i)
        product(QStringLiteral("extra%1").arg(i), QStringLiteral("Extra %1").arg(i), QStringLiteral("Mais um"), 5, R"(["lanches"])", "simples");
    // Held until the end of the test, so there is a listener on the cart while the menu is opened
    // and left for each window size.
    auto hold = _container.listen(cartViewModelProvider(QStringLiteral("pt")));
    // The floating button appears once the cart has something in it, so one line goes in before
    // the first visit.
    _container.read(cartViewModelProvider(QStringLiteral("pt")))->addItem(test::line(QStringLiteral("held"), test::burger(), 1));
    for (const QSize size : {QSize(540, 960), QSize(1080, 1920), QSize(1920, 1080)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        ASSERT_TRUE(openMenu(size));
        ASSERT_TRUE(_shell.waitForItem(QStringLiteral("cartFab")));
        QQuickItem* grid = _shell.find(QStringLiteral("productGrid"));
        // Scrolled as far as it goes, its bottom margin included (a grid that fits stays at its top).
        const qreal end = grid->property("originY").toReal() + grid->property("contentHeight").toReal()
                          + grid->property("bottomMargin").toReal() - grid->height();
        // With content 3000 high from 0, a bottom margin of 200 and a grid 1800 high, the end is
        // 1400. With content of only 1000 it would be -600, and the larger value, minus the top
        // margin, is used instead.
        grid->setProperty("contentY", std::max(end, -grid->property("topMargin").toReal()));
        grid->ensurePolished();
        int looked = 0;
        for (const QString& id : gridIds()) {
            QQuickItem* card = _shell.find(QStringLiteral("productCard_") + id);
            // Cards scrolled out of view cannot be tapped, so only the drawn ones are tested.
            if (!card || !test::isDrawn(card))
                continue;
            ++looked;
            // Drawn in by two pixels on each side, so the points lie inside the visible part of
            // the card and not on its very edge.
            const QRectF area = test::visibleSceneRect(card).adjusted(2, 2, -2, -2);
            // The corners are tried because a floating button can cover one of them while the
            // middle of the card stays free.
            for (const QPointF point : {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()}) {
                QQuickItem* hit = test::tapTarget(_shell.window(), point);
                // A tap may land on the card itself or on something inside it. Whatever else it
                // reaches lies over the card, and the message names it.
                EXPECT_TRUE(hit == card || card->isAncestorOf(hit)) << id.toStdString() << " at (" << point.x() << ","
                                                                    << point.y() << ") reaches "
                                                                    << (hit ? hit->objectName().toStdString() : "nothing");
            }
        }
        // Guards against passing without having tested a single card.
        EXPECT_GT(looked, 0);
        _shell.key(Qt::Key_Escape);
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
    }
}

}  // namespace
}  // namespace zelbo
