#include "data/services/branding/branding_source.h"

#include <nlohmann/json.hpp>

#include <exception>

namespace zelbo {

BrandingConfig brandingFromStoreConfiguration(const std::optional<QString>& storeConfiguration)
{
    if (!storeConfiguration)
        return BrandingConfig();
    const nlohmann::json map = nlohmann::json::parse(storeConfiguration->toStdString(), nullptr, false);
    if (map.is_discarded() || !map.is_object())
        return BrandingConfig();
    try {
        return BrandingConfig::fromJson(map);
    } catch (const std::exception&) {
        // Unreadable branding is not worth a message: the shop simply gets the default look.
        return BrandingConfig();
    }
}

}  // namespace zelbo
