#pragma once
// Conversions from Qt values to JSON values shared by the JSON forms of the models.

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace zelbo::json {

// A text as a JSON string (UTF-8).
inline nlohmann::ordered_json text(const QString& value)
{
    return value.toStdString();
}

// A text, or null when absent.
inline nlohmann::ordered_json optionalText(const std::optional<QString>& value)
{
    return value ? nlohmann::ordered_json(value->toStdString()) : nlohmann::ordered_json(nullptr);
}

// A date-time as its ISO 8601 text (local without offset, UTC with "Z"); null when invalid.
nlohmann::ordered_json dateTime(const QDateTime& value);

// A date-time converted to UTC, ISO 8601 with "Z"; null when invalid.
nlohmann::ordered_json utcDateTime(const QDateTime& value);

// Compact JSON text (UTF-8, no spaces, non-ASCII kept as is; invalid UTF-8 becomes U+FFFD).
std::string dumpText(const nlohmann::ordered_json& value);

}  // namespace zelbo::json
