#include "platform/platform.h"
#include "platform/report_writer.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace zelbo::platform::crash {
namespace {

// Everything the signal handler touches is prepared here at install time: it only calls write(),
// read(), open(), close(), backtrace() (warmed up at install), clock_gettime(), sigaction() and raise().
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kMaxFrames = 128;
constexpr long kMaxMapsBytes = 512 * 1024;

int g_reportFd = -1;
std::atomic<long> g_handlingThread{0};
void* g_frames[kMaxFrames];
char g_copyBuffer[4096];
struct sigaction g_previous[NSIG];

void writeAll(const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(g_reportFd, data, length);
        if (n <= 0)
            return;
        data += n;
        length -= static_cast<size_t>(n);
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

std::uint64_t programCounter(void* context)
{
    if (!context)
        return 0;
    auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uint64_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

void copyMemoryMaps()
{
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return;
    long copied = 0;
    for (;;) {
        const ssize_t n = ::read(maps, g_copyBuffer, sizeof g_copyBuffer);
        if (n <= 0 || copied > kMaxMapsBytes)
            break;
        writeAll(g_copyBuffer, static_cast<size_t>(n));
        copied += n;
    }
    ::close(maps);
}

void reraise(int signal)
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    // Blocked while the handler runs: delivered with the default action as soon as it returns.
    ::raise(signal);
}

void onFatalSignal(int signal, siginfo_t* info, void* context)
{
    const long self = ::syscall(SYS_gettid);
    long expected = 0;
    if (!g_handlingThread.compare_exchange_strong(expected, self)) {
        if (expected != self) {
            // Another thread is writing the report: give it time, then die with our own signal.
            const timespec pause{0, 100 * 1000 * 1000};
            for (int i = 0; i < 50; ++i)
                ::nanosleep(&pause, nullptr);
        }
        reraise(signal);
        return;
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    writeText("signal ");
    writeDecimal(static_cast<std::uint64_t>(signal));
    writeText("\nfault ");
    writeHex(info ? reinterpret_cast<std::uint64_t>(info->si_addr) : 0);
    writeText("\npc ");
    writeHex(programCounter(context));
    writeText("\ntime ");
    writeDecimal(static_cast<std::uint64_t>(now.tv_sec));
    writeText(" ");
    writeDecimal(static_cast<std::uint64_t>(now.tv_nsec / 1000000));
    writeText("\n");
    const int count = ::backtrace(g_frames, kMaxFrames);
    for (int i = 0; i < count; ++i) {
        writeText("frame ");
        writeHex(reinterpret_cast<std::uint64_t>(g_frames[i]));
        writeText("\n");
    }
    writeText("maps\n");
    copyMemoryMaps();
    reraise(signal);
}

}  // namespace

OpenResult openReport(const std::string& path)
{
    if (g_reportFd >= 0)
        return OpenResult::opened;
    // The lock tells a start that reads reports that this run is alive; the kernel drops it when we
    // die. The file is locked under a name no reader looks for and only then renamed into place.
    const std::string newPath = path + ".new";
    const int fd = ::open(newPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return OpenResult::cannotOpen;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(newPath.c_str(), path.c_str()) != 0) {
        ::close(fd);
        ::unlink(newPath.c_str());
        return OpenResult::cannotLock;
    }
    g_reportFd = fd;
    return OpenResult::opened;
}

void installHandlers()
{
    // backtrace() loads the unwinder on its first call; do it now, never in a signal handler.
    ::backtrace(g_frames, kMaxFrames);

    // A separate stack lets the handler run after a stack overflow.
    static constexpr size_t kAltStackSize = 64 * 1024;
    stack_t altStack{};
    altStack.ss_sp = std::malloc(kAltStackSize);
    altStack.ss_size = kAltStackSize;
    if (altStack.ss_sp)
        ::sigaltstack(&altStack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        ::sigaction(signal, &action, &g_previous[signal]);
}

bool reportOpen()
{
    return g_reportFd >= 0;
}

void writeText(const char* text)
{
    writeAll(text, std::strlen(text));
}

std::optional<FinishedReport> FinishedReport::take(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {  // held by a run that is still going
        ::close(fd);
        return std::nullopt;
    }
    return FinishedReport(fd);
}

FinishedReport::FinishedReport(FinishedReport&& other) noexcept : _handle(other._handle)
{
    other._handle = -1;
}

FinishedReport::~FinishedReport()
{
    if (_handle >= 0)
        ::close(static_cast<int>(_handle));
}

std::string FinishedReport::readAll()
{
    std::string text;
    char buffer[16384];
    for (ssize_t n; (n = ::read(static_cast<int>(_handle), buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

}  // namespace zelbo::platform::crash
