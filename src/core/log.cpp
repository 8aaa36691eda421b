#include "core/log.h"
#include "core/last_error.h"
#include "core/log_file.h"

#include "core/errors.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace zelbo::log {
namespace {

std::mutex& logMutex()
{
    static std::mutex mutex;
    return mutex;
}

Sink& captureSink()
{
    static Sink sink;
    return sink;
}

Sink& fileSink()
{
    static Sink sink;
    return sink;
}

std::optional<LastError>& lastErrorSlot()
{
    static std::optional<LastError> slot;
    return slot;
}

constexpr std::string_view kErrorMark = "❌";

// Records `text` as the last error when it is an error line. Called with the lock held.
void noteIfErrorLocked(std::string_view text)
{
    if (!text.starts_with(kErrorMark))
        return;
    std::string_view rest = text.substr(kErrorMark.size());
    rest = rest.substr(std::min(rest.find_first_not_of(' '), rest.size()));
    rest = rest.substr(0, rest.find_first_of(":\r\n"));
    while (!rest.empty() && rest.back() == ' ')
        rest.remove_suffix(1);
    std::string kind(rest);
    if (kind.size() > kErrorKindLimit) {
        std::size_t cut = kErrorKindLimit;
        while (cut > 0 && (static_cast<unsigned char>(kind[cut]) & 0xC0) == 0x80)
            --cut;
        kind.resize(cut);
    }
    lastErrorSlot() = LastError{std::chrono::system_clock::now(), std::move(kind)};
}

// Appends `text` to `out` as one line: its own line breaks folded, cut at kLineLimit, a line end added.
void appendLine(std::string& out, std::string_view text)
{
    const std::size_t start = out.size();
    if (text.size() > kLineLimit)
        out.append(clip(text, kLineLimit));
    else
        out.append(text);
    for (std::size_t i = start; i < out.size(); ++i) {
        if (out[i] == '\n' || out[i] == '\r')
            out[i] = ' ';
    }
    out.push_back('\n');
}

// Writes the prepared lines and hands each to the capture sink. Called with the lock held.
void writeLocked(const std::string& out)
{
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    if (fileSink())
        fileSink()(out);
    if (!captureSink())
        return;
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find('\n', start);
        captureSink()(out.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace

std::string clip(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return std::string(text);
    std::size_t cut = limit;
    // Not inside a UTF-8 sequence: back to the byte that starts a character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut)) + "… (" + std::to_string(text.size()) + " bytes)";
}

std::string clip(const QString& text, std::size_t limit)
{
    const QByteArray utf8 = text.toUtf8();
    return clip(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), limit);
}

void line(std::string_view text)
{
    std::string out;
    out.reserve(std::min(text.size(), kLineLimit + 32) + 1);
    appendLine(out, text);
    std::lock_guard lock(logMutex());
    noteIfErrorLocked(text);
    writeLocked(out);
}

void lines(const std::vector<std::string>& texts)
{
    if (texts.empty())
        return;
    std::size_t size = 0;
    for (const std::string& text : texts)
        size += text.size() + 1;
    std::string out;
    out.reserve(size);
    for (const std::string& text : texts)
        appendLine(out, text);
    std::lock_guard lock(logMutex());
    for (const std::string& text : texts)
        noteIfErrorLocked(text);
    writeLocked(out);
}

std::optional<LastError> lastError()
{
    std::lock_guard lock(logMutex());
    return lastErrorSlot();
}

void line(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    line(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

void setCaptureSink(Sink sink)
{
    std::lock_guard lock(logMutex());
    captureSink() = std::move(sink);
}

void setFileSink(Sink sink)
{
    std::lock_guard lock(logMutex());
    fileSink() = std::move(sink);
}

QString maskedUrl(const QString& url)
{
    QStringList parts = url.split(u',');
    for (QString& part : parts) {
        // Not parsed as a URL: a malformed one must not show its credentials either.
        const qsizetype at = part.lastIndexOf(u'@');
        if (at < 0)
            continue;
        const qsizetype scheme = part.indexOf(QLatin1String("://"));
        const qsizetype start = scheme >= 0 && scheme < at ? scheme + 3 : 0;
        qsizetype leading = start;
        while (leading < at && part[leading].isSpace())
            ++leading;
        part.replace(leading, at - leading, QStringLiteral("***"));
    }
    return parts.join(u',');
}

std::string describe(const std::exception& error)
{
    if (dynamic_cast<const ZelboException*>(&error))
        return "Exception: " + std::string(error.what());
    return error.what();
}

std::string describe(const std::exception_ptr& error)
{
    if (!error)
        return "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return describe(e);
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace zelbo::log
