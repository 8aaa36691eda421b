// The client against a stand-in server on 127.0.0.1: what it sends, and what it keeps when it cannot.
#include "data/services/crash_reporting/crash_reporter.h"

#include "core/errors.h"
#include "crash_reporting/envelope_receiver.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace zelbo {
namespace {

using test::EnvelopeReceiver;

// Runs the reporter inside the test process and compares three views of it: the JSON a local
// receiver gets, the .envelope files in the queue folder, and the log lines. A test usually
// captures something, flushes, and looks at the receiver once the flush has reported how many
// envelopes are left. The temporary folder belongs to the fixture, so a second reporter in the
// same test finds what the first one left, as after a restart. Where cases must not see each
// other's envelopes, the test sets a folder of its own.
class CrashReporterTest : public ::testing::Test {
protected:
    CrashReporterOptions optionsFor(const QString& dsn) const
    {
        CrashReporterOptions options;
        options.dsn = dsn;
        options.queueDirectory = _dir.path();
        options.release = QStringLiteral("zelbo-kiosk@9.9.9");
        options.environment = QStringLiteral("test");
        options.retryInterval = std::chrono::hours(1);  // the tests retry by flushing
        return options;
    }

    // Flushes and returns how many envelopes are still queued.
    static int flush(CrashReporter& reporter)
    {
        // wait() counts only signals that arrive while it is waiting. The reporter therefore has
        // to emit flushed() after flush() has returned, even when it is disabled; emitted inside
        // the call, it would end here as -1 after 15 s.
        QSignalSpy flushed(&reporter, &CrashReporter::flushed);
        reporter.flush();
        if (!flushed.wait(15000))
            return -1;
        return flushed.first().first().toInt();
    }

    int queuedFiles() const
    {
        return static_cast<int>(QDir(_dir.path()).entryList({QStringLiteral("*.envelope")}, QDir::Files).size());
    }

