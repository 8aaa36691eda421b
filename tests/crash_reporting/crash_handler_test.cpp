// Real crashes of a helper program: the report is written when it dies and sent by its next start.
#include "crash_reporting/envelope_receiver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace zelbo {
namespace {

using test::EnvelopeReceiver;

// Runs the helper program as a child process, usually twice over one queue folder: the first run
// dies in the way asked and leaves a report, and the next turns it into an envelope and sends it
// to a receiver inside the test. Each run gets its own release, which shows whose context an event
// carries. A "send" run exits with the number of envelopes still queued, so 0 means that all were
// delivered. An exception thrown inside the event loop takes another path: the same run reports it
// and then exits normally.
struct HelperRun {
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = -1;
};

HelperRun runHelper(const QString& mode, const QString& dsn, const QString& dir, const QString& release)
{
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(ZELBO_CRASH_HELPER), {mode, dsn, dir, release});
    // Longer than the helper's own limit: after 20 s in its event loop it exits with code 100, so
    // this timeout is for a helper that hangs elsewhere.
    if (!helper.waitForFinished(30000)) {
        helper.kill();
        helper.waitForFinished();
        // A killed helper is returned as NormalExit with code -1, so it passes neither a check for
        // CrashExit nor one for exit code 0 or 1.
        return {};
    }
    return {helper.exitStatus(), helper.exitCode()};
}

// Text for failure messages, one frame per line in event order, with "?" for a frame without a
// name.
std::string frameFunctions(const nlohmann::json& frames)
{
    std::string out;
    for (const auto& f : frames)
        out += f.value("function", "?") + (f.value("in_app", false) ? " [app]" : "") + "\n";
    return out;
}

int queuedEnvelopes(const QString& dir)
{
    return static_cast<int>(QDir(dir).entryList({QStringLiteral("*.envelope")}, QDir::Files).size());
}

