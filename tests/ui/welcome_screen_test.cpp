// The shell and its welcome page, driven through the screen-test harness: languages, navigation,
// design units, branding, keyboard use and what a screen reader reads.
#include "data/services/out_of_service/out_of_service_providers.h"
#include "images/config_database.h"
#include "support/fake_timers.h"
#include "ui/app/customer_aids.h"
#include "ui/app/navigator.h"
#include "ui/core/themes/app_theme.h"
#include "ui/core/themes/screen_scale.h"
#include "ui/shell_harness.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QQmlComponent>
#include <QTest>

namespace zelbo {
namespace {

using test::AccessibleNode;
using test::ShellHarness;

// Has to equal the "#D32F2F" that the recolouring test stores, because that test waits until the
// label is exactly this colour.
const QColor red(0xD3, 0x2F, 0x2F);

// Fixture with a fresh container, database and shell for each test. The shell is built here but
// not started: a test calls _shell.start() itself, so it can put state such as the out-of-service
// flag in place before the first page shows.
class WelcomeScreen : public testing::Test {
protected:
    // Runs after the members are constructed and before the test body, so the database is attached
    // before start() is called.
    void SetUp() override { _database.attach(_container); }

    // A configuration row with this store configuration (JSON members without braces).
    void storeConfiguration(const QString& members)
    {
        // The braces are added here, so a caller passes "name": "value" pairs as they stand inside
        // an object. Storing does not refresh the shell: the tests follow it with an invalidate of
        // zelboConfigProvider.
        _database.store(test::ConfigDatabase::row(std::nullopt, QStringLiteral("kiosk"), false,
                                                  QStringLiteral("{%1}").arg(members)));
    }

    // A missing item gives an invalid QColor, which differs from every real colour, so the
    // comparison in the test fails instead of the helper crashing.
    QColor colourOf(const char* objectName, const char* property = "color")
    {
        QQuickItem* item = _shell.find(QString::fromLatin1(objectName));
        return item ? item->property(property).value<QColor>() : QColor();
    }
    // The label colour of a language button.
    QColor languageLabelColour(const char* code)
    {
        // The label is reached through the button's contentItem property and not by an object name
        // of its own. A missing button or label gives an invalid colour here too.
        QQuickItem* button = _shell.find(QStringLiteral("languageButton_") + QLatin1String(code));
        auto* label = button ? button->property("contentItem").value<QQuickItem*>() : nullptr;
        return label ? label->property("color").value<QColor>() : QColor();
    }
    // Expects the button to exist, so call it while the welcome page is loaded.
    bool selected(const char* code)
    {
        return _shell.find(QStringLiteral("languageButton_") + QLatin1String(code))->property("selected").toBool();
    }

    // The order of these members matters: the shell is constructed from the container, and since
    // members are destroyed in reverse, it also goes first while container and database still
    // live.
    ProviderContainer _container{std::make_shared<test::FakeTimers>()};
    test::ConfigDatabase _database;
    ShellHarness _shell{_container};
};

// Walks pt, en, es, es, pt. The repeated es row taps the language already selected, which must
// leave texts and selection as they were.
TEST_F(WelcomeScreen, LanguageButtonsSwitchEveryTextAtOnce)
{
    ASSERT_TRUE(_shell.start());
    const struct {
        const char* button;  // nullptr: as started
        const char* code;
        const char* title;
        const char* start;
        const char* prompt;
    } steps[] = {
        {nullptr, "pt", "Bem-vindo", "Iniciar Pedido", "Selecione o Idioma"},
        {"languageButton_en", "en", "Welcome", "Start Order", "Select Language"},
        {"languageButton_es", "es", "Bienvenido", "Iniciar Pedido", "Seleccionar Idioma"},
        {"languageButton_es", "es", "Bienvenido", "Iniciar Pedido", "Seleccionar Idioma"},
        {"languageButton_pt", "pt", "Bem-vindo", "Iniciar Pedido", "Selecione o Idioma"},
    };
    QString previousTitle;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.button ? step.button : "start");
        if (step.button) {
            ASSERT_TRUE(_shell.click(QString::fromLatin1(step.button)));
        }
        // Waiting for the title marks the moment of the switch. The other texts are then read once
        // without a wait, so a text that lags behind the title fails the test.
        EXPECT_TRUE(_shell.waitForText(QString::fromUtf8(step.title)));
        const QStringList texts = _shell.visibleTexts();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(step.start)));
        EXPECT_TRUE(texts.contains(QString::fromUtf8(step.prompt)));
        // Skipped at the start, when there is no previous title, and for the second es tap, where
        // the old title is also the right one. From en to es, "Welcome" must be gone.
        if (!previousTitle.isEmpty() && previousTitle != QString::fromUtf8(step.title)) {
            EXPECT_FALSE(texts.contains(previousTitle));
        }
        previousTitle = QString::fromUtf8(step.title);
        // Looks at the three buttons and not just the tapped one, so a button that stays selected
        // after the switch is noticed.
        for (const char* code : {"pt", "en", "es"})
            EXPECT_EQ(selected(code), QLatin1String(code) == QLatin1String(step.code)) << code;
        // Still one page on the stack: changing the language updates the page in place and does
        // not push a new one.
        EXPECT_EQ(_shell.depth(), 1);
    }
}

