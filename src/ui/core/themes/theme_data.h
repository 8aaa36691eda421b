#pragma once
// The values of a visual theme, as plain values that QML can read (sizes in logical units).

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zelbo {

// Size, weight (100..900) and colour of one kind of text.
struct TextStyle {
    Q_GADGET
    QML_VALUE_TYPE(textStyle)
    Q_PROPERTY(qreal size MEMBER size)
    Q_PROPERTY(int weight MEMBER weight)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(QFont font READ font)

public:
    qreal size = 14;
    int weight = 400;
    QColor color;

    // A font of this size (in pixels) and weight, for `font:` bindings.
    QFont font() const;
    bool operator==(const TextStyle&) const = default;
};

// The fifteen text styles of the theme, from the largest display text to the smallest label.
struct TextTheme {
    Q_GADGET
    QML_VALUE_TYPE(textTheme)
    Q_PROPERTY(zelbo::TextStyle displayLarge MEMBER displayLarge)
    Q_PROPERTY(zelbo::TextStyle displayMedium MEMBER displayMedium)
    Q_PROPERTY(zelbo::TextStyle displaySmall MEMBER displaySmall)
    Q_PROPERTY(zelbo::TextStyle headlineLarge MEMBER headlineLarge)
    Q_PROPERTY(zelbo::TextStyle headlineMedium MEMBER headlineMedium)
    Q_PROPERTY(zelbo::TextStyle headlineSmall MEMBER headlineSmall)
    Q_PROPERTY(zelbo::TextStyle titleLarge MEMBER titleLarge)
    Q_PROPERTY(zelbo::TextStyle titleMedium MEMBER titleMedium)
    Q_PROPERTY(zelbo::TextStyle titleSmall MEMBER titleSmall)
    Q_PROPERTY(zelbo::TextStyle bodyLarge MEMBER bodyLarge)
    Q_PROPERTY(zelbo::TextStyle bodyMedium MEMBER bodyMedium)
    Q_PROPERTY(zelbo::TextStyle bodySmall MEMBER bodySmall)
    Q_PROPERTY(zelbo::TextStyle labelLarge MEMBER labelLarge)
    Q_PROPERTY(zelbo::TextStyle labelMedium MEMBER labelMedium)
    Q_PROPERTY(zelbo::TextStyle labelSmall MEMBER labelSmall)

public:
    TextStyle displayLarge;
    TextStyle displayMedium;
    TextStyle displaySmall;
    TextStyle headlineLarge;
    TextStyle headlineMedium;
    TextStyle headlineSmall;
    TextStyle titleLarge;
    TextStyle titleMedium;
    TextStyle titleSmall;
    TextStyle bodyLarge;
    TextStyle bodyMedium;
    TextStyle bodySmall;
    TextStyle labelLarge;
    TextStyle labelMedium;
    TextStyle labelSmall;

    bool operator==(const TextTheme&) const = default;
};

// The colour roles of the theme (Material 3 names): each colour and the colour to draw on top of it.
struct ColorScheme {
    Q_GADGET
    QML_VALUE_TYPE(colorScheme)
    Q_PROPERTY(bool dark MEMBER dark)
    Q_PROPERTY(QColor primary MEMBER primary)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary)
    Q_PROPERTY(QColor primaryContainer MEMBER primaryContainer)
    Q_PROPERTY(QColor onPrimaryContainer MEMBER onPrimaryContainer)
    Q_PROPERTY(QColor secondary MEMBER secondary)
    Q_PROPERTY(QColor onSecondary MEMBER onSecondary)
    Q_PROPERTY(QColor secondaryContainer MEMBER secondaryContainer)
    Q_PROPERTY(QColor onSecondaryContainer MEMBER onSecondaryContainer)
    Q_PROPERTY(QColor tertiary MEMBER tertiary)
    Q_PROPERTY(QColor onTertiary MEMBER onTertiary)
    Q_PROPERTY(QColor tertiaryContainer MEMBER tertiaryContainer)
    Q_PROPERTY(QColor onTertiaryContainer MEMBER onTertiaryContainer)
    Q_PROPERTY(QColor error MEMBER error)
    Q_PROPERTY(QColor onError MEMBER onError)
    Q_PROPERTY(QColor errorContainer MEMBER errorContainer)
    Q_PROPERTY(QColor onErrorContainer MEMBER onErrorContainer)
    Q_PROPERTY(QColor background MEMBER background)
    Q_PROPERTY(QColor onBackground MEMBER onBackground)
    Q_PROPERTY(QColor surface MEMBER surface)
    Q_PROPERTY(QColor onSurface MEMBER onSurface)
    Q_PROPERTY(QColor surfaceVariant MEMBER surfaceVariant)
    Q_PROPERTY(QColor onSurfaceVariant MEMBER onSurfaceVariant)
    Q_PROPERTY(QColor outline MEMBER outline)
    Q_PROPERTY(QColor outlineVariant MEMBER outlineVariant)
    Q_PROPERTY(QColor shadow MEMBER shadow)
    Q_PROPERTY(QColor scrim MEMBER scrim)
    Q_PROPERTY(QColor inverseSurface MEMBER inverseSurface)
    Q_PROPERTY(QColor onInverseSurface MEMBER onInverseSurface)
    Q_PROPERTY(QColor inversePrimary MEMBER inversePrimary)
    Q_PROPERTY(QColor surfaceTint MEMBER surfaceTint)

public:
    bool dark = false;
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor onTertiary;
    QColor tertiaryContainer;
    QColor onTertiaryContainer;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor background;
    QColor onBackground;
    QColor surface;
    QColor onSurface;
    QColor surfaceVariant;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;
    QColor shadow;
    QColor scrim;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor inversePrimary;
    QColor surfaceTint;

    bool operator==(const ColorScheme&) const = default;
};

