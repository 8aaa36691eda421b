/*
 * Builds complete themes from a few colours and publishes the current one to QML, blending between
 * themes if asked. A seed colour becomes a full set of roles, which the light and dark builders
 * overlay with exact colours and sizes; highContrastOf recolours a finished theme. At run time
 * setTheme and setHighContrast both lead to _retarget, which works out the theme to end on, and
 * _show publishes each step through themeChanged. Chosen, target and shown themes are stored
 * apart, so high contrast can be undone and a blend interrupted. textPairs, over and contrastRatio
 * measure how readable a theme is.
 */
#include "ui/core/themes/app_theme.h"

#include "ui/core/themes/tonal_palette.h"

#include <QMetaProperty>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zelbo {
namespace {

// Serves as the plain error role of the light and dark themes and is also handed to
// CorePalette::fromSeed, so a change here reaches beyond that one role.
const QColor errorRed(0xF4, 0x43, 0x36);
const QColor textDark(0x21, 0x21, 0x21);
const QColor textGrey(0x75, 0x75, 0x75);
const QColor white(0xFF, 0xFF, 0xFF);
const QColor black(0x00, 0x00, 0x00);

// The fixed shades of the usual themes (Material's grey 600 and 700, green 800, red 800 and 600).
ExtraColors usualExtraColors()
{
    // The light and dark builders both take this set as it is, while highContrastOf replaces each
    // colour set here.
    ExtraColors e;
    e.mutedText = QColor(0x75, 0x75, 0x75);
    e.softText = QColor(0x61, 0x61, 0x61);
    e.success = QColor(0x2E, 0x7D, 0x32);
    e.failure = QColor(0xC6, 0x28, 0x28);
    e.badge = QColor(0xE5, 0x39, 0x35);
    e.onBadge = white;
    e.veil = QColor::fromRgbF(0, 0, 0, 0.2f);
    return e;
}

// Tones of the high-contrast theme (CIE L*): 25 and below is at least 11:1 against white, whatever
// the hue; 30 (borders and the unavailable button) is 9:1; 95 is a background black text reads on.
constexpr double darkTone = 25;
// Tone 20 has a luminance of ((20 + 16) / 116)^3, about 0.030, which gives (1 + 0.05) / (0.030 +
// 0.05), about 13:1 against white. Muted texts therefore stay above 7:1 although they are not pure
// black.
constexpr double mutedTone = 20;
constexpr double borderTone = 30;
// Luminance here is about 0.876, so black text reaches (0.876 + 0.05) / 0.05, about 18:1.
constexpr double paleTone = 95;

// A radius larger than any control: Qt Quick clamps it to half the height, a fully rounded end.
constexpr qreal fullyRounded = 1000;

TextStyle style(qreal size, int weight, const QColor& color)
{
    TextStyle s;
    s.size = size;
    s.weight = weight;
    s.color = color;
    return s;
}

// Material 3 roles from the seed's palettes: light tones for a light scheme, dark tones for a dark one.
ColorScheme schemeFromSeed(const QColor& seed, bool dark)
{
    const CorePalette p = CorePalette::fromSeed(seed, errorRed);
    // Picks one of two tones of the same palette. A role and the text on it are kept far apart in
    // both schemes: primary and onPrimary are 40 and 100 in a light scheme, 80 and 20 in a dark
    // one.
    auto tone = [dark](const TonalPalette& palette, int lightSchemeTone, int darkSchemeTone) {
        return palette.tone(dark ? darkSchemeTone : lightSchemeTone);
    };
    ColorScheme s;
    s.dark = dark;
    s.primary = tone(p.primary, 40, 80);
    s.onPrimary = tone(p.primary, 100, 20);
    s.primaryContainer = tone(p.primary, 90, 30);
    s.onPrimaryContainer = tone(p.primary, 10, 90);
    s.secondary = tone(p.secondary, 40, 80);
    s.onSecondary = tone(p.secondary, 100, 20);
    s.secondaryContainer = tone(p.secondary, 90, 30);
    s.onSecondaryContainer = tone(p.secondary, 10, 90);
    s.tertiary = tone(p.tertiary, 40, 80);
    s.onTertiary = tone(p.tertiary, 100, 20);
    s.tertiaryContainer = tone(p.tertiary, 90, 30);
    s.onTertiaryContainer = tone(p.tertiary, 10, 90);
    s.error = tone(p.error, 40, 80);
    s.onError = tone(p.error, 100, 20);
    s.errorContainer = tone(p.error, 90, 30);
    s.onErrorContainer = tone(p.error, 10, 90);
    s.background = tone(p.neutral, 99, 10);
    s.onBackground = tone(p.neutral, 10, 90);
    s.surface = tone(p.neutral, 99, 10);
    s.onSurface = tone(p.neutral, 10, 90);
    s.surfaceVariant = tone(p.neutralVariant, 90, 30);
    s.onSurfaceVariant = tone(p.neutralVariant, 30, 80);
    s.outline = tone(p.neutralVariant, 50, 60);
    s.outlineVariant = tone(p.neutralVariant, 80, 30);
    s.shadow = tone(p.neutral, 0, 0);
    s.scrim = tone(p.neutral, 0, 0);
    // The inverse roles mirror the other scheme: inversePrimary takes 80 and 40 where primary
    // takes 40 and 80.
    s.inverseSurface = tone(p.neutral, 20, 90);
    s.onInverseSurface = tone(p.neutral, 95, 20);
    s.inversePrimary = tone(p.primary, 80, 40);
    // Copies the palette's tone, so a caller that replaces primary afterwards does not change this
    // role with it.
    s.surfaceTint = s.primary;
    return s;
}

// The type scale of Material 3, in the scheme's text colour.
TextTheme materialTextTheme(const QColor& color)
{
    TextTheme t;
    t.displayLarge = style(57, 400, color);
    t.displayMedium = style(45, 400, color);
    t.displaySmall = style(36, 400, color);
    t.headlineLarge = style(32, 400, color);
    t.headlineMedium = style(28, 400, color);
    t.headlineSmall = style(24, 400, color);
    t.titleLarge = style(22, 400, color);
    t.titleMedium = style(16, 500, color);
    t.titleSmall = style(14, 500, color);
    t.bodyLarge = style(16, 400, color);
    t.bodyMedium = style(14, 400, color);
    t.bodySmall = style(12, 400, color);
    t.labelLarge = style(14, 500, color);
    t.labelMedium = style(12, 500, color);
    t.labelSmall = style(11, 500, color);
    return t;
}

}  // namespace