// The first frame waits only for the welcome page; every other page is compiled once it is out, so
// that the first tap does not wait for it either. A route whose file is missing or broken shows here.
TEST_F(WelcomeScreen, EveryPageIsReadySoonAfterTheFirstFrame)
{
    ASSERT_TRUE(_shell.start());
    QObject* app = _shell.window();
    const QVariantMap files = app->property("routeFiles").toMap();
    // The number of routes is pinned, so adding or removing a page means changing this number as
    // well.
    ASSERT_EQ(files.size(), 7);
    // The routes map fills while the event loop runs, hence the wait of up to ten seconds. On a
    // timeout the message tells how many pages got there, such as "5 of 7".
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->property("routes").toMap().size() == files.size(); }, 10000))
        << "compiled: " << app->property("routes").toMap().size() << " of " << files.size();
    const QVariantMap routes = app->property("routes").toMap();
    // Equal sizes do not prove equal keys or working pages, so the loop goes over the file map and
    // looks up each key in the compiled map.
    for (auto route = files.cbegin(); route != files.cend(); ++route) {
        SCOPED_TRACE(route.key().toStdString());
        // A key without a component yields an invalid variant, which the cast turns into nullptr;
        // the assertion then stops before the status is read.
        auto* component = qvariant_cast<QQmlComponent*>(routes.value(route.key()));
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->status(), QQmlComponent::Ready) << component->errorString().toStdString();
    }
}

TEST_F(WelcomeScreen, StartOpensTheProductListAndBackReturns)
{
    ASSERT_TRUE(_shell.start());
    // Each way back: the top bar's arrow, Escape, the keyboard's Back key.
    const struct {
        const char* name;
        // An ASSERT inside a lambda leaves the lambda and not the test. If the click on the arrow
        // fails, the waitForPage after the call is what stops the test.
        std::function<void(ShellHarness&)> back;
    } ways[] = {
        {"arrow", [](ShellHarness& s) { ASSERT_TRUE(s.click(QStringLiteral("topBarBack"))); }},
        {"escape", [](ShellHarness& s) { s.key(Qt::Key_Escape); }},
        {"back key", [](ShellHarness& s) { s.key(Qt::Key_Back); }},
    };
    // Each pass begins on the welcome page because the one before it ended there. That is why the
    // navigation steps are ASSERTs: after a failed return the next pass would start from the wrong
    // page.
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(_shell.click(QStringLiteral("startOrderButton")));
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
        // The depth counts the stacked pages: 1 for the welcome page alone, 2 with the product
        // list above it. Back at 1 shows that the list was removed and not covered by a second
        // welcome page.
        EXPECT_EQ(_shell.depth(), 2);
        EXPECT_TRUE(_shell.waitForText(QStringLiteral("Categorias")));
        way.back(_shell);
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
        EXPECT_EQ(_shell.depth(), 1);
    }
    // Nothing closes the welcome page.
    _shell.key(Qt::Key_Escape);
    // Lets a transition that Escape might have begun run to its end; without it the page could be
    // read before a wrong change shows.
    EXPECT_TRUE(_shell.settle());
    EXPECT_EQ(_shell.currentPage(), QStringLiteral("welcomePage"));
}

