#pragma once
// The shop's branding as carried by the store configuration: two colours and two pictures.

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace zelbo {

// A fully opaque sRGB colour packed as 0xFFRRGGBB.
using OpaqueColor = std::uint32_t;

// The colours and object-store pictures a shop brands its kiosks with; immutable.
class BrandingConfig {
public:
    static constexpr OpaqueColor defaultPrimaryColor = 0xFF2196F3;
    static constexpr OpaqueColor defaultSecondaryColor = 0xFFFF9800;

    // The default configuration: both default colours, no pictures.
    BrandingConfig() = default;
    BrandingConfig(OpaqueColor primaryColor, OpaqueColor secondaryColor, std::optional<QString> splashImage,
                   std::optional<QString> logoImage);

    // Reads the four branding keys of a store configuration object. A missing key or null counts as
    // absent; any other non-text value (or a map that is not an object) throws ZelboException.
    static BrandingConfig fromJson(const nlohmann::json& map);

    OpaqueColor primaryColor() const { return _primaryColor; }
    OpaqueColor secondaryColor() const { return _secondaryColor; }
    // Object name of the welcome screen's background picture, if any.
    const std::optional<QString>& splashImage() const { return _splashImage; }
    // Object name of the shop's logo, if any.
    const std::optional<QString>& logoImage() const { return _logoImage; }

    bool operator==(const BrandingConfig&) const = default;

private:
    static std::optional<OpaqueColor> _parseColor(const std::optional<QString>& text);
    static std::optional<QString> _parseImagePath(const std::optional<QString>& text);

    OpaqueColor _primaryColor = defaultPrimaryColor;
    OpaqueColor _secondaryColor = defaultSecondaryColor;
    std::optional<QString> _splashImage;
    std::optional<QString> _logoImage;
};

}  // namespace zelbo
