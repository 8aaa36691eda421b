#pragma once
// What differs between the systems the kiosk runs on, behind one small plain C++ interface (no Qt):
// the process, files only its user may read, stacks, the printer port and crash capture.
// One implementation per system (posix/, windows/); CMake builds the one of the target.
// Paths are UTF-8 text. Failures that name a cause carry an errno value (EACCES, ENOENT, ...), the
// same on every system, so that messages built from them read the same everywhere.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace zelbo::platform {

// ---------------------------------------------------------------------------------------------
// The process

std::int64_t processId();

// The running program's file, absolute; empty when unknown.
std::string executablePath();

// When this process began, in seconds since the epoch; nothing when the system does not say.
std::optional<double> processStartSeconds();

// The machine's memory in bytes; nothing when the system does not say.
std::optional<std::int64_t> physicalMemoryBytes();

// The calendar time of `seconds` in the local time zone (thread-safe).
std::tm localTime(std::time_t seconds);

// The readable form of a mangled C++ name (a type's std::type_info::name(), a function's symbol);
// the name as it is when it is not one.
std::string typeName(const char* rawName);

// The readable type of the exception in flight (inside a terminate handler); empty when there is none.
// Empty as well for an exception that is not a std::exception where the runtime cannot tell its type.
std::string currentExceptionTypeName();

// The text of an errno value, the same on every system ("No such file or directory").
std::string errorText(int error);

// ---------------------------------------------------------------------------------------------
// Files only this user may read (secrets, the shop's pictures, logs, crash reports)

// Opens `path` for writing ("a": appended to, "w": emptied first), creating it readable and writable
// by this user alone. Binary. `size` is the file's length at open. Nothing (errno set) on failure.
struct OwnerOnlyStream {
    std::FILE* file = nullptr;
    std::int64_t size = 0;
};
std::optional<OwnerOnlyStream> openOwnerOnly(const std::string& path, bool append);

// Creates `path` empty when it is missing (never truncates), owner-only; false when it cannot be opened.
bool createOwnerOnly(const std::string& path);

// Takes away from an existing file what anyone but its owner may do; false when it is missing or
// cannot be changed. Leaves a file that already is owner-only untouched.
bool restrictToOwner(const std::string& path);

// Creates the folder (with its parents) and makes it this user's alone (files created in it later
// are too, where the system inherits access rules); false on failure.
bool makeOwnerOnlyFolder(const std::string& path);

// Whether no one but the owner (and the system itself) may read or change the file or folder.
bool isOwnerOnly(const std::string& path);

// Makes the renames and removals in `folder` durable (a no-op where the system syncs them with the files).
void syncFolder(const std::string& folder);

// ---------------------------------------------------------------------------------------------
// Stacks and loaded modules

// Return addresses of the calling thread, innermost first, without the caller's own `skip` frames
// (0 keeps the caller of this function as the first frame).
std::vector<std::uint64_t> stackAddresses(int skip);

// The loaded modules of this process, one line per mapping in the form of /proc/<pid>/maps:
// "start-end perms offset dev inode path".
std::string moduleMap();

// Called on every C++ throw of the process, before the search for a handler, with the thrown object
// and the stack at the throw (innermost first, starting at the throwing function). Must not throw.
// Installed once; returns false where throws cannot be observed.
using ThrowObserver = void (*)(const void* thrownObject, const std::uint64_t* frames, int count);
bool observeThrows(ThrowObserver observer);

// ---------------------------------------------------------------------------------------------
// The printer port: a device ("/dev/usb/lp0", "COM3", "\\.\COM10"), a shared printer
// ("\\server\printer") or a file, opened for one receipt, written and closed. Every call returns 0
// or an errno value.

class PrinterPort {
public:
    PrinterPort() = default;
    ~PrinterPort();  // closes a port left open, ignoring any failure
    PrinterPort(const PrinterPort&) = delete;
    PrinterPort& operator=(const PrinterPort&) = delete;

    int open(const std::string& name);
    // Everything or a failure: one device write where the system allows.
    int write(const unsigned char* data, std::size_t size);
    // The port is closed even when this fails; a second close does nothing.
    int close();
    bool isOpen() const { return _handle != nullptr; }

private:
    void* _handle = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Crash capture: a report file written from inside a dying process, in the format
// crash_files.h reads ("signal", "fault", "pc", "time", "frame" lines, then "maps" and the module map).

namespace crash {

enum class OpenResult { opened, cannotOpen, cannotLock };

// Creates `path` + ".new" owner-only, locks it for as long as this process lives and renames it to
// `path`. Once per process.
OpenResult openReport(const std::string& path);

// Installs the fatal handlers (signals, unhandled exceptions, abort) that write the report and let
// the process die as it would have. After openReport.
void installHandlers();

bool reportOpen();

// Appends to the report; safe inside the fatal handlers.
void writeText(const char* text);

// The report of an earlier run, held locked while its files are read and removed. Nothing when
// the file is missing or a live run still holds it.
class FinishedReport {
public:
    static std::optional<FinishedReport> take(const std::string& path);
    FinishedReport(FinishedReport&& other) noexcept;
    FinishedReport& operator=(FinishedReport&&) = delete;
    ~FinishedReport();  // unlocks

    std::string readAll();

private:
    explicit FinishedReport(std::intptr_t handle) : _handle(handle) {}
    std::intptr_t _handle;
};

}  // namespace crash

}  // namespace zelbo::platform