// Top bars.
struct AppBarStyle {
    Q_GADGET
    QML_VALUE_TYPE(appBarStyle)
    Q_PROPERTY(QColor backgroundColor MEMBER backgroundColor)
    Q_PROPERTY(QColor foregroundColor MEMBER foregroundColor)
    Q_PROPERTY(qreal elevation MEMBER elevation)
    Q_PROPERTY(bool centerTitle MEMBER centerTitle)

public:
    QColor backgroundColor;
    QColor foregroundColor;
    qreal elevation = 0;
    bool centerTitle = false;

    bool operator==(const AppBarStyle&) const = default;
};

// Cards.
struct CardStyle {
    Q_GADGET
    QML_VALUE_TYPE(cardStyle)
    Q_PROPERTY(qreal elevation MEMBER elevation)
    Q_PROPERTY(qreal radius MEMBER radius)

public:
    qreal elevation = 1;
    qreal radius = 12;

    bool operator==(const CardStyle&) const = default;
};

// One kind of button: inner spacing, corners and label.
struct ButtonStyle {
    Q_GADGET
    QML_VALUE_TYPE(buttonStyle)
    Q_PROPERTY(qreal horizontalPadding MEMBER horizontalPadding)
    Q_PROPERTY(qreal verticalPadding MEMBER verticalPadding)
    Q_PROPERTY(qreal radius MEMBER radius)
    Q_PROPERTY(qreal labelSize MEMBER labelSize)
    Q_PROPERTY(int labelWeight MEMBER labelWeight)

public:
    qreal horizontalPadding = 24;
    qreal verticalPadding = 10;
    qreal radius = 20;
    qreal labelSize = 14;
    int labelWeight = 500;

    bool operator==(const ButtonStyle&) const = default;
};

// Text fields: fill, inner spacing, the three borders and the floating label.
struct InputStyle {
    Q_GADGET
    QML_VALUE_TYPE(inputStyle)
    Q_PROPERTY(bool filled MEMBER filled)
    Q_PROPERTY(QColor fillColor MEMBER fillColor)
    Q_PROPERTY(qreal padding MEMBER padding)
    Q_PROPERTY(qreal radius MEMBER radius)
    Q_PROPERTY(QColor borderColor MEMBER borderColor)
    Q_PROPERTY(qreal borderWidth MEMBER borderWidth)
    Q_PROPERTY(QColor focusedBorderColor MEMBER focusedBorderColor)
    Q_PROPERTY(qreal focusedBorderWidth MEMBER focusedBorderWidth)
    Q_PROPERTY(QColor errorBorderColor MEMBER errorBorderColor)
    Q_PROPERTY(qreal errorBorderWidth MEMBER errorBorderWidth)
    Q_PROPERTY(bool labelFloatsOnFocusOrContent MEMBER labelFloatsOnFocusOrContent)
    Q_PROPERTY(bool labelAlignedAtStart MEMBER labelAlignedAtStart)
    Q_PROPERTY(bool dense MEMBER dense)

public:
    bool filled = false;
    QColor fillColor;
    qreal padding = 16;
    qreal radius = 4;
    QColor borderColor;
    qreal borderWidth = 1;
    QColor focusedBorderColor;
    qreal focusedBorderWidth = 2;
    QColor errorBorderColor;
    qreal errorBorderWidth = 1;
    bool labelFloatsOnFocusOrContent = true;
    bool labelAlignedAtStart = true;
    bool dense = false;