QFont TextStyle::font() const
{
    QFont f;
    // QFont takes whole pixels, so 13.5 becomes 14; a size below 0.5 would round to 0, which Qt
    // refuses. The style's colour is not part of a QFont and has to be bound separately.
    f.setPixelSize(qRound(size));
    // Qt 6 weights use the same 1 to 1000 scale as the theme, so 600 is QFont::DemiBold without
    // any mapping.
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

// Members are initialised in the order the class declares them, so _theme has to stay declared
// ahead of _target and _chosen, which copy it. With all three equal, giving setTheme the default
// light theme again emits nothing.
AppTheme::AppTheme(QObject* parent) : QObject(parent), _theme(lightTheme()), _target(_theme), _chosen(_theme) {}

ThemeData AppTheme::fromBranding(const BrandingConfig& config)
{
    // QColor::fromRgb ignores the alpha bits of its argument, so both colours enter the theme
    // opaque, as contrastRatio expects.
    return _buildLightTheme(QColor::fromRgb(config.primaryColor()), QColor::fromRgb(config.secondaryColor()));
}

ThemeData AppTheme::lightTheme()
{
    return _buildLightTheme(QColor::fromRgb(BrandingConfig::defaultPrimaryColor),
                            QColor::fromRgb(BrandingConfig::defaultSecondaryColor));
}

ThemeData AppTheme::darkTheme()
{
    const QColor primary = QColor::fromRgb(BrandingConfig::defaultPrimaryColor);
    ThemeData t;
    t.colorScheme = schemeFromSeed(primary, true);
    // The exact default colours replace the palette's tones only after the whole scheme is built;
    // the on and container roles remain those derived from the seed.
    t.colorScheme.primary = primary;
    t.colorScheme.secondary = QColor::fromRgb(BrandingConfig::defaultSecondaryColor);
    t.colorScheme.error = errorRed;
    t.pageBackground = t.colorScheme.background;
    t.textTheme = materialTextTheme(t.colorScheme.onSurface);
    t.appBar.backgroundColor = t.colorScheme.surface;
    t.appBar.foregroundColor = t.colorScheme.onSurface;
    // Only what is assigned in this function departs from the defaults of the style types; the
    // light theme's button, card and sheet sizes are not shared with it.
    t.elevatedButton.radius = t.outlinedButton.radius = t.textButton.radius = fullyRounded;
    t.textButton.horizontalPadding = 12;
    t.input.fillColor = t.colorScheme.surfaceVariant;
    t.input.borderColor = t.colorScheme.outline;
    t.input.focusedBorderColor = t.colorScheme.primary;
    t.input.errorBorderColor = t.colorScheme.error;
    t.chip.backgroundColor = t.colorScheme.surface;
    t.chip.selectedColor = t.colorScheme.secondaryContainer;
    t.extraColors = usualExtraColors();
    return t;
}

ThemeData AppTheme::highContrastOf(const ThemeData& theme)
{
    // Starting from a copy keeps every size, radius and padding of the given theme, so switching
    // contrast changes colours without moving the layout.
    ThemeData t = theme;
    const CorePalette p = CorePalette::fromSeed(theme.colorScheme.primary, errorRed);
    // Built from the theme's own secondary colour, since p.secondary comes from the primary seed
    // and would lose the branding's second hue.
    const TonalPalette secondary = TonalPalette::of(theme.colorScheme.secondary);
    const TonalPalette green = TonalPalette::of(QColor(0x2E, 0x7D, 0x32));

    ColorScheme& s = t.colorScheme;
    // The result has white surfaces whatever it was made from, so a dark theme also turns into a
    // light scheme here.
    s.dark = false;
    s.primary = p.primary.tone(darkTone);
    s.onPrimary = white;
    s.primaryContainer = p.primary.tone(paleTone);
    s.onPrimaryContainer = black;
    s.secondary = secondary.tone(darkTone);
    s.onSecondary = white;
    s.secondaryContainer = secondary.tone(paleTone);
    s.onSecondaryContainer = black;
    s.tertiary = p.tertiary.tone(darkTone);
    s.onTertiary = white;
    s.tertiaryContainer = p.tertiary.tone(paleTone);
    s.onTertiaryContainer = black;
    s.error = p.error.tone(darkTone);
    s.onError = white;
    s.errorContainer = p.error.tone(paleTone);
    s.onErrorContainer = black;
    s.background = white;
    s.onBackground = black;
    s.surface = white;
    s.onSurface = black;
    s.surfaceVariant = p.neutralVariant.tone(paleTone);
    s.onSurfaceVariant = black;
    s.outline = black;
    s.outlineVariant = p.neutralVariant.tone(borderTone);
    s.shadow = black;
    s.scrim = black;
    s.inverseSurface = black;
    s.onInverseSurface = white;
    s.inversePrimary = p.primary.tone(paleTone);
    s.surfaceTint = s.primary;

    t.pageBackground = white;
    const QMetaObject& styles = TextTheme::staticMetaObject;
    // Walking the declared properties recolours a text style added to TextTheme later without a
    // change here. It relies on each property being a writable TextStyle.
    for (int i = styles.propertyOffset(); i < styles.propertyCount(); ++i) {
        const QMetaProperty property = styles.property(i);
        // readOnGadget returns a copy, so the changed style must be written back below or the
        // theme would keep its old colour.
        TextStyle style = property.readOnGadget(&t.textTheme).value<TextStyle>();
        style.color = black;
        property.writeOnGadget(&t.textTheme, QVariant::fromValue(style));
    }
    // s refers to the scheme inside t, so from here on its roles are the darkened ones. These
    // assignments must stay below the block that sets them.
    t.appBar.backgroundColor = s.primary;
    t.appBar.foregroundColor = white;
    t.input.fillColor = white;
    t.input.borderColor = black;
    t.input.focusedBorderColor = s.primary;
    t.input.errorBorderColor = s.error;
    t.chip.backgroundColor = white;
    t.chip.selectedColor = s.primary;

    t.extraColors.mutedText = p.neutral.tone(mutedTone);
    t.extraColors.softText = p.neutral.tone(mutedTone);
    t.extraColors.success = green.tone(darkTone);
    t.extraColors.failure = s.error;
    t.extraColors.badge = s.error;
    t.extraColors.onBadge = white;
    // Over a white picture this leaves 0 * 0.8 + 1 * 0.2 = 0.2 in each channel, a dark grey on
    // which white text has about 12.6:1.
    t.extraColors.veil = QColor::fromRgbF(0, 0, 0, 0.8f);
    return t;
}

QColor AppTheme::over(const QColor& top, const QColor& bottom)
{
    // Only the top colour's alpha is read; the bottom is taken as opaque and the result is opaque
    // too.
    const float a = top.alphaF();
    auto mix = [a](float t, float b) { return t * a + b * (1 - a); };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()));
}

