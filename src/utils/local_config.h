#pragma once
// The local flag store: developer switches kept in memory for this process only, never on disk.

#include "core/log.h"

#include <QString>

#include <any>
#include <optional>
#include <typeinfo>

namespace zelbo {

// Stores `value` under `key`, replacing any earlier value.
void setLocalConfigValue(const QString& key, std::any value);

// The value stored under `key`, or nothing when the key was never set.
std::optional<std::any> getConfigValue(const QString& key);

// The value under `key` as a T; nothing when unset, and nothing plus an error line when it is not a T.
template <typename T>
std::optional<T> getConfigValueTyped(const QString& key)
{
    const auto value = getConfigValue(key);
    if (!value)
        return std::nullopt;
    try {
        return std::any_cast<T>(*value);
    } catch (const std::bad_any_cast&) {
        log::line(QStringLiteral("Error trying to get config for key ") + key
                  + QStringLiteral(": stored value is not of the requested type"));
        return std::nullopt;
    }
}

}  // namespace zelbo