// The veil's blur draws through window-sized layers: kept only while the welcome page shows.
TEST_F(WelcomeScreen, TheVeilLetsItsBlurGoWhileAnotherPageCoversIt)
{
    ASSERT_TRUE(_shell.start());
    // Polls, because the property follows the page change with a delay. The veil is looked up by
    // name on each poll and has to be found while it is covered too, so the welcome page must stay
    // loaded under the other page.
    const auto blurWanted = [this](bool wanted) {
        return ShellHarness::waitUntil([&] {
            return _shell.find(QStringLiteral("welcomeVeil"))->property("blurWanted").toBool() == wanted;
        });
    };
    // From the window's first frame on.
    EXPECT_TRUE(blurWanted(true));
    ASSERT_TRUE(_shell.click(QStringLiteral("startOrderButton")));
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
    // Settled first, so that the blur is judged with the product list fully in place and not
    // during the transition.
    ASSERT_TRUE(_shell.settle());
    EXPECT_TRUE(blurWanted(false));
    _shell.key(Qt::Key_Escape);
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
    // Asked a second time to show that the blur comes back, not just that it can be let go.
    EXPECT_TRUE(blurWanted(true));
}

// English is chosen first so that the return to Portuguese can be seen. Starting and ending in
// Portuguese would pass even if finishing an order reset nothing.
TEST_F(WelcomeScreen, FinishedOrderReturnsToWelcomeInPortuguese)
{
    ASSERT_TRUE(_shell.start());
    ASSERT_TRUE(_shell.click(QStringLiteral("languageButton_en")));
    ASSERT_TRUE(_shell.click(QStringLiteral("startOrderButton")));
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
    // The English heading proves that the choice was carried over to the next page before the
    // order is finished.
    EXPECT_TRUE(_shell.waitForText(QStringLiteral("Categories")));

    // Calls the Navigator directly, which ends the order without playing cart and payment.
    _shell.singleton<Navigator>("Navigator")->finishOrder();
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
    EXPECT_EQ(_shell.depth(), 1);
    EXPECT_TRUE(_shell.waitForText(QStringLiteral("Bem-vindo")));
    EXPECT_TRUE(selected("pt"));
}

