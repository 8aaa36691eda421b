/*
 * Turns the stored store configuration text into the branding and the store's name, each function
 * parsing the text for itself. Bad input gives a default BrandingConfig or nothing instead of an
 * exception.
 */
#include "data/services/branding/branding_source.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <nlohmann/json.hpp>

#include <exception>

namespace zelbo {

BrandingConfig brandingFromStoreConfiguration(const std::optional<QString>& storeConfiguration)
{
    if (!storeConfiguration)
        return BrandingConfig();
    // With exceptions off, text that is not JSON, empty text included, comes back as a discarded
    // value.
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

std::optional<QString> storeNameFromConfiguration(const QString& storeConfiguration)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(storeConfiguration.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    // A missing member reads as Undefined, which is not a string, so it gives nothing, as null or
    // a number does.
    const QJsonValue name = document.object().value(QStringLiteral("storeName"));
    if (!name.isString())
        return std::nullopt;
    return name.toString();
}

}  // namespace zelbo
