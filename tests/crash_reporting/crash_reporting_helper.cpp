// Test helper: starts the crash-reporting client like the kiosk does, then crashes in the way asked,
// or (mode "send") starts, sends what earlier runs left and exits with the number still queued.
// Usage: crash_reporting_helper <mode> <dsn> <queue folder> <release>

#include "data/services/crash_reporting/crash_reporter.h"
#include "data/services/crash_reporting/crash_reporting_application.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace helper {

__attribute__((noinline)) void crashWithNullWrite()
{
    volatile int* nowhere = nullptr;
    *nowhere = 42;
}

__attribute__((noinline)) void crashWithAbort()
{
    std::abort();
}

__attribute__((noinline)) int crashWithDivision(int zero)
{
    volatile int divisor = zero;
    return 7 / divisor;
}

__attribute__((noinline)) void crashWithTrap()
{
    __builtin_trap();
}

__attribute__((noinline)) void crashWithBusSignal()
{
    std::raise(SIGBUS);
    asm volatile("" ::: "memory");  // keeps this frame: no tail call into raise()
}

__attribute__((noinline)) void crashWithUncaughtException()
{
    throw std::runtime_error("payment state lost --api-key=helper-secret-key");
}

}  // namespace helper

int main(int argc, char** argv)
{
    zelbo::CrashReportingApplication<QCoreApplication> app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <mode> <dsn> <queue folder> <release>\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    zelbo::CrashReporterOptions options;
    options.dsn = QString::fromLocal8Bit(argv[2]);
    options.queueDirectory = QString::fromLocal8Bit(argv[3]);
    options.release = QString::fromLocal8Bit(argv[4]);
    options.environment = QStringLiteral("test");
    options.retryInterval = std::chrono::hours(1);  // one round per run: the test decides when to retry
    zelbo::CrashReporter& reporter = zelbo::CrashReporter::init(options);
    reporter.setTag(QStringLiteral("kiosk"), QStringLiteral("helper-kiosk"));

    if (mode == "segv")
        helper::crashWithNullWrite();
    else if (mode == "abort")
        helper::crashWithAbort();
    else if (mode == "fpe")
        return helper::crashWithDivision(0);
    else if (mode == "ill")
        helper::crashWithTrap();
    else if (mode == "bus")
        helper::crashWithBusSignal();
    else if (mode == "terminate")
        helper::crashWithUncaughtException();

    int exitCode = 0;
    auto quitWith = [&](int pending) {
        exitCode = pending;
        app.quit();
    };
    if (mode == "send") {
        QObject::connect(&reporter, &zelbo::CrashReporter::queueIdle, &app, quitWith);
    } else if (mode == "event-loop-throw") {
        // The exception escapes a timer slot; the loop must go on and still send the report.
        QObject::connect(&reporter, &zelbo::CrashReporter::flushed, &app, quitWith);
        QTimer::singleShot(0, [] { throw std::logic_error("slot failed"); });
        QTimer::singleShot(10, &reporter, &zelbo::CrashReporter::flush);
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    QTimer::singleShot(20000, &app, [&] { app.exit(100); });
    app.exec();
    return exitCode;
}