// Horizontal sizes follow w = width / 1080, vertical ones h = height / 1920 with the height taken
// as at least 700, and r is the smaller of the two. At 1920x1080 w is 1.78, h is 0.56, so r is
// 0.56.
TEST_F(WelcomeScreen, SizesFollowTheWindowInDesignUnits)
{
    ASSERT_TRUE(_shell.start());
    auto* scale = _shell.singleton<ScreenScale>("ScreenScale");
    const struct {
        int width, height;
        double w, h;
    } cases[] = {
        {1080, 1920, 1.0, 1.0},
        {540, 960, 0.5, 960 / 1920.0},
        {540, 600, 0.5, 700 / 1920.0},  // lower than 700 counts as 700
        {1920, 1080, 1920 / 1080.0, 1080 / 1920.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // The values are read straight after this call without polling, so the bindings must have
        // followed the new size by the time resize returns.
        _shell.resize(c.width, c.height);
        EXPECT_DOUBLE_EQ(scale->w(), c.w);
        EXPECT_DOUBLE_EQ(scale->h(), c.h);
        EXPECT_DOUBLE_EQ(scale->r(), std::min(c.w, c.h));
        QQuickItem* start = _shell.find(QStringLiteral("startOrderButton"));
        // Left padding goes by w and top padding by h, so the two part when the window's shape
        // changes. At 540x600 the left is 80 * 0.5 = 40 and the top 40 * 700 / 1920 = 14.6.
        EXPECT_DOUBLE_EQ(start->property("leftPadding").toDouble(), 80 * c.w);
        EXPECT_DOUBLE_EQ(start->property("topPadding").toDouble(), 40 * c.h);
        // A pixel size is a whole number, hence the tolerance of 1: at 1920 wide, 32 * 1.78 gives
        // 56.9, which may come out as 56 or 57.
        EXPECT_NEAR(start->property("font").value<QFont>().pixelSize(), 32 * c.w, 1);
        QQuickItem* english = _shell.find(QStringLiteral("languageButton_en"));
        EXPECT_DOUBLE_EQ(english->property("leftPadding").toDouble(), 40 * c.w);
        EXPECT_DOUBLE_EQ(english->property("bottomPadding").toDouble(), 20 * c.h);
        // The three buttons stand 20 w apart, centred.
        QQuickItem* portuguese = _shell.find(QStringLiteral("languageButton_pt"));
        // Measured from the right edge of PT to the left edge of EN, so the width of the labels
        // does not matter. At 540 wide the gap is 10.
        EXPECT_NEAR(english->x() - (portuguese->x() + portuguese->width()), 20 * c.w, 0.01);
        // Everything fits on the page.
        QQuickItem* content = _shell.find(QStringLiteral("welcomeContent"));
        // Compares the horizontal centre of the content, mapped to scene coordinates, with the
        // window's centre: 270 for a window 540 wide.
        EXPECT_NEAR(content->mapToScene(QPointF(content->width() / 2, 0)).x(), c.width / 2.0, 1);
    }
}

TEST_F(WelcomeScreen, WithoutConfigurationBuiltInBackgroundAndTitleAboveTheButton)
{
    ASSERT_TRUE(_shell.start());
    // Branding arrives after the start, also when no row has been stored. The checks below are
    // about the settled result, not about the moment before it is known.
    ASSERT_TRUE(ShellHarness::waitUntil(
        [&] { return _shell.findObject(QStringLiteral("shellBranding"))->property("hasBranding").toBool(); }));
    EXPECT_EQ(_shell.find(QStringLiteral("splashBackground"))->property("shown").toString(), QStringLiteral("builtIn"));
    QQuickItem* logo = _shell.find(QStringLiteral("brandingLogo"));
    // The height is checked besides the visibility because the title must stand at y 0, which
    // leaves no room for an empty logo above it.
    EXPECT_EQ(logo->height(), 0);
    EXPECT_FALSE(logo->isVisible());
    // The title is the column's first item, 40 h above the start button.
    auto* scale = _shell.singleton<ScreenScale>("ScreenScale");
    QQuickItem* title = _shell.find(QStringLiteral("welcomeTitle"));
    QQuickItem* start = _shell.find(QStringLiteral("startOrderButton"));
    EXPECT_EQ(title->y(), 0);
    // Uses the live scale, since this test starts the shell at its default size and does not set
    // one.
    EXPECT_NEAR(start->y() - (title->y() + title->height()), 40 * scale->h(), 0.01);
    // A missing logo picture takes no space either.
    storeConfiguration(QStringLiteral(R"("branding_logo_image": "missing/logo.png")"));
    // Comes after the row is stored, so that the reading it causes finds the new configuration and
    // not the old one.
    _container.invalidate(zelboConfigProvider);
    // Waits until the new path has reached the branding. Without this the zero height below could
    // still be the state from before the change and would prove nothing.
    ASSERT_TRUE(ShellHarness::waitUntil(
        [&] { return _shell.findObject(QStringLiteral("shellBranding"))->property("logoImage").toString() == "missing/logo.png"; }));
    EXPECT_EQ(logo->height(), 0);
    EXPECT_EQ(title->y(), 0);
}

TEST_F(WelcomeScreen, NewPrimaryColourRecoloursStartLabelAndSelectedLanguage)
{
    ASSERT_TRUE(_shell.start());
    auto* theme = _shell.singleton<AppTheme>("AppTheme");
    // The label has to come to rest on the theme's primary colour first. A colour caught in the
    // middle of a blend would be a wrong starting point for the comparison below.
    ASSERT_TRUE(ShellHarness::waitUntil([&] { return colourOf("startOrderLabel") == theme->colorScheme().primary; }));
    const QColor before = colourOf("startOrderLabel");
    // Guards the rest of the test: if the usual colour were red already, the wait for red would
    // end at once and no blend could be seen.
    ASSERT_NE(before, red);
    // Unselected buttons stay white.
    EXPECT_EQ(languageLabelColour("en"), QColor(Qt::white));

    // The back office's store-configuration event refreshes the configuration entry.
    storeConfiguration(QStringLiteral(R"("branding_primary_color": "#D32F2F")"));
    _container.invalidate(zelboConfigProvider);
    // The colour blends over 200 ms: something in between shows on the way.
    bool sawBlend = false;
    // The condition also takes notes: each poll that sees neither the old colour nor red counts as
    // a blend. This needs polls closer together than the blend is long. Polls before the change
    // arrives see the old colour and do not count.
    EXPECT_TRUE(ShellHarness::waitUntil([&] {
        const QColor now = colourOf("startOrderLabel");
        sawBlend = sawBlend || (now != before && now != red);
        return now == red;
    }));
    EXPECT_TRUE(sawBlend);
    // Portuguese is still selected, so its label takes the new primary colour as well, while the
    // unselected EN stays white.
    EXPECT_EQ(languageLabelColour("pt"), red);
    EXPECT_EQ(languageLabelColour("en"), QColor(Qt::white));
}

TEST_F(WelcomeScreen, KeyboardAloneInReadingOrder)
{
    ASSERT_TRUE(_shell.start());
    // The expected Tab order. The loop ends with the focus on the last entry, ES, and the key
    // presses after it count from there.
    const char* order[] = {"startOrderButton", "languageButton_pt", "languageButton_en", "languageButton_es"};
    for (const char* name : order) {
        _shell.key(Qt::Key_Tab);
        ASSERT_TRUE(_shell.focusedItem());
        EXPECT_EQ(_shell.focusedItem()->objectName(), QLatin1String(name));
        // In Qt Quick Controls visualFocus is set when the focus came by keyboard, so this checks
        // that the focus mark is shown, which activeFocus alone would not tell.
        EXPECT_TRUE(_shell.focusedItem()->property("visualFocus").toBool()) << name;
    }
    // Enter presses the focused button (ES), Space as well.
    _shell.key(Qt::Key_Return);
    EXPECT_TRUE(_shell.waitForText(QStringLiteral("Bienvenido")));
    // One step back from ES is EN, so Space must bring the English title.
    _shell.key(Qt::Key_Backtab);
    _shell.key(Qt::Key_Space);
    EXPECT_TRUE(_shell.waitForText(QStringLiteral("Welcome")));
    // Back to the start button, and into the menu.
    for (int i = 0; i < 2; ++i)
        _shell.key(Qt::Key_Backtab);
    // Two steps back from EN: PT, then the start button.
    EXPECT_EQ(_shell.focusedItem()->objectName(), QStringLiteral("startOrderButton"));
    // Key_Enter is the key on the number pad and Key_Return the main one pressed above, so both
    // are covered.
    _shell.key(Qt::Key_Enter);
    EXPECT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
    _shell.key(Qt::Key_Escape);
    EXPECT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
}

TEST_F(WelcomeScreen, ScreenReadersReadEveryControlAndText)
{
    ASSERT_TRUE(_shell.start());
    const struct {
        const char* code;
        // The order counts: the whole list is compared at the end, so it stands for the reading
        // order and not just for the set of names.
        QList<QPair<QAccessible::Role, QString>> expected;
    } languages[] = {
        {"pt",
         {{QAccessible::StaticText, "Bem-vindo"}, {QAccessible::Button, "Iniciar Pedido"},
          {QAccessible::StaticText, "Selecione o Idioma"}, {QAccessible::Button, "PT"},
          {QAccessible::Button, "EN"}, {QAccessible::Button, "ES"}, {QAccessible::Button, "Áudio"},
          {QAccessible::Button, "Letras maiores e alto contraste"}}},
        {"en",
         {{QAccessible::StaticText, "Welcome"}, {QAccessible::Button, "Start Order"},
          {QAccessible::StaticText, "Select Language"}, {QAccessible::Button, "PT"},
          {QAccessible::Button, "EN"}, {QAccessible::Button, "ES"}, {QAccessible::Button, "Audio"},
          {QAccessible::Button, "Larger text and high contrast"}}},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.code);
        // Portuguese is tapped as well although the shell starts in it, which keeps both passes
        // alike.
        ASSERT_TRUE(_shell.click(QStringLiteral("languageButton_") + QLatin1String(language.code)));
        ASSERT_TRUE(_shell.waitForText(language.expected.first().second));
        QList<QPair<QAccessible::Role, QString>> seen;
        for (const AccessibleNode& node : _shell.accessibleNodes()) {
            // Every button has a name.
            if (node.role == QAccessible::Button) {
                EXPECT_FALSE(node.name.isEmpty());
            }
            // The window's own node and nodes without a name are left out; anything else that has
            // a name must appear in the expected list, so a new control on the page needs an entry
            // there.
            if (!node.name.isEmpty() && node.role != QAccessible::Window)
                seen.append({node.role, node.name});
            // A name of two characters picks out PT, EN and ES, since the other buttons have
            // longer names. In lower case the name is the language code, so exactly the current
            // language must be reported as checked.
            if (node.role == QAccessible::Button && node.name.size() == 2) {
                EXPECT_EQ(node.checked, node.name.toLower() == QLatin1String(language.code)) << node.name.toStdString();
            }
        }
        EXPECT_EQ(seen, language.expected);
    }
}

// Out of service the notice stands where the start button was, in every language, read by screen
// readers by its text; nothing on the page opens the menu. Back in service the button returns.
TEST_F(WelcomeScreen, OutOfServiceShowsTheNoticeInPlaceOfTheStartButton)
{
    const auto flag = _container.read(outOfServiceProvider);
    // Set before the start, so the welcome page comes up with the notice and has no change to
    // react to.
    flag->set(true, OutOfServiceSource::statusPage);
    ASSERT_TRUE(_shell.start());
    const struct {
        const char* code;
        const char* notice;
        const char* audio;
        const char* largerText;
    } languages[] = {
        {"pt", "Temporariamente fora de serviço", "Áudio", "Letras maiores e alto contraste"},
        {"en", "Temporarily out of service", "Audio", "Larger text and high contrast"},
        {"es", "Temporalmente fuera de servicio", "Audio", "Letras más grandes y alto contraste"},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.code);
        ASSERT_TRUE(_shell.click(QStringLiteral("languageButton_") + QLatin1String(language.code)));
        const QString notice = QString::fromUtf8(language.notice);
        ASSERT_TRUE(_shell.waitForText(notice));
        EXPECT_FALSE(test::isShown(_shell.find(QStringLiteral("startOrderButton"))));
        QList<QPair<QAccessible::Role, QString>> seen;
        for (const AccessibleNode& node : _shell.accessibleNodes()) {
            if (!node.name.isEmpty() && node.role != QAccessible::Window)
                seen.append({node.role, node.name});
        }
        EXPECT_TRUE(seen.contains(qMakePair(QAccessible::StaticText, notice)));
        // Every named button must be a two-letter language button or one of the two aids in the
        // current language. A start button still readable under its own name would fail here, even
        // if it could not be seen.
        for (const auto& [role, name] : seen) {
            EXPECT_TRUE(role != QAccessible::Button || name.size() == 2 || name == QString::fromUtf8(language.audio)
                        || name == QString::fromUtf8(language.largerText))
                << "only the language and aid buttons: " << name.toStdString();
        }
    }
    // A tap on the notice, or on the page around it, opens nothing; nor does the keyboard.
    ASSERT_TRUE(_shell.click(QStringLiteral("outOfServiceMessage")));
    _shell.click(_shell.find(QStringLiteral("welcomeTitle")));
    // From the last language tapped (ES), past the two aid buttons, round to the first control.
    for (int i = 0; i < 3; ++i)
        _shell.key(Qt::Key_Tab);
    ASSERT_TRUE(_shell.focusedItem());
    // With the start button hidden, PT is the first control. The three Tabs go from ES to audio,
    // to larger text, and round to PT.
    EXPECT_EQ(_shell.focusedItem()->objectName(), QStringLiteral("languageButton_pt"));
    // This also switches the page back to Portuguese, which the texts awaited at the end of the
    // test rely on.
    _shell.key(Qt::Key_Return);
    EXPECT_TRUE(_shell.settle());
    EXPECT_EQ(_shell.depth(), 1);
    EXPECT_EQ(_shell.currentPage(), QStringLiteral("welcomePage"));

    // The aids still answer, for the customer who wants to read the notice.
    ASSERT_TRUE(_shell.click(QStringLiteral("largerTextButton")));
    EXPECT_TRUE(_shell.singleton<CustomerAids>("CustomerAids")->largerText());
    ASSERT_TRUE(_shell.click(QStringLiteral("audioGuidanceButton")));
    EXPECT_TRUE(_shell.singleton<CustomerAids>("CustomerAids")->audioGuidance());

    // Set under statusPage and cleared under backOffice: the flag follows the later call although
    // it comes from another source.
    flag->set(false, OutOfServiceSource::backOffice);
    ASSERT_TRUE(_shell.waitForText(QStringLiteral("Iniciar Pedido")));
    // "Iniciar Pedido" is the start label in Spanish too, so the absence of the Portuguese notice
    // is checked by itself.
    EXPECT_TRUE(_shell.waitForTextGone(QStringLiteral("Temporariamente fora de serviço")));
    ASSERT_TRUE(_shell.click(QStringLiteral("startOrderButton")));
    EXPECT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
}

// "Áudio" turns audio guidance on (a second tap leaves it on); "A+" switches the larger text and the
// high contrast on and off. Both last through the order, on every customer page but not on an
// operator's, and the next customer finds the usual look.
TEST_F(WelcomeScreen, AidButtonsLastUntilTheOrderEnds)
{
    // At 1080x1920 both scales are 1, so the sizes below are design units and window pixels alike.
    ASSERT_TRUE(_shell.start(QSize(1080, 1920)));
    auto* aids = _shell.singleton<CustomerAids>("CustomerAids");
    auto* scale = _shell.singleton<ScreenScale>("ScreenScale");
    auto* theme = _shell.singleton<AppTheme>("AppTheme");
    auto fontOf = [&](const char* objectName) {
        return _shell.find(QString::fromLatin1(objectName))->property("font").value<QFont>().pixelSize();
    };
    auto selectedOf = [&](const char* objectName) {
        return _shell.find(QString::fromLatin1(objectName))->property("selected").toBool();
    };
    // Taken before an aid is switched on; the larger size and the later returns to normal are
    // measured against it.
    const int usualTitle = fontOf("welcomeTitle");
    // Large enough for a finger on the kiosk's screen.
    for (const char* name : {"audioGuidanceButton", "largerTextButton"}) {
        QQuickItem* button = _shell.find(QString::fromLatin1(name));
        ASSERT_TRUE(button && test::isShown(button)) << name;
        EXPECT_GE(button->height(), 48) << name;
        EXPECT_GE(button->width(), 48) << name;
    }

    ASSERT_TRUE(_shell.click(QStringLiteral("largerTextButton")));
    EXPECT_TRUE(aids->largerText());
    EXPECT_TRUE(selectedOf("largerTextButton"));
    // Larger text also changes a time factor: 3 while it is on, 1 again once the order is
    // finished.
    EXPECT_EQ(aids->timeMultiplier(), 3);
    EXPECT_DOUBLE_EQ(scale->textScale(), 1.5);
    EXPECT_NEAR(fontOf("welcomeTitle"), usualTitle * 1.5, 1);
    // targetTheme is where the theme is heading, so it can be checked right after the tap. The
    // theme actually shown takes time to follow and is waited for at the end of the test.
    EXPECT_EQ(theme->targetTheme(), AppTheme::highContrastOf(theme->chosenTheme()));
    // A tap by mistake is undone by the next.
    ASSERT_TRUE(_shell.click(QStringLiteral("largerTextButton")));
    EXPECT_FALSE(aids->largerText());
    // No tolerance this time: the same calculation with a text scale of 1 must give the same whole
    // number again.
    EXPECT_EQ(fontOf("welcomeTitle"), usualTitle);
    EXPECT_EQ(theme->targetTheme(), theme->chosenTheme());
    // The third tap, after on and off, leaves the larger text on for the rest of the order.
    ASSERT_TRUE(_shell.click(QStringLiteral("largerTextButton")));

    // Two taps and still on: unlike the larger text, this button does not toggle.
    ASSERT_TRUE(_shell.click(QStringLiteral("audioGuidanceButton")));
    ASSERT_TRUE(_shell.click(QStringLiteral("audioGuidanceButton")));
    EXPECT_TRUE(aids->audioGuidance());
    EXPECT_TRUE(selectedOf("audioGuidanceButton"));

    ASSERT_TRUE(_shell.click(QStringLiteral("startOrderButton")));
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
    EXPECT_DOUBLE_EQ(scale->textScale(), 1.5);
    EXPECT_TRUE(theme->highContrast());
    // The operator's pages keep their usual look; back on the menu the customer's returns.
    _shell.key(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("configScreen")));
    EXPECT_DOUBLE_EQ(scale->textScale(), 1);
    EXPECT_FALSE(theme->highContrast());
    _shell.key(Qt::Key_Escape);
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
    // The scale returns without another tap, so the operator's page set the customer's choice
    // aside and did not erase it.
    EXPECT_DOUBLE_EQ(scale->textScale(), 1.5);

    // From here on everything must be as before the first tap: both aids, the time factor, the
    // text scale, the buttons and the theme.
    _shell.singleton<Navigator>("Navigator")->finishOrder();
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
    EXPECT_FALSE(aids->largerText());
    EXPECT_FALSE(aids->audioGuidance());
    EXPECT_EQ(aids->timeMultiplier(), 1);
    EXPECT_DOUBLE_EQ(scale->textScale(), 1);
    EXPECT_FALSE(selectedOf("largerTextButton"));
    EXPECT_FALSE(selectedOf("audioGuidanceButton"));
    EXPECT_EQ(fontOf("welcomeTitle"), usualTitle);
    EXPECT_FALSE(theme->highContrast());
    // The theme blends back, so the shown one is waited for, while the values above are read at
    // once.
    EXPECT_TRUE(ShellHarness::waitUntil([&] { return theme->theme() == theme->chosenTheme(); }));
}

