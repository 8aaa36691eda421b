#pragma once
// Keeps the kiosk's secrets out of crash reports: known values and "name=value" pairs whose name looks secret.

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>

#include <mutex>
#include <string>
#include <vector>

namespace zelbo {

// Replaces secrets in texts and events with "[Filtered]"; thread-safe.
class SecretScrubber {
public:
    // Remembers a secret value; values shorter than four characters are ignored (they would blank out ordinary text).
    void addSecret(const QString& value);
    void addSecrets(const QStringList& values);

    // The text with every known secret and every secret-looking option or field value filtered.
    std::string scrub(std::string text) const;
    QString scrub(const QString& text) const;
    // Scrubs every string inside a JSON value, in place (stack frames: known values only).
    void scrubJson(nlohmann::json& value, bool knownOnly = false) const;

    static constexpr const char* kFiltered = "[Filtered]";

private:
    std::string scrubKnown(std::string text) const;

    mutable std::mutex _mutex;
    std::vector<std::string> _secrets;
};

}  // namespace zelbo
