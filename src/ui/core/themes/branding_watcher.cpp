/*
 * Keeps an AppTheme in step with the shop's branding. The branding arrives through _take and the
 * theme object through setTheme, in either order; each stores its part and calls _applyTheme,
 * which falls back on the default light theme while there is no branding.
 */
#include "ui/core/themes/branding_watcher.h"

#include "data/services/branding/branding_providers.h"

namespace zelbo {

BrandingWatcher::BrandingWatcher(QObject* parent) : EntryWatcher(parent) {}

void BrandingWatcher::setTheme(AppTheme* theme)
{
    if (theme == _theme)
        return;
    _theme = theme;
    emit themeChanged();
    _applyTheme();
}

Subscription BrandingWatcher::subscribe(ProviderContainer& container)
{
    return listenAndTake(container, brandingConfigProvider,
                         [this](const AsyncValue<BrandingConfig>& value) { _take(value); });
}

void BrandingWatcher::_take(const AsyncValue<BrandingConfig>& value)
{
    const BrandingConfig branding = value.hasValue() ? value.value() : BrandingConfig();
    // Presence is compared too, since a delivered branding may equal the default one used for a
    // missing value.
    if (branding == _branding && value.hasValue() == _hasBranding)
        return;
    _branding = branding;
    _hasBranding = value.hasValue();
    _applyTheme();
    emit contentChanged();
}

void BrandingWatcher::_applyTheme()
{
    if (!_theme)
        return;
    _theme->setTheme(_hasBranding ? AppTheme::fromBranding(_branding) : AppTheme::lightTheme());
}

}  // namespace zelbo
