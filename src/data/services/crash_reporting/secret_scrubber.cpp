#include "data/services/crash_reporting/secret_scrubber.h"

#include <QUrl>

#include <algorithm>
#include <string_view>

namespace zelbo {
namespace {

// Secret-looking fields: "--api-key=v", "minio_secret_key: v", "\"apiKey\":\"v\"", "X-API-Key: v",
// "password=v", "Authorization: Bearer v". A name is a run of letters, digits, '_', '-' and '.' that
// holds one of the secret words (or ends in "authorization"); then an optional quote, ':' or '=' with
// spaces around, an optional quote ("Bearer " or "Basic " too after "authorization"); the value runs
// to the next space, quote, ',', ';', '&', '}' or ']'. The scan is a single pass over the text (no
// regular expression, whose backtracking grows with the input: log lines carry outside text).
constexpr const char* kSecretWords[] = {"key", "secret", "token", "password", "passwd", "credential"};
constexpr std::string_view kAuthorization = "authorization";

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
           || c == '.';
}
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isQuote(char c) { return c == '"' || c == '\''; }
// What may continue a value; its first character may not be '[' either.
bool isValueChar(char c)
{
    return !isSpace(c) && !isQuote(c) && c != ',' && c != ';' && c != '&' && c != '}' && c != ']';
}
bool isValueStart(char c) { return isValueChar(c) && c != '['; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view word)
{
    if (at + word.size() > text.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(text[at + i]) != word[i])
            return false;
    return true;
}

bool holdsSecretWord(std::string_view name)
{
    for (std::size_t at = 0; at < name.size(); ++at)
        for (const char* word : kSecretWords)
            if (startsWithNoCase(name, at, word))
                return true;
    return false;
}

// After a name ending at `at`: where its value starts, or npos when no "[\"']? : [\"']? value" follows.
std::size_t valueStart(std::string_view text, std::size_t at, bool afterAuthorization)
{
    const std::size_t n = text.size();
    if (at < n && isQuote(text[at]))
        ++at;
    while (at < n && isSpace(text[at]))
        ++at;
    if (at >= n || (text[at] != ':' && text[at] != '='))
        return std::string_view::npos;
    ++at;
    while (at < n && isSpace(text[at]))
        ++at;
    // An opening quote belongs to the prefix when a value follows it; the quote itself is never a value.
    if (at < n && isQuote(text[at]))
        ++at;
    if (afterAuthorization) {
        for (std::string_view scheme : {std::string_view("bearer"), std::string_view("basic")}) {
            if (!startsWithNoCase(text, at, scheme))
                continue;
            std::size_t after = at + scheme.size();
            if (after < n && isSpace(text[after])) {
                while (after < n && isSpace(text[after]))
                    ++after;
                if (after < n && isValueStart(text[after]))
                    return after;
            }
        }
    }
    return at < n && isValueStart(text[at]) ? at : std::string_view::npos;
}

std::string scrubFields(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    std::size_t copied = 0;
    std::size_t at = 0;
    while (at < n) {
        if (!isNameChar(text[at])) {
            ++at;
            continue;
        }
        const std::size_t nameStart = at;
        while (at < n && isNameChar(text[at]))
            ++at;
        const std::string_view name = text.substr(nameStart, at - nameStart);
        std::size_t value = std::string_view::npos;
        if (holdsSecretWord(name))
            value = valueStart(text, at, false);
        if (value == std::string_view::npos && name.size() >= kAuthorization.size()
            && startsWithNoCase(name, name.size() - kAuthorization.size(), kAuthorization))
            value = valueStart(text, at, true);
        if (value == std::string_view::npos)
            continue;
        std::size_t valueEnd = value + 1;
        while (valueEnd < n && isValueChar(text[valueEnd]))
            ++valueEnd;
        out.append(text.substr(copied, value - copied));
        out.append(SecretScrubber::kFiltered);
        copied = valueEnd;
        at = valueEnd;
    }
    out.append(text.substr(copied));
    return out;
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
    return scrubFields(scrubKnown(std::move(text)));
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
