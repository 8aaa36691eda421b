// libFuzzer target: the store configuration JSON text the back office sends, read for the branding
// and for the store's name. Unreadable branding gives the default look; colours are always opaque.
#include "core/errors.h"
#include "data/services/branding/branding_source.h"
#include "domain/models/branding_config.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zelbo;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const BrandingConfig branding = brandingFromStoreConfiguration(text);
    if (branding.primaryColor() >> 24 != 0xFF || branding.secondaryColor() >> 24 != 0xFF)
        __builtin_trap();

    // The same reading without the catch-all of brandingFromStoreConfiguration: only the system's own
    // refusal may come out, and the two must agree.
    BrandingConfig direct;
    const nlohmann::json map = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (!map.is_discarded()) {
        try {
            direct = BrandingConfig::fromJson(map);
        } catch (const ZelboException&) {
        }
    }
    if (!(direct == branding))
        __builtin_trap();

    (void)storeNameFromConfiguration(text);
    return 0;
}