qreal AppTheme::contrastRatio(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        // Undoes the sRGB transfer curve, linear near black and a power above it, because
        // luminance must be summed from linear light. The weights add up to 1, so white comes out
        // as 1 and black as 0.
        auto channel = [](qreal v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    // Taking the larger luminance on top makes the order of the arguments irrelevant. White and
    // black give 1.05 / 0.05 = 21, two equal colours give 1, and the added 0.05 keeps the divisor
    // above zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QList<AppTheme::ColorPair> AppTheme::textPairs(const ThemeData& t)
{
    const ColorScheme& s = t.colorScheme;
    const ExtraColors& e = t.extraColors;
    QList<ColorPair> pairs;
    // Texts drawn on the cards, panels and sheets (surface) and on the page itself.
    const std::pair<const char*, QColor> onPage[] = {
        {"onSurface", s.onSurface},         {"onSurfaceVariant", s.onSurfaceVariant},
        {"onBackground", s.onBackground},   {"primary", s.primary},
        {"secondary", s.secondary},         {"tertiary", s.tertiary},
        {"error", s.error},                 {"mutedText", e.mutedText},
        {"softText", e.softText},           {"success", e.success},
        {"failure", e.failure},
    };
    // These names are listed by hand, so a new text colour in ColorScheme or ExtraColors is
    // measured only once it is added to the array above.
    for (const auto& [name, colour] : onPage) {
        pairs.append(ColorPair{QString::fromLatin1(name) + QStringLiteral(" on surface"), colour, s.surface});
        pairs.append(ColorPair{QString::fromLatin1(name) + QStringLiteral(" on page"), colour, t.pageBackground});
    }
    const QMetaObject& styles = TextTheme::staticMetaObject;
    // Text styles are found through their properties instead, and the property name becomes part
    // of the pair's name, such as bodyLarge on surface.
    for (int i = styles.propertyOffset(); i < styles.propertyCount(); ++i) {
        const QMetaProperty property = styles.property(i);
        const QColor colour = property.readOnGadget(&t.textTheme).value<TextStyle>().color;
        pairs.append(ColorPair{QString::fromLatin1(property.name()) + QStringLiteral(" on surface"), colour, s.surface});
        pairs.append(ColorPair{QString::fromLatin1(property.name()) + QStringLiteral(" on page"), colour, t.pageBackground});
    }
    // Filled things and the texts on them.
    pairs.append(ColorPair{QStringLiteral("onPrimary on primary"), s.onPrimary, s.primary});
    pairs.append(ColorPair{QStringLiteral("onSecondary on secondary"), s.onSecondary, s.secondary});
    pairs.append(ColorPair{QStringLiteral("onError on error"), s.onError, s.error});
    pairs.append(ColorPair{QStringLiteral("onPrimaryContainer on primaryContainer"), s.onPrimaryContainer, s.primaryContainer});
    pairs.append(ColorPair{QStringLiteral("onSecondaryContainer on secondaryContainer"), s.onSecondaryContainer,
                  s.secondaryContainer});
    pairs.append(ColorPair{QStringLiteral("onSurface on surfaceVariant"), s.onSurface, s.surfaceVariant});
    pairs.append(ColorPair{QStringLiteral("onBadge on badge"), e.onBadge, e.badge});
    pairs.append(ColorPair{QStringLiteral("app bar"), t.appBar.foregroundColor, t.appBar.backgroundColor});
    // The add button of a product that cannot be added.
    pairs.append(ColorPair{QStringLiteral("onPrimary on outlineVariant"), s.onPrimary, s.outlineVariant});
    // Search and observation fields.
    pairs.append(ColorPair{QStringLiteral("onSurface on input"), s.onSurface, t.input.fillColor});
    pairs.append(ColorPair{QStringLiteral("onSurfaceVariant on input"), s.onSurfaceVariant, t.input.fillColor});
    // The selected category, the payment's total and the detail's type badge: a colour over its
    // own 10 % tint.
    const std::pair<const char*, QColor> tinted[] = {
        {"primary", s.primary}, {"secondary", s.secondary}, {"tertiary", s.tertiary}};
    for (const auto& [name, colour] : tinted) {
        // The tint is flattened onto the surface by over, because contrastRatio does not look at
        // alpha. On white, a channel of 0 becomes 0 * 0.1 + 1 * 0.9 = 0.9.
        const QColor tint = QColor::fromRgbF(colour.redF(), colour.greenF(), colour.blueF(), 0.1f);
        pairs.append(ColorPair{QString::fromLatin1(name) + QStringLiteral(" on its tint"), colour, over(tint, s.surface)});
    }
    // The welcome page: white texts over the veil over the lightest picture there can be, and the
    // start button's primary label on white.
    pairs.append(ColorPair{QStringLiteral("white on the veiled picture"), white, over(e.veil, white)});
    // Literal white, not the surface role: the two differ in a dark theme.
    pairs.append(ColorPair{QStringLiteral("primary on white"), s.primary, white});
    return pairs;
}

void AppTheme::setTheme(const ThemeData& theme)
{
    // Remembered even while high contrast is on; what is shown then is derived from it, and
    // switching high contrast off brings this theme back.
    _chosen = theme;
    _retarget();
}

void AppTheme::setHighContrast(bool on)
{
    if (on == _highContrast)
        return;
    _highContrast = on;
    // Listeners of this signal run before _retarget, so theme() still returns the previous colours
    // inside them.
    emit highContrastChanged();
    _retarget();
}

void AppTheme::_retarget()
{
    // Always derived from _chosen, never from the shown theme, so switching back and forth cannot
    // darken the colours twice or pick up a half-blended one.
    const ThemeData theme = _highContrast ? highContrastOf(_chosen) : _chosen;
    // Compared with the target, not with the shown theme: asking again for the theme a blend is
    // heading to lets that blend run on instead of restarting it.
    if (theme == _target)
        return;
    _target = theme;
    if (_transitionDuration <= 0) {
        _show(theme);
        return;
    }
    // A change during a transition blends on from what is shown now.
    _transitionStart = _theme;
    if (!_transition) {
        // Created at the first blended change and reused afterwards; as a child of this object it
        // is deleted with it.
        _transition = new QVariantAnimation(this);
        _transition->setStartValue(0.0);
        _transition->setEndValue(1.0);
        // The lambda reads _transitionStart and _target afresh at each step, so a new target needs
        // no new connection.
        connect(_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            _show(lerp(_transitionStart, _target, value.toReal()));
        });
        // Ends on the exact target. When the last step has already shown it, _show finds no
        // difference and stays silent.
        connect(_transition, &QVariantAnimation::finished, this, [this]() { _show(_target); });
    }
    // start() does nothing on a running animation, so it has to be stopped first for the new blend
    // to begin at 0.
    _transition->stop();
    _transition->setDuration(_transitionDuration);
    _transition->start();
}

void AppTheme::setTransitionDuration(int milliseconds)
{
    if (milliseconds == _transitionDuration)
        return;
    // Read when a blend starts, so one that is already running keeps the duration it began with.
    _transitionDuration = milliseconds;
    emit transitionDurationChanged();
}

void AppTheme::_show(const ThemeData& theme)
{
    // The theme properties share the single themeChanged signal, so each emission makes QML
    // evaluate all bindings on them again. Equal themes are dropped here to avoid that.
    if (theme == _theme)
        return;
    _theme = theme;
    emit themeChanged();
}

namespace {

QColor blend(const QColor& from, const QColor& to, qreal t)
{
    // An invalid colour has no meaningful components to mix, so the blend jumps straight to the
    // target, even when the target is the invalid one.
    if (!from.isValid() || !to.isValid())
        return to;
    // Alpha is mixed like the other channels: a veil going from 0.2 to 0.8 stands at 0.2 + 0.6 *
    // 0.5 = 0.5 halfway.
    auto mix = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

// Every colour property of a gadget blended; the other properties are `to`'s.
template <typename Gadget>
Gadget blendColours(const Gadget& from, const Gadget& to, qreal t)
{
    // Sizes, radii and flags come from the target at once, so the layout changes a single time, at
    // the first step, and only colours move after that.
    Gadget out = to;
    const QMetaObject& meta = Gadget::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        // A colour takes part only if it is a writable Q_PROPERTY of type QColor; a plain member
        // would jump to the target's value. A TextStyle is handled by the recursive call below,
        // which blends the colour inside it.
        if (property.metaType() == QMetaType::fromType<QColor>()) {
            property.writeOnGadget(&out, blend(property.readOnGadget(&from).template value<QColor>(),
                                               property.readOnGadget(&to).template value<QColor>(), t));
        } else if (property.metaType() == QMetaType::fromType<TextStyle>()) {
            property.writeOnGadget(&out, QVariant::fromValue(blendColours(
                                             property.readOnGadget(&from).template value<TextStyle>(),
                                             property.readOnGadget(&to).template value<TextStyle>(), t)));
        }
    }
    return out;
}

}  // namespace

ThemeData AppTheme::lerp(const ThemeData& from, const ThemeData& to, qreal t)
{
    // Returns the target untouched, because mixing in floats could leave a channel slightly off
    // and the result unequal to the target.
    if (t >= 1)
        return to;
    // Parts not blended below, such as card, sheets and the buttons, are the target's from the
    // first step. A colour added to one of them would need its own line here.
    ThemeData out = to;
    out.colorScheme = blendColours(from.colorScheme, to.colorScheme, t);
    out.pageBackground = blend(from.pageBackground, to.pageBackground, t);
    out.textTheme = blendColours(from.textTheme, to.textTheme, t);
    out.appBar = blendColours(from.appBar, to.appBar, t);
    out.input = blendColours(from.input, to.input, t);
    out.chip = blendColours(from.chip, to.chip, t);
    out.extraColors = blendColours(from.extraColors, to.extraColors, t);
    return out;
}

ThemeData AppTheme::_buildLightTheme(const QColor& primary, const QColor& secondary)
{
    ThemeData t;
    // Must come first, since it fills every role; the lines after it put the exact colours over
    // the palette's tones.
    t.colorScheme = schemeFromSeed(primary, false);
    t.colorScheme.primary = primary;
    // Only this role takes the second colour. secondaryContainer and the on roles still come from
    // the palettes seeded with primary.
    t.colorScheme.secondary = secondary;
    t.colorScheme.error = errorRed;
    t.colorScheme.surface = white;
    // Set again because schemeFromSeed copied the palette's tone 40, not the exact primary.
    t.colorScheme.surfaceTint = primary;

    // Separate from colorScheme.background, which keeps its palette tone; textPairs measures page
    // texts against this one.
    t.pageBackground = QColor(0xF5, 0xF5, 0xF5);

    t.textTheme.displayLarge = style(96, 300, textDark);
    t.textTheme.displayMedium = style(60, 400, textDark);
    t.textTheme.displaySmall = style(48, 400, textDark);
    t.textTheme.headlineLarge = style(40, 600, textDark);
    t.textTheme.headlineMedium = style(34, 600, textDark);
    t.textTheme.headlineSmall = style(24, 600, textDark);
    t.textTheme.titleLarge = style(20, 500, textDark);
    t.textTheme.titleMedium = style(16, 500, textDark);
    t.textTheme.titleSmall = style(14, 500, textDark);
    t.textTheme.bodyLarge = style(16, 400, textDark);
    t.textTheme.bodyMedium = style(14, 400, textDark);
    t.textTheme.bodySmall = style(12, 400, textGrey);
    t.textTheme.labelLarge = style(14, 500, textDark);
    t.textTheme.labelMedium = style(12, 500, textDark);
    t.textTheme.labelSmall = style(11, 500, textGrey);

    t.appBar.backgroundColor = primary;
    t.appBar.foregroundColor = white;
    t.appBar.elevation = 0;
    t.appBar.centerTitle = true;

    t.card.elevation = 2;
    t.card.radius = 12;

    // Copied by value into both button styles, so a later change to one of them does not reach the
    // other.
    ButtonStyle filled;
    filled.horizontalPadding = 32;
    filled.verticalPadding = 16;
    filled.radius = 8;
    filled.labelSize = 18;
    filled.labelWeight = 600;
    t.elevatedButton = filled;
    t.outlinedButton = filled;

    t.textButton.horizontalPadding = 16;
    t.textButton.verticalPadding = 12;
    t.textButton.radius = fullyRounded;
    t.textButton.labelSize = 16;
    t.textButton.labelWeight = 500;

    t.input.filled = true;
    t.input.fillColor = white;
    t.input.padding = 16;
    t.input.radius = 8;
    t.input.borderColor = QColor(0xE0, 0xE0, 0xE0);
    t.input.borderWidth = 1;
    // Focus changes both the colour and the width, 1 to 2, so it does not depend on the hue alone.
    t.input.focusedBorderColor = primary;
    t.input.focusedBorderWidth = 2;
    t.input.errorBorderColor = errorRed;
    t.input.errorBorderWidth = 1;
    t.input.labelFloatsOnFocusOrContent = true;
    t.input.labelAlignedAtStart = true;
    t.input.dense = false;

    t.sheets.dialogRadius = 16;
    t.sheets.bottomSheetTopRadius = 20;
    t.sheets.bottomSheetBottomRadius = 0;

    t.chip.backgroundColor = QColor(0xEE, 0xEE, 0xEE);
    t.chip.selectedColor = primary;
    t.chip.horizontalPadding = 12;
    t.chip.verticalPadding = 8;
    t.chip.radius = 8;
    t.chip.labelSize = 14;
    t.extraColors = usualExtraColors();
    return t;
}

}  // namespace zelbo
