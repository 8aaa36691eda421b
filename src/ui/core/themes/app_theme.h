#pragma once
// The application's visual theme, built from the shop's branding and readable by every screen.

#include "domain/models/branding_config.h"
#include "ui/core/themes/theme_data.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

#include <QtQml/qqmlregistration.h>

class QVariantAnimation;

namespace zelbo {

// The theme the screens bind to (one per QML engine). It starts as the light theme of the default
// colours; setTheme(fromBranding(...)) swaps in the branded theme, and every binding follows.
// In QML: `color: AppTheme.colorScheme.primary`, `font: AppTheme.textTheme.bodyLarge.font`,
// `radius: AppTheme.card.radius`. From C++: engine.singletonInstance<AppTheme*>(qmlTypeId("Zelbo", 1, 0,
// "AppTheme")).
class AppTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(zelbo::ColorScheme colorScheme READ colorScheme NOTIFY themeChanged)
    Q_PROPERTY(QColor pageBackground READ pageBackground NOTIFY themeChanged)
    Q_PROPERTY(zelbo::TextTheme textTheme READ textTheme NOTIFY themeChanged)
    Q_PROPERTY(zelbo::AppBarStyle appBar READ appBar NOTIFY themeChanged)
    Q_PROPERTY(zelbo::CardStyle card READ card NOTIFY themeChanged)
    Q_PROPERTY(zelbo::ButtonStyle elevatedButton READ elevatedButton NOTIFY themeChanged)
    Q_PROPERTY(zelbo::ButtonStyle outlinedButton READ outlinedButton NOTIFY themeChanged)
    Q_PROPERTY(zelbo::ButtonStyle textButton READ textButton NOTIFY themeChanged)
    Q_PROPERTY(zelbo::InputStyle input READ input NOTIFY themeChanged)
    Q_PROPERTY(zelbo::ChipStyle chip READ chip NOTIFY themeChanged)
    Q_PROPERTY(zelbo::SheetStyle sheets READ sheets NOTIFY themeChanged)
    Q_PROPERTY(zelbo::ExtraColors extraColors READ extraColors NOTIFY themeChanged)
    // The high-contrast colours of the chosen theme are shown in its place while set.
    Q_PROPERTY(bool highContrast READ highContrast WRITE setHighContrast NOTIFY highContrastChanged)
    // How long a change of theme takes to blend its colours in (ms); 0 changes at once.
    Q_PROPERTY(int transitionDuration READ transitionDuration WRITE setTransitionDuration NOTIFY
                   transitionDurationChanged)

public:
    explicit AppTheme(QObject* parent = nullptr);

    // The light theme of the branding's two colours.
    static ThemeData fromBranding(const BrandingConfig& config);
    // The light theme of the default colours.
    static ThemeData lightTheme();
    // The dark theme: Material 3 defaults around the default colours; it ignores branding.
    static ThemeData darkTheme();

    // The theme's sizes with colours for low vision: black text on white, the branding's hues
    // darkened until every text reaches a contrast ratio of 7:1 with what it is drawn on (the
    // branding's own shades give way where they are lighter).
    static ThemeData highContrastOf(const ThemeData& theme);

    // One text colour and what the screens draw it on.
    struct ColorPair {
        QString name;
        QColor foreground;
        QColor background;
    };
    // Every text/background pair the customer pages draw from the theme.
    static QList<ColorPair> textPairs(const ThemeData& theme);
    // The contrast ratio of two opaque colours, 1 to 21 (relative luminance, sRGB).
    static qreal contrastRatio(const QColor& a, const QColor& b);
    // `top` drawn with its alpha over the opaque `bottom`.
    static QColor over(const QColor& top, const QColor& bottom);

    // The theme shown now (between two themes while a transition runs).
    const ThemeData& theme() const { return _theme; }
    // The theme a running transition ends on; the shown one otherwise.
    const ThemeData& targetTheme() const { return _target; }
    // The theme last given to setTheme (the branded one), whatever is shown.
    const ThemeData& chosenTheme() const { return _chosen; }
    // Replaces the whole theme, blending the colours over transitionDuration; emits themeChanged
    // only when something differs.
    void setTheme(const ThemeData& theme);
    int transitionDuration() const { return _transitionDuration; }
    void setTransitionDuration(int milliseconds);
    bool highContrast() const { return _highContrast; }
    void setHighContrast(bool on);
    // The theme `t` of the way from `from` to `to` (0..1): colours blended, everything else `to`'s.
    static ThemeData lerp(const ThemeData& from, const ThemeData& to, qreal t);

    ColorScheme colorScheme() const { return _theme.colorScheme; }
    QColor pageBackground() const { return _theme.pageBackground; }
    TextTheme textTheme() const { return _theme.textTheme; }
    AppBarStyle appBar() const { return _theme.appBar; }
    CardStyle card() const { return _theme.card; }
    ButtonStyle elevatedButton() const { return _theme.elevatedButton; }
    ButtonStyle outlinedButton() const { return _theme.outlinedButton; }
    ButtonStyle textButton() const { return _theme.textButton; }
    InputStyle input() const { return _theme.input; }
    ChipStyle chip() const { return _theme.chip; }
    SheetStyle sheets() const { return _theme.sheets; }
    ExtraColors extraColors() const { return _theme.extraColors; }

signals:
    void themeChanged();
    void transitionDurationChanged();
    void highContrastChanged();

private:
    void _retarget();
    void _show(const ThemeData& theme);

    static ThemeData _buildLightTheme(const QColor& primary, const QColor& secondary);

    ThemeData _theme;
    ThemeData _target;
    ThemeData _chosen;
    bool _highContrast = false;
    ThemeData _transitionStart;
    int _transitionDuration = 0;
    QVariantAnimation* _transition = nullptr;
};

}  // namespace zelbo
