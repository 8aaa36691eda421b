#pragma once
// The crash report files a run leaves behind, and their conversion into events at the next start.

#include <nlohmann/json.hpp>

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zelbo {

// The two files of one run: the context written at start, the report written by the signal handler.
struct CrashFilePaths {
    QString report;
    QString context;
};
CrashFilePaths crashFilePathsFor(const QString& directory, qint64 pid);

// What a crashed run wrote, read back.
struct CrashRecord {
    int signal = 0;
    std::uint64_t faultAddress = 0;
    std::uint64_t programCounter = 0;
    double time = 0;
    std::vector<std::uint64_t> frames;  // innermost first, as the handler saw them
    std::string maps;
    std::string exceptionType;  // set when std::terminate ran with an exception in flight
    std::string exceptionValue;
};

// Reads a report file's text; nothing when the run did not crash (empty or no signal line).
std::optional<CrashRecord> parseCrashReport(const std::string& text);

// The fatal event for a crash; `context` is what the crashed run saved at start.
nlohmann::json crashEvent(const CrashRecord& record, const nlohmann::json& context);

// The context a run saves at start: the event skeleton of that run, its executable and its modules' build ids.
nlohmann::json crashContext(const nlohmann::json& baseEvent, const std::string& appExecutable,
                            const std::map<std::string, std::string>& buildIds = {});

// Events for the crashes of earlier runs in `directory`; their files are removed. Files of runs
// still alive are left alone.
std::vector<nlohmann::json> collectCrashEvents(const QString& directory);

}  // namespace zelbo