    QTemporaryDir _dir;
};

// Not inlined, so that it has a frame of its own: the test expects this function as the last frame
// and its caller just before it.
__attribute__((noinline)) void rejectCard()
{
    throw ZelboException("TEF refused sk_live_SECRET1");
}

__attribute__((noinline)) void failInsidePayment(CrashReporter& reporter)
{
    try {
        rejectCard();
    } catch (const std::exception& error) {
        reporter.captureException(error);
    }
    asm volatile("" ::: "memory");
}

TEST_F(CrashReporterTest, ExceptionEventArrivesWithAuthStackContextsAndNoSecrets)
{
    EnvelopeReceiver receiver;
    // Has to exist before the reporter, whose constructor already writes the line checked next.
    test::LogCapture log;
    CrashReporter reporter(optionsFor(receiver.dsn()));
    EXPECT_TRUE(log.contains("✅ Crash reporting enabled (127.0.0.1, project 42)"));
    // Added before the key is registered, and still expected to arrive filtered. The exception
    // text has no --api-key= in front of the key, so there the filter depends on addSecret().
    reporter.addBreadcrumb(QStringLiteral("start"), QStringLiteral("args: --api-key=sk_live_SECRET1 --x"));
    reporter.addSecret(QStringLiteral("sk_live_SECRET1"));
    reporter.setTag(QStringLiteral("store"), QStringLiteral("s-1"));
    failInsidePayment(reporter);
    ASSERT_EQ(flush(reporter), 0);
    ASSERT_TRUE(receiver.waitFor(1));

    const nlohmann::json record = receiver.received().front();
    EXPECT_EQ(record["path"], "/api/42/envelope/");
    EXPECT_EQ(record["content_type"], "application/x-sentry-envelope");
    EXPECT_EQ(record["auth"]["sentry_version"], "7");
    EXPECT_EQ(record["auth"]["sentry_key"], test::kTestPublicKey);
    EXPECT_EQ(record["auth"]["sentry_client"].get<std::string>().rfind("zelbo.crash-reporting/", 0), 0u);
    ASSERT_FALSE(record.contains("error")) << record.dump();  // item lengths matched
    EXPECT_EQ(record["header"]["dsn"], receiver.dsn().toStdString());
    ASSERT_EQ(record["items"].size(), 1u);
    EXPECT_EQ(record["items"][0]["header"]["type"], "event");

    const nlohmann::json event = record["items"][0]["payload"];
    EXPECT_EQ(event["event_id"], record["header"]["event_id"]);
    // A UUID written as 32 hexadecimal digits without hyphens.
    EXPECT_EQ(event["event_id"].get<std::string>().size(), 32u);
    EXPECT_EQ(event["level"], "error");
    EXPECT_EQ(event["release"], "zelbo-kiosk@9.9.9");
    EXPECT_EQ(event["environment"], "test");
    EXPECT_EQ(event["tags"]["store"], "s-1");
    EXPECT_FALSE(event["contexts"]["os"]["name"].get<std::string>().empty());
    EXPECT_FALSE(event["contexts"]["device"]["arch"].get<std::string>().empty());
    EXPECT_TRUE(event["contexts"]["app"].contains("app_start_time"));

    const nlohmann::json& exception = event["exception"]["values"][0];
    // captureException() gets a std::exception reference, so the name has to come from the
    // object's dynamic type.
    EXPECT_EQ(exception["type"], "zelbo::ZelboException");
    EXPECT_EQ(exception["value"], "TEF refused [Filtered]");
    EXPECT_EQ(exception["mechanism"]["handled"], true);
    const auto& frames = exception["stacktrace"]["frames"];
    ASSERT_FALSE(frames.empty());
    // The stack is the one of the throw: it ends in the thrower, called from where it was caught.
    ASSERT_GE(frames.size(), 2u);
    // When captureException() runs, rejectCard() has already been unwound. Its frame can only come
    // from a stack recorded at the moment of the throw.
    EXPECT_EQ(frames[frames.size() - 1].value("function", ""), "zelbo::(anonymous namespace)::rejectCard()")
        << frames.dump(1);
    EXPECT_EQ(frames[frames.size() - 2].value("function", ""),
              "zelbo::(anonymous namespace)::failInsidePayment(zelbo::CrashReporter&)");
    EXPECT_FALSE(event["debug_meta"]["images"].empty());
    EXPECT_EQ(event["breadcrumbs"]["values"][0]["message"], "args: --api-key=[Filtered] --x");

    // Searches the whole record, so the key is also caught in fields that are not checked one by
    // one above.
    EXPECT_EQ(record.dump().find("sk_live_SECRET1"), std::string::npos);
    EXPECT_EQ(queuedFiles(), 0);
}

TEST_F(CrashReporterTest, QueueSurvivesAServerThatIsDownAndGoesOutAtTheNextStart)
{
    int port = 0;
    {
        EnvelopeReceiver probe;  // finds a free port, then closes it
        port = probe.port();
    }
    const QString dsn = QStringLiteral("http://%1@127.0.0.1:%2/42").arg(QLatin1String(test::kTestPublicKey)).arg(port);
    {
        test::LogCapture log;
        // Destroyed at the end of the block, before the next reporter opens the same folder, so
        // the message can reach that one only through the disk.
        CrashReporter offline(optionsFor(dsn));
        offline.captureMessage(QStringLiteral("printer jammed"), QStringLiteral("warning"));
        EXPECT_EQ(flush(offline), 1);
        // 3600 s is the one hour set as retryInterval in optionsFor().
        EXPECT_TRUE(log.containsPrefix("⚠️  Crash reports not sent (Connection refused): 1 queued, retrying in 3600 s"));
    }
    EXPECT_EQ(queuedFiles(), 1);

    EnvelopeReceiver receiver(port);
    CrashReporter nextStart(optionsFor(dsn));
    // Nothing calls flush() on this reporter: it has to send the old queue by itself after
    // starting. The spy can be attached after construction because the network replies need the
    // event loop, which first runs in wait().
    QSignalSpy idle(&nextStart, &CrashReporter::queueIdle);
    ASSERT_TRUE(idle.wait(15000));
    EXPECT_EQ(idle.first().first().toInt(), 0);
    const auto events = receiver.payloads("event");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["message"]["formatted"], "printer jammed");
    EXPECT_EQ(events[0]["level"], "warning");
    EXPECT_EQ(queuedFiles(), 0);
}

