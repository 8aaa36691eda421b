#include "domain/models/branding_config.h"

#include "core/errors.h"

#include <QStringList>
#include <nlohmann/json.hpp>

#include <cctype>
#include <utility>

namespace zelbo {
namespace {

// The text under the key; nothing for a missing key or null; throws for any other kind of value.
std::optional<QString> optionalText(const nlohmann::json& map, const char* key)
{
    const auto found = map.find(key);
    if (found == map.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw ZelboException(std::string("Store configuration key ") + key + " is not a text");
    return QString::fromStdString(found->get<std::string>());
}

}  // namespace

BrandingConfig::BrandingConfig(OpaqueColor primaryColor, OpaqueColor secondaryColor,
                               std::optional<QString> splashImage, std::optional<QString> logoImage)
    : _primaryColor(primaryColor), _secondaryColor(secondaryColor), _splashImage(std::move(splashImage)),
      _logoImage(std::move(logoImage))
{
}

BrandingConfig BrandingConfig::fromJson(const nlohmann::json& map)
{
    if (!map.is_object())
        throw ZelboException("Store configuration is not a JSON object");
    const auto primary = optionalText(map, "branding_primary_color");
    const auto secondary = optionalText(map, "branding_secondary_color");
    const auto splash = optionalText(map, "branding_splash_image");
    const auto logo = optionalText(map, "branding_logo_image");
    return BrandingConfig(_parseColor(primary).value_or(defaultPrimaryColor),
                          _parseColor(secondary).value_or(defaultSecondaryColor), _parseImagePath(splash),
                          _parseImagePath(logo));
}

std::optional<OpaqueColor> BrandingConfig::_parseColor(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    QString hex = *text;
    const qsizetype hash = hex.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        hex.remove(hash, 1);
    // Exactly RRGGBB: no alpha, no short form, and nothing but hexadecimal digits (no sign, no blanks).
    if (hex.size() != 6)
        return std::nullopt;
    for (QChar c : hex) {
        if (c.unicode() > 0x7F || !std::isxdigit(static_cast<unsigned char>(c.unicode())))
            return std::nullopt;
    }
    return 0xFF000000u | hex.toUInt(nullptr, 16);
}

std::optional<QString> BrandingConfig::_parseImagePath(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    if (!text->startsWith(QLatin1String("s3")))
        return *text;
    // "s3://bucket/key" keeps "/bucket/key": every ":/" goes and the scheme before the first one too.
    QStringList pieces = text->split(QLatin1String(":/"));
    pieces.removeFirst();
    return pieces.join(QString());
}

}  // namespace zelbo
