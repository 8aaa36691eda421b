// The theme built from the branding, and its live use from QML.
#include "ui/core/themes/app_theme.h"
#include "ui/core/themes/screen_scale.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>
#include <memory>

// Links the statically built QML module into the test, so that "import Zelbo" in the last test
// resolves. It has to stand outside the namespaces, because it declares a symbol of the global
// one.
Q_IMPORT_QML_PLUGIN(ZelboPlugin)

namespace zelbo {
namespace {

// Two brand colours that differ from the default blue and orange, so a theme that ignored the
// branding would be noticed. Their hues are about 0 and 123 degrees.
const QColor red(0xD3, 0x2F, 0x2F);
const QColor green(0x38, 0x8E, 0x3C);

BrandingConfig brandingOf(const QColor& primary, const QColor& secondary)
{
    return BrandingConfig(primary.rgb(), secondary.rgb(), std::nullopt, std::nullopt);
}

// Hue distance in degrees, around the circle.
int hueDistance(const QColor& a, const QColor& b)
{
    // The test red sits at hue 0, where the circle closes: a shade of it at 359 gives d = 359, and
    // min(359, 1) makes that 1 degree. Both colours need a hue of their own, since hslHue is -1
    // for greys, black and white.
    const int d = std::abs(a.hslHue() - b.hslHue()) % 360;
    return std::min(d, 360 - d);
}

TEST(AppThemeTest, brandingColoursReachEveryPlaceThatShowsThem)
{
    const ThemeData theme = AppTheme::fromBranding(brandingOf(red, green));
    EXPECT_EQ(theme.colorScheme.primary, red);
    EXPECT_EQ(theme.colorScheme.secondary, green);
    EXPECT_EQ(theme.colorScheme.error, QColor(0xF4, 0x43, 0x36));
    EXPECT_EQ(theme.colorScheme.surface, QColor(Qt::white));
    EXPECT_FALSE(theme.colorScheme.dark);
    EXPECT_EQ(theme.appBar.backgroundColor, red);
    EXPECT_EQ(theme.appBar.foregroundColor, QColor(Qt::white));
    EXPECT_EQ(theme.input.focusedBorderColor, red);
    EXPECT_EQ(theme.chip.selectedColor, red);
    // Fixed colours stay fixed whatever the branding.
    EXPECT_EQ(theme.pageBackground, QColor(0xF5, 0xF5, 0xF5));
    EXPECT_EQ(theme.input.borderColor, QColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(theme.input.errorBorderColor, QColor(0xF4, 0x43, 0x36));
    EXPECT_EQ(theme.textTheme.bodyLarge.color, QColor(0x21, 0x21, 0x21));
    EXPECT_EQ(theme.textTheme.bodySmall.color, QColor(0x75, 0x75, 0x75));
    // The customer pages' own shades: Material grey 600 and 700, green 800, red 800 and 600, a 20 % veil.
    EXPECT_EQ(theme.extraColors.mutedText, QColor(0x75, 0x75, 0x75));
    EXPECT_EQ(theme.extraColors.softText, QColor(0x61, 0x61, 0x61));
    EXPECT_EQ(theme.extraColors.success, QColor(0x2E, 0x7D, 0x32));
    EXPECT_EQ(theme.extraColors.failure, QColor(0xC6, 0x28, 0x28));
    EXPECT_EQ(theme.extraColors.badge, QColor(0xE5, 0x39, 0x35));
    EXPECT_EQ(theme.extraColors.onBadge, QColor(Qt::white));
    // Alpha is stored as an integer, so 0.2 need not come back exactly.
    EXPECT_NEAR(theme.extraColors.veil.alphaF(), 0.2, 0.01);
}

TEST(AppThemeTest, defaultLightThemeIsTheThemeOfTheDefaultBranding)
{
    EXPECT_EQ(AppTheme::lightTheme(), AppTheme::fromBranding(BrandingConfig()));
    EXPECT_EQ(AppTheme::lightTheme().colorScheme.primary, QColor(0x21, 0x96, 0xF3));
    EXPECT_EQ(AppTheme::lightTheme().colorScheme.secondary, QColor(0xFF, 0x98, 0x00));
    // Guards the comparisons above: an equality that held for any two themes would pass them too.
    EXPECT_NE(AppTheme::lightTheme(), AppTheme::fromBranding(brandingOf(red, green)));
}

TEST(AppThemeTest, derivedColoursFollowTheSeedHue)
{
    for (const QColor& seed : {red, green, QColor(0x21, 0x96, 0xF3)}) {
        SCOPED_TRACE(seed.name().toStdString());
        const ColorScheme scheme = AppTheme::fromBranding(brandingOf(seed, green)).colorScheme;
        // Fifteen degrees leave room for the drift of making a lighter or darker tone, yet are far
        // too few to confuse red with green.
        EXPECT_LE(hueDistance(scheme.primaryContainer, seed), 15);
        EXPECT_LE(hueDistance(scheme.onPrimaryContainer, seed), 15);
        // Containers are light, the text on them dark: readable either way round.
        EXPECT_GT(scheme.primaryContainer.lightnessF(), 0.75);
        EXPECT_LT(scheme.onPrimaryContainer.lightnessF(), 0.25);
        EXPECT_EQ(scheme.onPrimary, QColor(Qt::white));
    }
}

TEST(AppThemeTest, darkThemeIgnoresBrandingAndIsDark)
{
    const ThemeData dark = AppTheme::darkTheme();
    EXPECT_TRUE(dark.colorScheme.dark);
    // The same primary and secondary as the default light theme; darkTheme takes no branding that
    // could change them.
    EXPECT_EQ(dark.colorScheme.primary, QColor(0x21, 0x96, 0xF3));
    EXPECT_EQ(dark.colorScheme.secondary, QColor(0xFF, 0x98, 0x00));
    EXPECT_EQ(dark.colorScheme.error, QColor(0xF4, 0x43, 0x36));
    EXPECT_LT(dark.colorScheme.surface.lightnessF(), 0.2);
    EXPECT_GT(dark.colorScheme.onSurface.lightnessF(), 0.8);
    // Two separate calls must give equal themes, since a difference would look like a change of
    // theme.
    EXPECT_EQ(dark, AppTheme::darkTheme());
}

TEST(AppThemeTest, textStyleFontCarriesSizeAndWeight)
{
    const TextStyle headline = AppTheme::lightTheme().textTheme.headlineMedium;
    // A font sized in points would report -1 here, so this also shows that the size is set in
    // pixels.
    EXPECT_EQ(headline.font().pixelSize(), 34);
    EXPECT_EQ(headline.font().weight(), QFont::DemiBold);
    EXPECT_EQ(AppTheme::lightTheme().textTheme.displayLarge.font().weight(), QFont::Light);
}

TEST(AppThemeTest, announcesOnlyRealChanges)
{
    AppTheme theme;
    QSignalSpy changed(&theme, &AppTheme::themeChanged);
    // A new AppTheme already holds the default theme, so setting an equal one is no change and
    // must stay silent.
    theme.setTheme(AppTheme::fromBranding(BrandingConfig()));
    EXPECT_EQ(changed.count(), 0);
    theme.setTheme(AppTheme::fromBranding(brandingOf(red, green)));
    // Counted straight after the call, with no event loop running: without a transition duration
    // the new theme is in place at once, with a single signal.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(theme.colorScheme().primary, red);
    // Built anew but equal in value. The comparison is by content, so bindings are not evaluated
    // again for nothing.
    theme.setTheme(AppTheme::fromBranding(brandingOf(red, green)));
    EXPECT_EQ(changed.count(), 1);
}

TEST(AppThemeTest, aTransitionBlendsTheColoursAndEndsOnTheNewTheme)
{
    AppTheme theme;
    theme.setTransitionDuration(200);
    const ThemeData before = theme.theme();
    const ThemeData after = AppTheme::fromBranding(brandingOf(red, green));
    // Collects the primary colour at each announcement, which gives the course of the blend in
    // order.
    QList<QColor> shown;
    QObject::connect(&theme, &AppTheme::themeChanged, [&] { shown.append(theme.colorScheme().primary); });
    theme.setTheme(after);
    // The target is the new theme from the moment it is set, while theme() still gives the blended
    // values.
    EXPECT_EQ(theme.targetTheme(), after);
    // Runs the event loop, which the transition needs to advance; 2000 ms is ten times its
    // duration, to allow for a slow machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return theme.theme() == after; }, 2000));
    // At least one step on the way and the final one; a single entry would mean that the colour
    // had jumped.
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown.last(), red);
    // On the way: neither the old colour nor the new one, and never anything but a colour between.
    const QColor middle = shown.at(shown.size() / 2);
    // The sample is taken from the middle of the list, for example entry 5 of 11, far from both
    // ends.
    EXPECT_NE(middle, before.colorScheme.primary);
    EXPECT_NE(middle, red);
    // Values that are not colours change at once; blending the same theme changes nothing.
    EXPECT_EQ(AppTheme::lerp(before, after, 0.5).card, after.card);
    EXPECT_EQ(AppTheme::lerp(after, after, 0.3), after);
    // At 0 the blend still has the starting colour.
    EXPECT_EQ(AppTheme::lerp(before, after, 0).colorScheme.primary, before.colorScheme.primary);

    // A change in the middle of a transition ends on the latest theme.
    theme.setTheme(before);
    // Well short of the 200 ms duration, so the next setTheme arrives while the blend back to the
    // old theme is still running.
    QTest::qWait(50);
    theme.setTheme(after);
    EXPECT_TRUE(QTest::qWaitFor([&] { return theme.theme() == after; }, 2000));
}

TEST(AppThemeTest, contrastRatioIsTheRelativeLuminanceRatio)
{
    // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance: black and white give
    // 1.05 / 0.05 = 21, and a colour on itself gives 1. The swapped black and white pair shows
    // that the order of the arguments does not matter. For 0x777777 the luminance is about 0.184,
    // hence 1.05 / 0.234 = 4.48.
    const struct {
        QColor a, b;
        double ratio;
    } cases[] = {
        {Qt::black, Qt::white, 21},
        {Qt::white, Qt::black, 21},
        {Qt::white, Qt::white, 1},
        {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
        {QColor(0x59, 0x59, 0x59), Qt::white, 7.0},
        {QColor(0x21, 0x96, 0xF3), Qt::white, 3.12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.name().toStdString() + " on " + c.b.name().toStdString());
        EXPECT_NEAR(AppTheme::contrastRatio(c.a, c.b), c.ratio, 0.01);
    }
    // A translucent colour counts as drawn over what is under it.
    EXPECT_NEAR(AppTheme::over(QColor::fromRgbF(0, 0, 0, 0.5f), Qt::white).red(), 128, 1);
}

// Every text the customer pages draw from the theme, on what it is drawn on, reaches 7:1 in the
// high-contrast colours whatever the shop's colours, the palest and the most saturated included.
// The usual theme does not (the default blue under white is 3:1): the high contrast has to replace it.
TEST(AppThemeTest, highContrastReachesSevenToOneOnEveryTextPair)
{
    // White and black are the ends of the lightness range and have no hue to keep. A white primary
    // starts at 1:1 against a white surface, the worst case there is.
    const std::pair<QColor, QColor> brandings[] = {
        {QColor(0x21, 0x96, 0xF3), QColor(0xFF, 0x98, 0x00)},  // the default
        {QColor(0xFF, 0xEB, 0x3B), QColor(0xFF, 0xFF, 0xFF)},  // yellow and white
        {QColor(0xFF, 0xFF, 0xFF), QColor(0x80, 0xDE, 0xEA)},  // white and pale cyan
        {QColor(0x00, 0x00, 0x00), QColor(0x00, 0xFF, 0x00)},  // black and pure green
        {red, green},
    };
    for (const auto& [primary, secondary] : brandings) {
        SCOPED_TRACE(primary.name().toStdString() + " " + secondary.name().toStdString());
        const ThemeData contrast = AppTheme::highContrastOf(AppTheme::fromBranding(brandingOf(primary, secondary)));
        const QList<AppTheme::ColorPair> pairs = AppTheme::textPairs(contrast);
        // The loop below would pass on an empty list; the minimum makes sure that the pairs are
        // really there to be checked.
        EXPECT_GE(pairs.size(), 50);
        for (const AppTheme::ColorPair& pair : pairs) {
            EXPECT_GE(AppTheme::contrastRatio(pair.foreground, pair.background), 7.0)
                << pair.name.toStdString() << ": " << pair.foreground.name().toStdString() << " on "
                << pair.background.name().toStdString();
        }
    }
    const ThemeData usual = AppTheme::lightTheme();
    EXPECT_LT(AppTheme::contrastRatio(usual.appBar.foregroundColor, usual.appBar.backgroundColor), 7.0);
}

TEST(AppThemeTest, highContrastKeepsTheSizesAndTheBrandingsHue)
{
    const ThemeData branded = AppTheme::fromBranding(brandingOf(red, green));
    const ThemeData contrast = AppTheme::highContrastOf(branded);
    // Card and button values are compared whole, so the high contrast may not move or resize
    // anything in them.
    EXPECT_EQ(contrast.card, branded.card);
    EXPECT_EQ(contrast.elevatedButton, branded.elevatedButton);
    // Size and weight are compared one by one because the style as a whole may differ: its colour
    // is allowed to change.
    EXPECT_EQ(contrast.textTheme.headlineSmall.size, branded.textTheme.headlineSmall.size);
    EXPECT_EQ(contrast.textTheme.headlineSmall.weight, branded.textTheme.headlineSmall.weight);
    // The lightness may move as far as the contrast needs, but the shop's colour must stay
    // recognisable by its hue.
    EXPECT_LE(hueDistance(contrast.colorScheme.primary, red), 15);
    EXPECT_LE(hueDistance(contrast.colorScheme.secondary, green), 15);
    EXPECT_EQ(contrast.colorScheme.surface, QColor(Qt::white));
    // The branded theme's 0x757575 reaches about 4.6:1 on white, short of 7:1, so the small text
    // turns black.
    EXPECT_EQ(contrast.textTheme.bodySmall.color, QColor(Qt::black));
}

// The high contrast stands in for the chosen theme while set, follows a new branding meanwhile, and
// gives the branded theme back when cleared.
TEST(AppThemeTest, highContrastStandsInForTheChosenThemeUntilCleared)
{
    AppTheme theme;
    const ThemeData branded = AppTheme::fromBranding(brandingOf(red, green));
    // No transition duration is set in this test, so every theme can be compared right after the
    // call that changes it.
    theme.setTheme(branded);
    QSignalSpy switched(&theme, &AppTheme::highContrastChanged);
    theme.setHighContrast(true);
    // Setting the value it already has must not signal again, so the count below stays at 1.
    theme.setHighContrast(true);
    EXPECT_EQ(switched.count(), 1);
    EXPECT_EQ(theme.theme(), AppTheme::highContrastOf(branded));
    // The chosen theme is kept unchanged beside the one on show; it is what clearing the high
    // contrast goes back to.
    EXPECT_EQ(theme.chosenTheme(), branded);

    const ThemeData rebranded = AppTheme::fromBranding(brandingOf(green, red));
    // The colours are swapped, so the theme derived from the earlier branding could not pass for
    // the new one.
    theme.setTheme(rebranded);
    EXPECT_EQ(theme.theme(), AppTheme::highContrastOf(rebranded));

    theme.setHighContrast(false);
    EXPECT_EQ(switched.count(), 2);
    // The latest branding comes back, not the one that was in force when the high contrast was
    // switched on.
    EXPECT_EQ(theme.theme(), rebranded);
}

TEST(AppThemeTest, qmlBindingsRecolourWhenTheBrandingChanges)
{
    QQmlEngine engine;
    // The module's files are in the program's resources under this path, where the engine looks
    // for the import.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Zelbo
        QtObject {
            property color bar: AppTheme.appBar.backgroundColor
            property color primary: AppTheme.colorScheme.primary
            property real headline: AppTheme.textTheme.headlineSmall.size
            property int headlineWeight: AppTheme.textTheme.headlineSmall.font.weight
            property real cardRadius: AppTheme.card.radius
            property real logoHeight: 120 * ScreenScale.h
            property bool tablet: ScreenScale.widthClass === ScreenScale.Tablet
        })",
                      QUrl());
    // Null when the text does not compile or an import is missing; the component then holds the
    // reason. The object is declared after the engine and so is destroyed before it.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();

