#include "data/services/crash_reporting/crash_handler.h"

#include "core/log.h"
#include "data/services/crash_reporting/crash_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

namespace zelbo::crash_handler {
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
std::terminate_handler g_previousTerminate = nullptr;
QString g_contextPath;
std::mutex g_contextMutex;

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

void writeText(const char* text)
{
    writeAll(text, std::strlen(text));
}

void writeHex(std::uint64_t value)
{
    char buffer[19] = "0x";
    char digits[16];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 0xf];
        value >>= 4;
    } while (value != 0);
    int at = 2;
    while (n > 0)
        buffer[at++] = digits[--n];
    writeAll(buffer, static_cast<size_t>(at));
}

void writeDecimal(std::uint64_t value)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    char buffer[24];
    int at = 0;
    while (n > 0)
        buffer[at++] = digits[--n];
    writeAll(buffer, static_cast<size_t>(at));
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

void onTerminate()
{
    if (std::exception_ptr current = std::current_exception()) {
        char message[1024] = "";
        const char* type = "unknown exception";
        char* demangled = nullptr;
        if (const std::type_info* info = abi::__cxa_current_exception_type()) {
            int status = 0;
            demangled = abi::__cxa_demangle(info->name(), nullptr, nullptr, &status);
            type = demangled && status == 0 ? demangled : info->name();
        }
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            std::strncpy(message, e.what(), sizeof message - 1);
        } catch (...) {
        }
        for (char& c : message)
            if (c == '\n' || c == '\r')
                c = ' ';
        writeText("exception-type ");
        writeText(type);
        writeText("\nexception-value ");
        writeText(message);
        writeText("\n");
        std::free(demangled);
    }
    if (g_previousTerminate)
        g_previousTerminate();
    std::abort();
}

bool writeContextFile(const std::string& contextJson)
{
    QSaveFile file(g_contextPath);
    return file.open(QIODevice::WriteOnly) &&
           file.write(contextJson.data(), static_cast<qint64>(contextJson.size())) ==
               static_cast<qint64>(contextJson.size()) &&
           file.commit();
}

// Files of an earlier run that had this process's id (ids come round again, after a reboot most
// of all) and whose report was not sent yet are renamed, so that this run's files replace nothing.
void keepEarlierRunWithTheSameId(const CrashFilePaths& paths)
{
    if (!QFile::exists(paths.report))
        return;
    const QString aside = paths.report.chopped(int(std::strlen(".report"))) + QLatin1Char('-')
                          + QString::number(QDateTime::currentMSecsSinceEpoch());
    QFile::rename(paths.report, aside + QStringLiteral(".report"));
    if (QFile::exists(paths.context))
        QFile::rename(paths.context, aside + QStringLiteral(".context"));
}

}  // namespace

bool install(const QString& directory, const std::string& contextJson)
{
    if (g_reportFd >= 0)
        return true;
    QDir().mkpath(directory);
    const CrashFilePaths paths = crashFilePathsFor(directory, static_cast<qint64>(::getpid()));
    keepEarlierRunWithTheSameId(paths);
    g_contextPath = paths.context;
    if (!writeContextFile(contextJson)) {
        log::line(QStringLiteral("❌ Crash handler not installed: cannot write ") + paths.context);
        return false;
    }
    // The lock tells a start that reads reports (the next run's, or this run's own sending thread,
    // which may be reading the folder right now) that this run is alive; the kernel drops it when
    // we die. The file is locked under a name no reader looks for and only then renamed into place:
    // a reader that found it unlocked would take it for a finished run's and remove it, and the
    // report of a later crash would be written into a file nobody can find.
    const QByteArray reportPath = QFile::encodeName(paths.report);
    const QByteArray newPath = QFile::encodeName(paths.report + QStringLiteral(".new"));
    const int fd = ::open(newPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        log::line(QStringLiteral("❌ Crash handler not installed: cannot open ") + paths.report);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(newPath.constData(), reportPath.constData()) != 0) {
        ::close(fd);
        ::unlink(newPath.constData());
        log::line(QStringLiteral("❌ Crash handler not installed: cannot lock ") + paths.report);
        return false;
    }
    g_reportFd = fd;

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
    g_previousTerminate = std::set_terminate(onTerminate);
    return true;
}

void updateContext(const std::string& contextJson)
{
    std::lock_guard lock(g_contextMutex);
    if (g_reportFd >= 0)
        writeContextFile(contextJson);
}

bool installed()
{
    return g_reportFd >= 0;
}

}  // namespace zelbo::crash_handler