    bool operator==(const InputStyle&) const = default;
};

// Chips: colours, inner spacing, corners and label size.
struct ChipStyle {
    Q_GADGET
    QML_VALUE_TYPE(chipStyle)
    Q_PROPERTY(QColor backgroundColor MEMBER backgroundColor)
    Q_PROPERTY(QColor selectedColor MEMBER selectedColor)
    Q_PROPERTY(qreal horizontalPadding MEMBER horizontalPadding)
    Q_PROPERTY(qreal verticalPadding MEMBER verticalPadding)
    Q_PROPERTY(qreal radius MEMBER radius)
    Q_PROPERTY(qreal labelSize MEMBER labelSize)

public:
    QColor backgroundColor;
    QColor selectedColor;
    qreal horizontalPadding = 8;
    qreal verticalPadding = 6;
    qreal radius = 8;
    qreal labelSize = 14;

    bool operator==(const ChipStyle&) const = default;
};

// Corner radii of dialogs and bottom sheets (a sheet rounds its top corners only).
struct SheetStyle {
    Q_GADGET
    QML_VALUE_TYPE(sheetStyle)
    Q_PROPERTY(qreal dialogRadius MEMBER dialogRadius)
    Q_PROPERTY(qreal bottomSheetTopRadius MEMBER bottomSheetTopRadius)
    Q_PROPERTY(qreal bottomSheetBottomRadius MEMBER bottomSheetBottomRadius)

public:
    qreal dialogRadius = 28;
    qreal bottomSheetTopRadius = 28;
    qreal bottomSheetBottomRadius = 0;

    bool operator==(const SheetStyle&) const = default;
};

// The colours the customer pages use besides the scheme's roles: muted texts, success and failure,
// the red count badge, and the veil over the welcome picture. Fixed shades in the usual themes; dark
// enough to read in the high-contrast one.
struct ExtraColors {
    Q_GADGET
    QML_VALUE_TYPE(extraColors)
    // Secondary texts (a count, a note under a title).
    Q_PROPERTY(QColor mutedText MEMBER mutedText)
    // Texts between the main and the muted ones (observations, prices of options).
    Q_PROPERTY(QColor softText MEMBER softText)
    // An approved payment; a refused one.
    Q_PROPERTY(QColor success MEMBER success)
    Q_PROPERTY(QColor failure MEMBER failure)
    // The count badge and its number.
    Q_PROPERTY(QColor badge MEMBER badge)
    Q_PROPERTY(QColor onBadge MEMBER onBadge)
    // Drawn over the welcome picture, under its white texts.
    Q_PROPERTY(QColor veil MEMBER veil)

public:
    QColor mutedText;
    QColor softText;
    QColor success;
    QColor failure;
    QColor badge;
    QColor onBadge;
    QColor veil;

    bool operator==(const ExtraColors&) const = default;
};

// A whole theme: colour scheme, page background, text styles and the component settings.
struct ThemeData {
    ColorScheme colorScheme;
    QColor pageBackground;
    TextTheme textTheme;
    AppBarStyle appBar;
    CardStyle card;
    ButtonStyle elevatedButton;
    ButtonStyle outlinedButton;
    ButtonStyle textButton;
    InputStyle input;
    ChipStyle chip;
    SheetStyle sheets;
    ExtraColors extraColors;

    bool operator==(const ThemeData&) const = default;
};

}  // namespace zelbo
