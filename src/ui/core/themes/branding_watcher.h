#pragma once
// The QML side of the shop's branding: watches brandingConfigProvider and keeps a theme in step.

#include "core/provider_scope.h"
#include "domain/models/branding_config.h"
#include "ui/core/themes/app_theme.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zelbo {

// Exposes the current branding to a page and, when given a `theme`, applies it there: the light
// theme of the default colours while the branding is being read or could not be, the branded theme
// once it is there. `BrandingWatcher { theme: AppTheme }` recolours the application live.
class BrandingWatcher : public EntryWatcher {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zelbo::AppTheme* theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(bool hasBranding READ hasBranding NOTIFY contentChanged)
    Q_PROPERTY(QColor primaryColor READ primaryColor NOTIFY contentChanged)
    Q_PROPERTY(QColor secondaryColor READ secondaryColor NOTIFY contentChanged)
    Q_PROPERTY(QString splashImage READ splashImage NOTIFY contentChanged)
    Q_PROPERTY(QString logoImage READ logoImage NOTIFY contentChanged)

public:
    explicit BrandingWatcher(QObject* parent = nullptr);

    AppTheme* theme() const { return _theme; }
    void setTheme(AppTheme* theme);

    // True once a branding value is there (never while it is being read).
    bool hasBranding() const { return _hasBranding; }
    QColor primaryColor() const { return QColor::fromRgb(_branding.primaryColor()); }
    QColor secondaryColor() const { return QColor::fromRgb(_branding.secondaryColor()); }
    // Object names of the pictures; empty when the branding has none (or is not there yet).
    QString splashImage() const { return _branding.splashImage().value_or(QString()); }
    QString logoImage() const { return _branding.logoImage().value_or(QString()); }

signals:
    void themeChanged();
    // The branding read from the entry changed (or went).
    void contentChanged();

protected:
    Subscription subscribe(ProviderContainer& container) override;

private:
    void _take(const AsyncValue<BrandingConfig>& value);
    void _applyTheme();

    QPointer<AppTheme> _theme;
    BrandingConfig _branding;
    bool _hasBranding = false;
};

}  // namespace zelbo
