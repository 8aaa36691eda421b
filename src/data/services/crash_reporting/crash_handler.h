#pragma once
// Fatal-signal and terminate handlers that leave a crash report on disk for the next start to send.

#include <QString>

#include <string>

namespace zelbo::crash_handler {

// Opens this run's crash report file in `directory`, writes the run's event context beside it and
// installs handlers for SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL and std::terminate. Once per process;
// false (with a console line) when the file cannot be opened.
bool install(const QString& directory, const std::string& contextJson);

// Replaces the event context saved for this run (tags added after start, for instance).
void updateContext(const std::string& contextJson);

// Whether the handlers are installed in this process.
bool installed();

}  // namespace zelbo::crash_handler
