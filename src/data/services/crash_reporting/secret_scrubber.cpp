#include "data/services/crash_reporting/secret_scrubber.h"

#include <QUrl>

#include <algorithm>
#include <regex>

namespace zelbo {
namespace {

// "--api-key=v", "minio_secret_key: v", "\"apiKey\":\"v\"", "X-API-Key: v", "password=v", "Authorization: Bearer v".
const std::regex& secretFieldPattern()
{
    static const std::regex pattern(
        R"(((?:authorization)["']?\s*[:=]\s*["']?(?:bearer\s+|basic\s+)?|[-\w.]*(?:key|secret|token|password|passwd|credential)[-\w.]*["']?\s*[:=]\s*["']?))"
        R"(([^\s"',;&}\[\]][^\s"',;&}\]]*))",
        std::regex::icase | std::regex::ECMAScript | std::regex::optimize);
    return pattern;
}

void replaceAll(std::string& text, const std::string& needle, const std::string& replacement)
{
    if (needle.empty())
        return;
    for (size_t pos = text.find(needle); pos != std::string::npos;
         pos = text.find(needle, pos + replacement.size()))
        text.replace(pos, needle.size(), replacement);
}

}  // namespace

void SecretScrubber::addSecret(const QString& value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.size() < 4)
        return;
    std::lock_guard lock(_mutex);
    for (const QByteArray& form : {trimmed.toUtf8(), QUrl::toPercentEncoding(trimmed)}) {
        std::string s = form.toStdString();
        if (std::find(_secrets.begin(), _secrets.end(), s) == _secrets.end())
            _secrets.push_back(std::move(s));
    }
    // Longest first, so that a secret containing another is filtered whole.
    std::sort(_secrets.begin(), _secrets.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

void SecretScrubber::addSecrets(const QStringList& values)
{
    for (const QString& v : values)
        addSecret(v);
}

std::string SecretScrubber::scrubKnown(std::string text) const
{
    std::lock_guard lock(_mutex);
    for (const std::string& secret : _secrets)
        replaceAll(text, secret, kFiltered);
    return text;
}

std::string SecretScrubber::scrub(std::string text) const
{
    return std::regex_replace(scrubKnown(std::move(text)), secretFieldPattern(),
                              std::string("$1") + kFiltered);
}

QString SecretScrubber::scrub(const QString& text) const
{
    return QString::fromStdString(scrub(text.toStdString()));
}

void SecretScrubber::scrubJson(nlohmann::json& value, bool knownOnly) const
{
    if (value.is_string()) {
        value = knownOnly ? scrubKnown(value.get<std::string>()) : scrub(value.get<std::string>());
    } else if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it)
            // Symbol names such as "ApiKey::operator=" look like fields: frames get only the known values.
            scrubJson(it.value(), knownOnly || it.key() == "frames" || it.key() == "debug_meta");
    } else if (value.is_array()) {
        for (auto& child : value)
            scrubJson(child, knownOnly);
    }
}

}  // namespace zelbo
