#include "ui/core/themes/branding_watcher.h"

#include "data/services/branding/branding_providers.h"

namespace zelbo {

BrandingWatcher::BrandingWatcher(QObject* parent) : EntryWatcher(parent) {}

void BrandingWatcher::setTheme(AppTheme* theme)
{
    if (theme == _theme)
        return;
    _theme = theme;
    Q_EMIT themeChanged();
    _applyTheme();
}

Subscription BrandingWatcher::subscribe(ProviderContainer& container)
{
    auto subscription = container.listen(brandingConfigProvider, [this]() {
        // The entry may notify from inside its own computation, where it may not be read back.
        QMetaObject::invokeMethod(
            this,
            [this]() {
                if (this->container())
                    _refresh(*this->container());
            },
            Qt::QueuedConnection);
    });
    _refresh(container);
    return subscription;
}

void BrandingWatcher::_refresh(ProviderContainer& container)
{
    const AsyncValue<BrandingConfig> value = container.read(brandingConfigProvider);
    publishPhase(value);
    const BrandingConfig branding = value.hasValue() ? value.value() : BrandingConfig();
    if (branding == _branding && value.hasValue() == _hasBranding)
        return;
    _branding = branding;
    _hasBranding = value.hasValue();
    _applyTheme();
    Q_EMIT brandingChanged();
}

void BrandingWatcher::_applyTheme()
{
    if (!_theme)
        return;
    _theme->setTheme(_hasBranding ? AppTheme::fromBranding(_branding) : AppTheme::lightTheme());
}

}  // namespace zelbo
