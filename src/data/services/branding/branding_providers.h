#pragma once
// Container entry of the shop's branding.

#include "core/provider_container.h"
#include "data/database/database_providers.h"
#include "data/services/branding/branding_source.h"

#include <optional>

namespace zelbo {

// The branding of the stored store configuration; never nothing and never in error: no row, or
// any failure to read it, gives the default configuration, silently. Rebuilt whenever the
// configuration entry is refreshed, so new colours reach the screens at once.
inline const FutureProvider<BrandingConfig> brandingConfigProvider{
    "brandingConfigProvider", [](Ref ref) -> QCoro::Task<BrandingConfig> {
        std::optional<QString> storeConfiguration;
        try {
            auto configTask = ref.watchFuture(zelboConfigProvider);
            const std::optional<db::ZelboConfigData> config = co_await configTask;
            if (config)
                storeConfiguration = config->storeConfiguration;
        } catch (...) {
            // An unreadable configuration row gives the default look, like unreadable branding.
        }
        co_return brandingFromStoreConfiguration(storeConfiguration);
    }};

}  // namespace zelbo
