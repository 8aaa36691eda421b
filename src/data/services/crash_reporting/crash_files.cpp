/*
 * Turns the crash files that earlier runs left in a folder into events for the crash-report
 * server. collectCrashEvents takes each finished report, reads the context file beside it, deletes
 * both, then has parseCrashReport make a CrashRecord of the text and crashEvent merge that record
 * with the context. crashContext builds the JSON that crashEvent reads back, so the two must agree
 * on its keys. The names made by crashFilePathsFor must likewise keep matching the patterns and
 * suffixes the collector uses.
 */
#include "data/services/crash_reporting/crash_files.h"

#include "core/log.h"
#include "data/services/crash_reporting/sentry_event.h"
#include "data/services/crash_reporting/stack_symbolizer.h"
#include "platform/platform.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstring>
#include <sstream>

namespace zelbo {
namespace {

struct SignalInfo {
    int number;
    const char* name;
    const char* text;
};

// Signal numbers differ between platforms, so the table is keyed by the macros, and SIGBUS is left
// out where it is not defined.
constexpr SignalInfo kSignalInfo[] = {
    {SIGSEGV, "SIGSEGV", "Segmentation fault"}, {SIGABRT, "SIGABRT", "Aborted"},
#ifdef SIGBUS
    {SIGBUS, "SIGBUS", "Bus error"},
#endif
    {SIGFPE, "SIGFPE", "Floating-point exception"}, {SIGILL, "SIGILL", "Illegal instruction"},
};

// std::from_chars does not accept a "0x" prefix, so it is cut off first: "0x1f" and "1f" both give
// 31. Text without leading hex digits, or a number over 64 bits, gives 0.
std::uint64_t parseHex(std::string_view text)
{
    if (text.substr(0, 2) == "0x")
        text.remove_prefix(2);
    std::uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return value;
}

std::string hex(std::uint64_t value)
{
    std::ostringstream out;
    out << "0x" << std::hex << value;
    return out.str();
}

}  // namespace

CrashFilePaths crashFilePathsFor(const QString& directory, qint64 pid)
{
    const QDir dir(directory);
    return {dir.filePath(QStringLiteral("crash-%1.report").arg(pid)),
            dir.filePath(QStringLiteral("crash-%1.context").arg(pid))};
}

// Reads "key value" lines and skips unknown keys, so a report cut short still yields what was
// written before the cut. Only a readable signal number is required.
std::optional<CrashRecord> parseCrashReport(const std::string& text)
{
    CrashRecord record;
    bool sawSignal = false;
    size_t pos = 0;
    while (pos < text.size()) {
        // A last line without a newline runs to the end of the text, and `pos` then ends the loop.
        const size_t eol = text.find('\n', pos);
        const std::string_view line(text.data() + pos, (eol == std::string::npos ? text.size() : eol) - pos);
        pos = eol == std::string::npos ? text.size() : eol + 1;
        const size_t space = line.find(' ');
        const std::string_view key = line.substr(0, space);
        const std::string_view value = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        if (key == "maps") {
            // `pos` is already past the "maps" line, so everything after it is kept verbatim; a
            // key written below it would never be parsed.
            record.maps = text.substr(pos);
            break;
        } else if (key == "signal") {
            sawSignal = std::from_chars(value.data(), value.data() + value.size(), record.signal).ec == std::errc();
        } else if (key == "fault") {
            record.faultAddress = parseHex(value);
        } else if (key == "pc") {
            record.programCounter = parseHex(value);
        } else if (key == "time") {
            long long seconds = 0;
            int millis = 0;
            // The second number counts milliseconds and is split off by one character: "1700000000
            // 250" becomes 1700000000.25. Without it the time is whole seconds.
            const auto r = std::from_chars(value.data(), value.data() + value.size(), seconds);
            if (r.ptr < value.data() + value.size())
                std::from_chars(r.ptr + 1, value.data() + value.size(), millis);
            record.time = static_cast<double>(seconds) + millis / 1000.0;
        } else if (key == "frame") {
            record.frames.push_back(parseHex(value));
        } else if (key == "exception-type") {
            record.exceptionType = std::string(value);
        } else if (key == "exception-value") {
            record.exceptionValue = std::string(value);
        }
    }
    if (!sawSignal)
        return std::nullopt;
    return record;
}

nlohmann::json crashContext(const nlohmann::json& baseEvent, const std::string& appExecutable,
                            const std::map<std::string, std::string>& buildIds)
{
    return {{"event", baseEvent}, {"app_executable", appExecutable}, {"build_ids", buildIds}};
}

nlohmann::json crashEvent(const CrashRecord& record, const nlohmann::json& context)
{
    // `context` must be a JSON object, since value() throws on other types. A stored event that is
    // missing or has no event_id is replaced by a fresh base event.
    nlohmann::json event = context.value("event", nlohmann::json::object());
    if (!event.contains("event_id"))
        event = sentry::baseEvent({}, "fatal");
    event["level"] = "fatal";
    // Zero means the report gave no usable time; the event then keeps the timestamp it has, if
    // any.
    if (record.time > 0)
        event["timestamp"] = record.time;

    const SignalInfo* info = nullptr;
    for (const SignalInfo& candidate : kSignalInfo)
        if (candidate.number == record.signal)
            info = &candidate;
    // A signal outside the table is named by its number, such as "signal 31".
    const std::string signalName = info ? info->name : "signal " + std::to_string(record.signal);

    nlohmann::json value;
    if (!record.exceptionType.empty()) {
        // A recorded exception type takes precedence over the signal as the event's title; the
        // signal is still kept in the mechanism's meta below.
        value = sentry::exceptionValue(record.exceptionType, record.exceptionValue, "terminate", false);
    } else {
        std::string text = info ? info->text : signalName;
#ifdef SIGBUS
        const bool hasFaultAddress = record.signal == SIGSEGV || record.signal == SIGBUS;
#else
        const bool hasFaultAddress = record.signal == SIGSEGV;
#endif
        if (hasFaultAddress)
            text += " at " + hex(record.faultAddress);
        value = sentry::exceptionValue(signalName, text, "signalhandler", false);
        value["mechanism"]["synthetic"] = true;
    }
    // Set after both branches, because each of them assigns `value` as a whole.
    value["mechanism"]["meta"] = {{"signal", {{"number", record.signal}, {"name", signalName}}}};

    // The first frames are the handler and the kernel's signal trampoline: start at the interrupted code.
    std::vector<std::uint64_t> frames = record.frames;
    // With frames A, B, C and the program counter at B, B and C remain. If no frame equals the
    // counter, it is put in front instead, unless it is 0, which leaves the list as it was.
    const auto at = std::find(frames.begin(), frames.end(), record.programCounter);
    if (at != frames.end())
        frames.erase(frames.begin(), at);
    else if (record.programCounter != 0)
        frames.insert(frames.begin(), record.programCounter);

    // Entries that are not strings are dropped one by one, so a damaged id does not cost the
    // others.
    std::map<std::string, std::string> buildIds;
    if (const auto ids = context.find("build_ids"); ids != context.end() && ids->is_object())
        for (const auto& [path, id] : ids->items())
            if (id.is_string())
                buildIds[path] = id.get<std::string>();
    StackSymbolizer symbolizer(parseMemoryMaps(record.maps), context.value("app_executable", std::string()),
                               std::move(buildIds));
    // Must be worked out after the trimming above, which is what brings the interrupted address to
    // the front.
    const bool startsAtInterruptedCode = !frames.empty() && frames.front() == record.programCounter;
    value["stacktrace"] = {{"frames", symbolizer.frames(frames, startsAtInterruptedCode)}};
    event["exception"] = {{"values", nlohmann::json::array({value})}};
    event["debug_meta"] = symbolizer.debugMeta();
    return event;
}

std::vector<nlohmann::json> collectCrashEvents(const QString& directory)
{
    std::vector<nlohmann::json> events;
    const QDir dir(directory);
    // This run's own report is never an earlier run's, whatever state its lock is in.
    const QString ownReport = crashFilePathsFor(directory, static_cast<qint64>(platform::processId())).report;
    for (const QString& name : dir.entryList({QStringLiteral("crash-*.report")}, QDir::Files)) {
        const QString reportPath = dir.filePath(name);
        if (reportPath == ownReport)
            continue;
        // The context is found by swapping the suffix: "crash-412.report" leads to
        // "crash-412.context".
        const QString contextPath = reportPath.chopped(int(strlen(".report"))) + QStringLiteral(".context");
        auto report = platform::crash::FinishedReport::take(reportPath.toStdString());
        if (!report)  // missing, or held by a run that is still going
            continue;
        const std::string text = report->readAll();
        nlohmann::json context = nlohmann::json::object();
        QFile contextFile(contextPath);
        if (contextFile.open(QIODevice::ReadOnly)) {
            // Damaged JSON comes back discarded rather than thrown, and is replaced by an empty
            // object, which crashEvent can still work with.
            context = nlohmann::json::parse(contextFile.readAll().toStdString(), nullptr, false);
            if (!context.is_object())
                context = nlohmann::json::object();
        }
        // Gone before it is symbolized: a report that trips us up must not do so at every start.
        QFile::remove(reportPath);
        QFile::remove(contextPath);
        // Released only once both files are removed; the content is already in `text`.
        report.reset();
        // A report without a readable signal gives no event, and its files are gone all the same.
        if (auto record = parseCrashReport(text))
            events.push_back(crashEvent(*record, context));
    }
    // A context whose report is gone belongs to nobody (after a minute, so a run that is starting keeps its own);
    // so does a report a run died before renaming into place.
    for (const QString& name : dir.entryList({QStringLiteral("crash-*.context")}, QDir::Files)) {
        const QFileInfo info(dir.filePath(name));
        // secsTo is positive for a time in the past, so a file dated in the future is kept until
        // the clock has passed it by a minute.
        if (!QFileInfo::exists(info.filePath().chopped(int(strlen(".context"))) + QStringLiteral(".report")) &&
            info.lastModified().secsTo(QDateTime::currentDateTime()) > 60)
            QFile::remove(info.filePath());
    }
    // Needs a listing of its own: "crash-*.report" has to match the whole name, so it does not
    // find names ending in ".new".
    for (const QString& name : dir.entryList({QStringLiteral("crash-*.report.new")}, QDir::Files)) {
        const QFileInfo info(dir.filePath(name));
        if (info.lastModified().secsTo(QDateTime::currentDateTime()) > 60)
            QFile::remove(info.filePath());
    }
    return events;
}

}  // namespace zelbo