TEST_F(CrashReporterTest, ServerAnswerDecidesWhetherAnEnvelopeStaysQueued)
{
    // After 500 or 429 the same envelope may be accepted later, so it stays queued. 400 rejects
    // the content itself and a repeat would get the same answer, so the envelope is dropped.
    // "pending" is both the count reported by the flush and the number of files on disk.
    const struct {
        int status;
        int pending;
        const char* logPrefix;
    } cases[] = {
        {500, 1, "⚠️  Crash reports not sent (HTTP 500): 1 queued"},
        {429, 1, "⚠️  Crash reports not sent (HTTP 429): 1 queued"},
        {400, 0, "❌ Crash report refused by the server (HTTP 400), dropped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // A folder for each case: in the shared one, the envelope kept after the 500 would be
        // counted again in the 429 case.
        QTemporaryDir dir;
        EnvelopeReceiver receiver(0, c.status);
        test::LogCapture log;
        CrashReporterOptions options = optionsFor(receiver.dsn());
        options.queueDirectory = dir.path();
        CrashReporter reporter(options);
        reporter.captureMessage(QStringLiteral("hello"));
        EXPECT_EQ(flush(reporter), c.pending);
        EXPECT_TRUE(log.containsPrefix(c.logPrefix));
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.envelope")}, QDir::Files).size(), c.pending);
    }
}

TEST_F(CrashReporterTest, TransactionArrivesWithNestedSpans)
{
    EnvelopeReceiver receiver;
    CrashReporter reporter(optionsFor(receiver.dsn()));
    const Transaction payment = reporter.startTransaction(QStringLiteral("payment"), QStringLiteral("payment.flow"));
    ASSERT_TRUE(payment.isRecording());
    const Span tef = payment.startChild(QStringLiteral("http.client"), QStringLiteral("TEF /pagamento"));
    tef.setData(QStringLiteral("amount_cents"), 1250);
    tef.finish();
    const Span order = payment.startChild(QStringLiteral("db.order"), QStringLiteral("record order"));
    const Span lines = order.startChild(QStringLiteral("db.sql"), QStringLiteral("insert order items"));
    lines.finish();
    order.finish(QStringLiteral("internal_error"));
    // Not finished here, so payment.finish() has to close it. It still needs an end time, because
    // the loop below compares the start and end of each span.
    const Span publish = payment.startChild(QStringLiteral("nats.publish"), QStringLiteral("store.s1.orders.created"));
    payment.finish();
    payment.finish();  // a second finish sends nothing more
    ASSERT_EQ(flush(reporter), 0);
    ASSERT_TRUE(receiver.waitFor(1));

    const nlohmann::json record = receiver.received().front();
    EXPECT_EQ(record["items"][0]["header"]["type"], "transaction");
    EXPECT_EQ(record["header"]["trace"]["public_key"], test::kTestPublicKey);
    const nlohmann::json tx = record["items"][0]["payload"];
    EXPECT_EQ(tx["type"], "transaction");
    EXPECT_EQ(tx["transaction"], "payment");
    EXPECT_EQ(tx["release"], "zelbo-kiosk@9.9.9");
    const nlohmann::json trace = tx["contexts"]["trace"];
    EXPECT_EQ(trace["op"], "payment.flow");
    EXPECT_EQ(trace["status"], "ok");
    // The trace id stands in the envelope header as well as in the payload, and the two must
    // agree.
    EXPECT_EQ(record["header"]["trace"]["trace_id"], trace["trace_id"]);
    EXPECT_TRUE(tx["contexts"].contains("os"));
    EXPECT_LE(tx["start_timestamp"].get<double>(), tx["timestamp"].get<double>());

    // Keyed by op so that the order of the spans does not matter. This works because the four ops
    // differ; two spans with the same op would overwrite each other and the size would fall short
    // of 4.
    std::map<std::string, nlohmann::json> byOp;
    for (const auto& span : tx["spans"]) {
        byOp[span["op"]] = span;
        EXPECT_EQ(span["trace_id"], trace["trace_id"]);
        EXPECT_LE(span["start_timestamp"].get<double>(), span["timestamp"].get<double>());
    }
    ASSERT_EQ(byOp.size(), 4u);
    // The transaction itself is the root span, with its id in contexts.trace. Its direct children
    // point there, while db.sql, started from order, points to db.order.
    EXPECT_EQ(byOp["http.client"]["parent_span_id"], trace["span_id"]);
    EXPECT_EQ(byOp["http.client"]["description"], "TEF /pagamento");
    EXPECT_EQ(byOp["http.client"]["data"]["amount_cents"], 1250);
    EXPECT_EQ(byOp["db.sql"]["parent_span_id"], byOp["db.order"]["span_id"]);
    EXPECT_EQ(byOp["db.order"]["status"], "internal_error");
    EXPECT_EQ(byOp["nats.publish"]["status"], "cancelled");  // still open when the payment ended
    EXPECT_EQ(receiver.received().size(), 1u);
}

TEST_F(CrashReporterTest, WithoutAUsableDsnTheClientSaysSoOnceAndDoesNothing)
{
    const struct {
        const char* dsn;
        const char* line;
    } cases[] = {
        {"", "⚠️  Crash reporting disabled: no DSN (set ZELBO_SENTRY_DSN or --sentry-dsn=)"},
        {"https://nokey@reports.example/1", "❌ Crash reporting disabled: invalid DSN (public key must be 32 hexadecimal digits)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dsn);
        test::LogCapture log;
        CrashReporter reporter(optionsFor(QString::fromLatin1(c.dsn)));
        // Compares the whole captured log, so a second line from the constructor would fail too.
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
        EXPECT_FALSE(reporter.isEnabled());
        reporter.captureException(std::runtime_error("ignored"));
        // A disabled client still hands out a transaction, and spans can be started and finished
        // on it without effect, so callers need no isEnabled() check first.
        const Transaction t = reporter.startTransaction(QStringLiteral("page"), QStringLiteral("ui.load"));
        EXPECT_FALSE(t.isRecording());
        t.startChild(QStringLiteral("x")).finish();
        t.finish();
        EXPECT_EQ(flush(reporter), 0);
        // The captured exception must not reach the disk either, or a later start with a valid DSN
        // would find it in the queue.
        EXPECT_EQ(queuedFiles(), 0);
    }
}

}  // namespace
}  // namespace zelbo
