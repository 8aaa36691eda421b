#include "platform/platform.h"
#include "platform/report_writer.h"
#include "platform/windows/win32.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace zelbo::platform::crash {
namespace {

// Everything the filter touches is prepared at install time: it only calls WriteFile, the stack
// unwinder, the module list (into its own buffers), the clock and Sleep.
constexpr int kMaxFrames = 128;
// The lock is one byte far beyond any report's end: readers and the writer never touch it otherwise.
constexpr DWORD kLockOffsetHigh = 0x40000000;
// Exceptions GCC's unwinder raises itself; the runtime's own top-level filter resumes them.
constexpr DWORD kGccExceptionMask = 0x00FFFFFF;
constexpr DWORD kGccExceptionBits = 0x00474343;

HANDLE g_report = INVALID_HANDLE_VALUE;
volatile LONG g_handlingThread = 0;
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;
win32::ModuleMapBuffers g_moduleBuffers;

void writeAll(const char* data, std::size_t length)
{
    while (length > 0) {
        DWORD written = 0;
        if (!::WriteFile(g_report, data, static_cast<DWORD>(length), &written, nullptr) || written == 0)
            return;
        data += written;
        length -= written;
    }
}

void writeHex(std::uint64_t value)
{
    report::hex(writeAll, value);
}

void writeDecimal(std::uint64_t value)
{
    report::decimal(writeAll, value);
}

bool lockReport(HANDLE file)
{
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    return ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

// The signal number of the C runtime that stands for an exception code (the report's "signal").
int signalFor(DWORD code)
{
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_GUARD_PAGE:
        return SIGSEGV;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
        return SIGILL;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK:
        return SIGFPE;
    default:
        return SIGABRT;
    }
}

void writeHeader(int signal, std::uint64_t fault, std::uint64_t pc)
{
    FILETIME now{};
    ::GetSystemTimePreciseAsFileTime(&now);
    const std::uint64_t ticks = ((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime) -
                                116444736000000000ULL;  // 100 ns since 1970
    writeText("signal ");
    writeDecimal(static_cast<std::uint64_t>(signal));
    writeText("\nfault ");
    writeHex(fault);
    writeText("\npc ");
    writeHex(pc);
    writeText("\ntime ");
    writeDecimal(ticks / 10000000);
    writeText(" ");
    writeDecimal(ticks / 10000 % 1000);
    writeText("\n");
}

void writeFrame(std::uint64_t address)
{
    writeText("frame ");
    writeHex(address);
    writeText("\n");
}

void writeModules()
{
    writeText("maps\n");
    win32::writeModuleMap(g_moduleBuffers, [](void*, const char* data, std::size_t size) { writeAll(data, size); },
                          nullptr);
}

// The first thread to fail writes the report; any other waits for it, then lets its own failure end
// the process. False for those others.
bool claimReport()
{
    const LONG self = static_cast<LONG>(::GetCurrentThreadId());
    const LONG owner = ::InterlockedCompareExchange(&g_handlingThread, self, 0);
    if (owner == 0)
        return true;
    if (owner != self)
        ::Sleep(5000);
    return false;
}

void writeStackFrom(const CONTEXT& fault)
{
    CONTEXT context = fault;
    for (int i = 0; i < kMaxFrames && context.Rip != 0; ++i) {
        writeFrame(context.Rip);
        win32::unwindOneFrame(context);
    }
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* pointers)
{
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    // A C++ throw that found no handler: GCC's runtime takes it back and calls std::terminate.
    if ((record.ExceptionCode & kGccExceptionMask) == kGccExceptionBits)
        return g_previousFilter ? g_previousFilter(pointers) : EXCEPTION_CONTINUE_EXECUTION;
    if (!claimReport())
        return EXCEPTION_EXECUTE_HANDLER;
    const bool hasAddress = record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION ||
                            record.ExceptionCode == EXCEPTION_IN_PAGE_ERROR;
    writeHeader(signalFor(record.ExceptionCode),
                hasAddress && record.NumberParameters >= 2 ? record.ExceptionInformation[1] : 0,
                reinterpret_cast<std::uint64_t>(record.ExceptionAddress));
    writeStackFrom(*pointers->ContextRecord);
    writeModules();
    // The process ends here with the exception code as its exit status: no error dialog on a kiosk.
    return EXCEPTION_EXECUTE_HANDLER;
}

// abort() (std::terminate's end) raises SIGABRT and then exits with status 3.
void onAbort(int signal)
{
    if (claimReport()) {
        writeHeader(signal, 0, 0);
        void* frames[kMaxFrames];
        const USHORT count = ::RtlCaptureStackBackTrace(0, kMaxFrames, frames, nullptr);
        for (USHORT i = 0; i < count && frames[i]; ++i)
            writeFrame(reinterpret_cast<std::uint64_t>(frames[i]));
        writeModules();
    }
    std::signal(signal, SIG_DFL);
}

}  // namespace

OpenResult openReport(const std::string& path)
{
    if (g_report != INVALID_HANDLE_VALUE)
        return OpenResult::opened;
    // Shared for removal and renames: the next start removes the file while holding it.
    const std::wstring newPath = win32::wide(path + ".new");
    win32::OwnerOnlySecurity security(false);
    const HANDLE file = ::CreateFileW(newPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      security.attributes(), CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return OpenResult::cannotOpen;
    // The lock tells a start that reads reports that this run is alive; the system drops it when the
    // process ends, however it ends.
    if (!lockReport(file) ||
        !::MoveFileExW(newPath.c_str(), win32::wide(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        ::CloseHandle(file);
        ::DeleteFileW(newPath.c_str());
        return OpenResult::cannotLock;
    }
    g_report = file;
    return OpenResult::opened;
}

void installHandlers()
{
    // Room for the filter after a stack overflow, on the thread that installs (the main thread).
    ULONG guarantee = 64 * 1024;
    ::SetThreadStackGuarantee(&guarantee);
    // A failing kiosk ends quietly and is started again: no error boxes.
    ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
#if defined(_MSC_VER)
    _set_abort_behavior(0, _WRITE_ABORT_MSG | _CALL_REPORTFAULT);
#endif
    // The module list loads what it needs now, never in the filter.
    {
        std::string discard = moduleMap();
        (void)discard;
    }
    g_previousFilter = ::SetUnhandledExceptionFilter(onUnhandledException);
    std::signal(SIGABRT, onAbort);
}

bool reportOpen()
{
    return g_report != INVALID_HANDLE_VALUE;
}

void writeText(const char* text)
{
    writeAll(text, std::strlen(text));
}

std::optional<FinishedReport> FinishedReport::take(const std::string& path)
{
    const HANDLE file = ::CreateFileW(win32::wide(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    if (!lockReport(file)) {  // held by a run that is still going
        ::CloseHandle(file);
        return std::nullopt;
    }
    return FinishedReport(reinterpret_cast<std::intptr_t>(file));
}

FinishedReport::FinishedReport(FinishedReport&& other) noexcept : _handle(other._handle)
{
    other._handle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
}

FinishedReport::~FinishedReport()
{
    const HANDLE file = reinterpret_cast<HANDLE>(_handle);
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);  // drops the lock
}

std::string FinishedReport::readAll()
{
    std::string text;
    char buffer[16384];
    DWORD n = 0;
    while (::ReadFile(reinterpret_cast<HANDLE>(_handle), buffer, sizeof buffer, &n, nullptr) && n > 0)
        text.append(buffer, n);
    return text;
}

}  // namespace zelbo::platform::crash