    EXPECT_EQ(root->property("bar").value<QColor>(), QColor(0x21, 0x96, 0xF3));
    EXPECT_EQ(root->property("headline").toReal(), 24);
    EXPECT_EQ(root->property("headlineWeight").toInt(), 600);
    EXPECT_EQ(root->property("cardRadius").toReal(), 12);
    // The scale factor is 1 until a window size is set.
    EXPECT_EQ(root->property("logoHeight").toReal(), 120);
    EXPECT_FALSE(root->property("tablet").toBool());

    // The bindings follow the instance that belongs to this engine, so it is fetched from there;
    // an AppTheme made by the test would not reach them.
    auto* theme = engine.singletonInstance<AppTheme*>(qmlTypeId("Zelbo", 1, 0, "AppTheme"));
    ASSERT_NE(theme, nullptr);
    theme->setTheme(AppTheme::fromBranding(brandingOf(red, green)));
    // Read without waiting: the change signal updates the bindings before setTheme returns.
    EXPECT_EQ(root->property("bar").value<QColor>(), red);
    EXPECT_EQ(root->property("primary").value<QColor>(), red);

    auto* scale = engine.singletonInstance<ScreenScale*>(qmlTypeId("Zelbo", 1, 0, "ScreenScale"));
    ASSERT_NE(scale, nullptr);
    scale->setWindowWidth(540);
    scale->setWindowHeight(960);
    // A height of 960 gives a factor of 0.5, and 120 * 0.5 = 60.
    EXPECT_EQ(root->property("logoHeight").toReal(), 60);
    EXPECT_TRUE(root->property("tablet").toBool());
}

}  // namespace
}  // namespace zelbo