TEST(CrashHandlerTest, FatalCrashesAreReportedByTheNextStart)
{
    // In the last case the uncaught exception ends in std::terminate and then abort: type and
    // value come from the exception, while the signal is still SIGABRT. The helper registers no
    // secret, so its key has to be filtered by the --api-key= in front of it.
    const struct {
        const char* mode;
        const char* type;
        const char* valuePrefix;
        const char* mechanism;
        int signal;
        const char* function;
    } cases[] = {
        {"segv", "SIGSEGV", "Segmentation fault at 0x0", "signalhandler", SIGSEGV, "helper::crashWithNullWrite"},
        {"abort", "SIGABRT", "Aborted", "signalhandler", SIGABRT, "helper::crashWithAbort"},
        {"fpe", "SIGFPE", "Floating-point exception", "signalhandler", SIGFPE, "helper::crashWithDivision"},
        {"ill", "SIGILL", "Illegal instruction", "signalhandler", SIGILL, "helper::crashWithTrap"},
        {"bus", "SIGBUS", "Bus error", "signalhandler", SIGBUS, "helper::crashWithBusSignal"},
        {"terminate", "std::runtime_error", "payment state lost --api-key=[Filtered]", "terminate", SIGABRT,
         "helper::crashWithUncaughtException"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        QTemporaryDir dir;
        EnvelopeReceiver receiver;
        const HelperRun crashed = runHelper(QString::fromLatin1(c.mode), receiver.dsn(), dir.path(), "helper@1");
        EXPECT_EQ(crashed.status, QProcess::CrashExit);
        EXPECT_TRUE(receiver.received().empty());  // nothing is sent from a dying process

        // The next start sends it, with the crashed run's release rather than its own.
        const HelperRun next = runHelper(QStringLiteral("send"), receiver.dsn(), dir.path(), "helper@2");
        EXPECT_EQ(next.status, QProcess::NormalExit);
        EXPECT_EQ(next.code, 0);
        ASSERT_TRUE(receiver.waitFor(1));
        const auto events = receiver.payloads("event");
        ASSERT_EQ(events.size(), 1u);
        const nlohmann::json& event = events[0];
        EXPECT_EQ(event["level"], "fatal");
        EXPECT_EQ(event["release"], "helper@1");
        EXPECT_EQ(event["environment"], "test");
        EXPECT_EQ(event["tags"]["kiosk"], "helper-kiosk");
        EXPECT_TRUE(event["contexts"].contains("os"));
        EXPECT_TRUE(event["contexts"].contains("device"));

        const nlohmann::json& exception = event["exception"]["values"][0];
        EXPECT_EQ(exception["type"], c.type);
        // rfind() with position 0 looks only at the start, so this is a prefix test; the value may
        // go on after it.
        EXPECT_EQ(exception["value"].get<std::string>().rfind(c.valuePrefix, 0), 0u) << exception["value"];
        EXPECT_EQ(exception["mechanism"]["type"], c.mechanism);
        EXPECT_EQ(exception["mechanism"]["handled"], false);
        EXPECT_EQ(exception["mechanism"]["meta"]["signal"]["number"], c.signal);

        // The crashing function is named, marked as the kiosk's own, and called from main.
        const nlohmann::json& frames = exception["stacktrace"]["frames"];
        // Frames run oldest first, so main must have the lower index. Both start at -1 for "not
        // found". A missing main would still satisfy mainAt < crashAt, which is why mainAt >= 0 is
        // checked as well.
        int crashAt = -1;
        int mainAt = -1;
        for (int i = 0; i < static_cast<int>(frames.size()); ++i) {
            const std::string function = frames[i].value("function", "");
            // Compares only the start of the name because parameters follow it, as in
            // helper::crashWithDivision(int).
            if (function.rfind(c.function, 0) == 0 && frames[i].value("in_app", false))
                crashAt = i;
            if (function == "main")
                mainAt = i;
        }
        EXPECT_GE(crashAt, 0) << frameFunctions(frames);
        EXPECT_LT(mainAt, crashAt) << frameFunctions(frames);
        EXPECT_GE(mainAt, 0) << frameFunctions(frames);
        EXPECT_FALSE(event["debug_meta"]["images"].empty());

        EXPECT_EQ(queuedEnvelopes(dir.path()), 0);
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.report")}).size(), 1);  // the sender's own
    }
}

TEST(CrashHandlerTest, CrashReportWaitsOnDiskWhileTheServerIsDown)
{
    QTemporaryDir dir;
    int port = 0;
    {
        // Takes a free port and gives it up at the end of the block. Connections to it are then
        // refused until the second receiver opens on the same port.
        EnvelopeReceiver probe;
        port = probe.port();
    }
    const QString dsn = QStringLiteral("http://%1@127.0.0.1:%2/42").arg(QLatin1String(test::kTestPublicKey)).arg(port);
    EXPECT_EQ(runHelper(QStringLiteral("segv"), dsn, dir.path(), "helper@1").status, QProcess::CrashExit);
    const HelperRun offline = runHelper(QStringLiteral("send"), dsn, dir.path(), "helper@2");
    EXPECT_EQ(offline.code, 1);  // converted and queued, not delivered
    EXPECT_EQ(queuedEnvelopes(dir.path()), 1);

    EnvelopeReceiver receiver(port);
    EXPECT_EQ(runHelper(QStringLiteral("send"), dsn, dir.path(), "helper@3").code, 0);
    ASSERT_TRUE(receiver.waitFor(1));
    const auto events = receiver.payloads("event");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["exception"]["values"][0]["type"], "SIGSEGV");
    // The third run finds no crash report, only the envelope the second run wrote. The release was
    // fixed at the conversion, so it is neither helper@2 nor helper@3.
    EXPECT_EQ(events[0]["release"], "helper@1");
}

TEST(CrashHandlerTest, ExceptionEscapingAnEventHandlerIsReportedAndTheLoopGoesOn)
{
    QTemporaryDir dir;
    EnvelopeReceiver receiver;
    const HelperRun run = runHelper(QStringLiteral("event-loop-throw"), receiver.dsn(), dir.path(), "helper@1");
    EXPECT_EQ(run.status, QProcess::NormalExit);
    // The helper quits with the count that flushed() reports, so 0 means the event was delivered
    // before it ended.
    EXPECT_EQ(run.code, 0);
    ASSERT_TRUE(receiver.waitFor(1));
    const auto events = receiver.payloads("event");
    ASSERT_EQ(events.size(), 1u);
    const nlohmann::json& exception = events[0]["exception"]["values"][0];
    EXPECT_EQ(exception["type"], "std::logic_error");
    EXPECT_EQ(exception["value"], "slot failed");
    EXPECT_EQ(exception["mechanism"]["type"], "qt.event_loop");
    EXPECT_EQ(exception["mechanism"]["handled"], false);
    // The stack ends where the slot threw, not in the event loop that stopped the exception.
    const nlohmann::json& frames = exception["stacktrace"]["frames"];
    ASSERT_FALSE(frames.empty());
    // The throwing slot is a lambda written in the helper's main(), so its name begins with that
    // of main.
    EXPECT_NE(frames.back().value("function", "").find("main::{lambda()"), std::string::npos) << frameFunctions(frames);
}

}  // namespace
}  // namespace zelbo