// The aid buttons come after the languages in the reading order and answer Enter.
TEST_F(WelcomeScreen, AidButtonsByKeyboard)
{
    ASSERT_TRUE(_shell.start());
    auto* aids = _shell.singleton<CustomerAids>("CustomerAids");
    // Start, PT, EN, ES, audio: the fifth Tab reaches the first aid button.
    for (int i = 0; i < 5; ++i)
        _shell.key(Qt::Key_Tab);
    ASSERT_TRUE(_shell.focusedItem());
    EXPECT_EQ(_shell.focusedItem()->objectName(), QStringLiteral("audioGuidanceButton"));
    _shell.key(Qt::Key_Return);
    EXPECT_TRUE(aids->audioGuidance());
    _shell.key(Qt::Key_Tab);
    EXPECT_EQ(_shell.focusedItem()->objectName(), QStringLiteral("largerTextButton"));
    EXPECT_TRUE(_shell.focusedItem()->property("visualFocus").toBool());
    _shell.key(Qt::Key_Return);
    EXPECT_TRUE(aids->largerText());
    // Past the last one, round to the first.
    _shell.key(Qt::Key_Tab);
    // There are six controls with the start button shown, so the Tab after the sixth comes round
    // to it.
    EXPECT_EQ(_shell.focusedItem()->objectName(), QStringLiteral("startOrderButton"));
}

// A customer past the welcome page goes on; the next one finds the notice.
TEST_F(WelcomeScreen, ACustomerAlreadyOrderingIsNotInterrupted)
{
    ASSERT_TRUE(_shell.start());
    ASSERT_TRUE(_shell.click(QStringLiteral("startOrderButton")));
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
    // Set after the product list is open. This is the reverse of the test above, where the flag
    // was there before the shell started.
    _container.read(outOfServiceProvider)->set(true, OutOfServiceSource::backOffice);
    // Gives the shell time to react to the flag, so that a wrong jump to the welcome page would
    // show in the next check.
    EXPECT_TRUE(_shell.settle());
    EXPECT_EQ(_shell.currentPage(), QStringLiteral("productListScreen"));
    EXPECT_TRUE(_shell.waitForText(QStringLiteral("Categorias")));

    _shell.singleton<Navigator>("Navigator")->finishOrder();
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
    EXPECT_TRUE(_shell.waitForText(QStringLiteral("Temporariamente fora de serviço")));
    EXPECT_FALSE(test::isShown(_shell.find(QStringLiteral("startOrderButton"))));
}

}  // namespace
}  // namespace zelbo
