// The kiosk's health reports: the message, the reporter's beat and changes, and what a kiosk sends
// its store's nats-server.
#include "core/clock.h"
#include "data/services/health/health_providers.h"
#include "data/services/health/health_reporter.h"
#include "data/services/health/kiosk_activity.h"
#include "data/services/health/kiosk_health.h"
#include "data/services/out_of_service/out_of_service_providers.h"

#include "events_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimeZone>

#include <stdexcept>

namespace zelbo::test {
namespace {

using namespace std::chrono_literals;

// A moment on one fixed day, so the expected texts and ages below do not depend on when or where
// the test runs.
QDateTime utc(int hour, int minute, int second)
{
    return QDateTime(QDate(2026, 12, 17), QTime(hour, minute, second), Qt::UTC);
}

// The exact text is compared, which also pins the key order. A value that was never learned is
// sent as null, while printerConfigured, outOfService and audioGuidance are plain flags that start
// as false. The sending time is an argument of toJson(), not a part of the health.
TEST(KioskHealthMessage, KeysComeInTheirOrderAndWhatIsUnknownIsNull)
{
    KioskHealth health;
    health.version = QStringLiteral("1.4.0");
    health.startedAt = utc(8, 0, 0);
    health.page = QStringLiteral("welcome");
    EXPECT_EQ(health.toJson(utc(9, 0, 0)).dump(),
              R"({"version":"1.4.0","startedAt":"2026-12-17T08:00:00Z","sentAt":"2026-12-17T09:00:00Z",)"
              R"("page":"welcome","unsyncedOrders":null,"oldestUnsyncedAgeSeconds":null,)"
              R"("lastCatalogueEventAt":null,"lastCatalogueSequence":null,"natsServer":null,"tefReachable":null,)"
              R"("printerConfigured":false,"lastPrintResult":null,"objectStoreReachable":null,"lastErrorAt":null,)"
              R"("lastErrorKind":null,"outOfService":false,"audioGuidance":false})");
}

TEST(KioskHealthMessage, AFullReportGivesTheOldestOrdersAgeAtSending)
{
    KioskHealth health;
    health.page = QStringLiteral("payment");
    health.unsyncedOrders = 2;
    // The report carries an age, not this moment: from 08:58:30 to the sending at 09:00:00 is 90
    // seconds.
    health.oldestUnsyncedAt = utc(8, 58, 30);
    // The same instant written as 05:59 at three hours behind UTC. It must be converted back to
    // 08:59:00Z before it is sent.
    health.lastCatalogueEventAt = utc(8, 59, 0).toTimeZone(QTimeZone(-3 * 3600));
    health.lastCatalogueSequence = 1234;
    health.natsServer = QStringLiteral("nats://127.0.0.1:4222");
    health.tefReachable = true;
    health.printerConfigured = true;
    health.lastPrintResult = QStringLiteral("ok");
    // Known to be unreachable, which must be sent as false and not as the null that stands for
    // unknown.
    health.objectStoreReachable = false;
    health.lastErrorAt = utc(7, 0, 0);
    health.lastErrorKind = QStringLiteral("Failed to publish order");
    health.outOfService = true;
    const auto report = health.toJson(utc(9, 0, 0));
    EXPECT_EQ(report["unsyncedOrders"], 2);
    EXPECT_EQ(report["oldestUnsyncedAgeSeconds"], 90);
    EXPECT_EQ(report["lastCatalogueEventAt"], "2026-12-17T08:59:00Z") << "times are sent in UTC";
    EXPECT_EQ(report["lastCatalogueSequence"], 1234);
    EXPECT_EQ(report["tefReachable"], true);
    EXPECT_EQ(report["objectStoreReachable"], false);
    EXPECT_EQ(report["lastPrintResult"], "ok");
    EXPECT_EQ(report["lastErrorKind"], "Failed to publish order");
    EXPECT_EQ(report["outOfService"], true);
}

// A store id may contain dots, but a kiosk id must be a single part: in NATS a dot starts a new
// part of the subject, "*" and ">" are wildcards, and a space is not allowed. An empty expected
// text means that no subject is given.
TEST(KioskHealthMessage, OnlyIdsThatMakeOneSubjectOfTheKiosksOwnGiveASubject)
{
    const struct {
        const char* store;
        const char* kiosk;
        const char* subject;
    } cases[] = {
        {"loja-1", "k-1", "store.loja-1.kiosks.k-1.health"},
        {"rede.loja-1", "totem-02", "store.rede.loja-1.kiosks.totem-02.health"},
        {"loja-1", "k.1", ""},
        {"loja-1", "*", ""},
        {"loja-1", ">", ""},
        {"loja-1", "k 1", ""},
        {"loja-1", "", ""},
        {"", "k-1", ""},
        {"loja-*", "k-1", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kioskHealthSubject(QString::fromUtf8(c.store), QString::fromUtf8(c.kiosk)),
                  QString::fromUtf8(c.subject))
            << c.store << " / " << c.kiosk;
}

// A reporter over a health the test sets and a sending the test can fail or refuse.
class HealthReporterTest : public ::testing::Test {
protected:
    // Both functions read the fixture's fields when they are called, so a test can change the
    // health or the outcome after the reporter has been made.
    void make(HealthReporter::Timings timings)
    {
        reporter = std::make_unique<HealthReporter>(
            // A copy: QCoro's co_return moves from a non-const lvalue it is given.
            [this]() -> QCoro::Task<KioskHealth> { co_return KioskHealth(health); },
            [this](nlohmann::ordered_json report) -> QCoro::Task<bool> {
                // Thrown inside the coroutine, so the error reaches the reporter when it awaits
                // the task. This stands for a sending that fails, as opposed to one that answers
                // false below.
                if (failing)
                    throw std::runtime_error("no route to the server");
                if (!canSend)
                    co_return false;
                // Reached just when the sending succeeds, so the size of this list is the number
                // of reports that went out.
                sent.push_back(std::move(report));
                co_return true;
            },
            timings);
    }

    // Waits with the event loop running, so the reporter's timers can fire meanwhile. A plain
    // sleep would hold them back and make "nothing was sent" meaningless.
    static void settle(std::chrono::milliseconds time) { QTest::qWait(int(time.count())); }

    KioskHealth health{.page = QStringLiteral("welcome")};
    bool failing = false;
    bool canSend = true;
    std::vector<nlohmann::ordered_json> sent;
    // Declared after the health, the flags and the list its functions use, so it is destroyed
    // before them.
    std::unique_ptr<HealthReporter> reporter;
    LogCapture log;
};

TEST_F(HealthReporterTest, StartSendsAtOnceAndThenOnEveryBeatEvenWithNothingNew)
{
    make({.interval = 150ms, .settle = 10ms});
    reporter->start();
    // Checked with no turn of the event loop in between: the first report goes out within start()
    // itself.
    EXPECT_EQ(sent.size(), 1u);
    // Three reports are the one from start() and two beats, with the health unchanged throughout.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sent.size() >= 3; }, 3000));
    for (const auto& report : sent)
        EXPECT_EQ(report["page"], "welcome");
}

TEST_F(HealthReporterTest, AChangeGoesOutWithinTheSettleTimeOnceForABurstAndNoChangeSendsNothing)
{
    // With a beat of one hour, a second report within this test can come from nothing but a noted
    // change.
    make({.interval = 1h, .settle = 30ms});
    reporter->start();
    ASSERT_EQ(sent.size(), 1u);

    reporter->noteChange();
    // Five times the settle time, enough for a wrongly repeated report to show up.
    settle(150ms);
    EXPECT_EQ(sent.size(), 1u) << "the same health is not sent again before the beat";

    health.page = QStringLiteral("cart");
    // Five notes in a row, without the event loop running between them, must end in one report.
    for (int i = 0; i < 5; ++i)
        reporter->noteChange();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent.size() == 2; }, 3000));
    // The wait above ends as soon as the second report is there, so more time is given for a
    // surplus one to appear before the count is checked again.
    settle(150ms);
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent.back()["page"], "cart");
    EXPECT_EQ(reporter->lastSent()->page, QStringLiteral("cart"));
}

// Two attempts fail here, the one in start() and the one after the page change, but they must
// leave a single warning. The first success afterwards is announced as well.
TEST_F(HealthReporterTest, AFailedSendingIsLoggedOnceAndWhatFollowsStillGoesOut)
{
    make({.interval = 1h, .settle = 10ms});
    failing = true;
    reporter->start();
    health.page = QStringLiteral("cart");
    reporter->noteChange();
    settle(100ms);
    EXPECT_TRUE(sent.empty());
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("⚠️  Health report not sent: "); }),
              1);

    failing = false;
    // The health has not changed since the last failed attempt. It still goes out, because none of
    // its reports was delivered.
    reporter->noteChange();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent.size() == 1; }, 3000));
    EXPECT_TRUE(log.contains("💓 Health reports go out again"));
}

TEST_F(HealthReporterTest, AReportThatCouldNotGoOutIsSentAtTheNextChance)
{
    make({.interval = 1h, .settle = 10ms});
    canSend = false;
    reporter->start();
    EXPECT_TRUE(sent.empty());
    // A refused report must not be remembered as sent. If it were, the unchanged health would be
    // held back at the next note.
    EXPECT_FALSE(reporter->lastSent().has_value());

    canSend = true;
    reporter->noteChange();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sent.size() == 1; }, 3000)) << "unchanged, but never sent";
}

// A kiosk's reports as the back office receives them from a real server.
class HealthReportsOverNats : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.start();
        // The database is opened through the container, so the reporter started from that
        // container sees the events and orders the test puts in.
        database = useDatabaseFile(container, dir.filePath("zelbo.db"));
        service = std::make_shared<NatsService>(server.url(), kStore, server.token(),
                                                [](const QString&, const QByteArray&) {});
        runTask(service->connect());
        backOffice = std::make_unique<RawNatsClient>(server.url(), server.token());
        // Subscribed before any reporter is started: plain NATS keeps no messages for late
        // subscribers, so the first report would be lost otherwise.
        backOffice->subscribe(QStringLiteral("store.loja-1.kiosks.k-1.health"));
    }

    void TearDown() override
    {
        // The test lets go of the reporter first, while the connection it sends through is still
        // open.
        reporter.reset();
        runTask(service->disconnect());
    }

    // The next report, the kiosk's event loop running meanwhile.
    json nextReport()
    {
        // The kiosk runs on this same thread, so waiting for a message alone would stop it from
        // sending. Each round therefore lets its events run and then listens for up to 20 ms, for
        // about five seconds in total.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000) {
            QCoreApplication::processEvents();
            if (auto message = backOffice->nextMessage(20ms)) {
                EXPECT_EQ(message->second.indexOf(server.token()->toUtf8()), -1) << "the token never travels";
                return json::parse(message->second.toStdString());
            }
        }
        // A non-fatal failure, since the fatal assertions of GoogleTest cannot be used in a
        // function that returns a value.
        ADD_FAILURE() << "no health report within 5 s";
        return {};
    }

    QTemporaryDir dir;
    NatsServer server;
    std::shared_ptr<db::AppDatabase> database;
    ProviderContainer container;
    std::shared_ptr<NatsService> service;
    std::unique_ptr<RawNatsClient> backOffice;
    std::shared_ptr<HealthReporter> reporter;
    LogCapture log;
};

TEST_F(HealthReportsOverNats, TheBackOfficeHearsThePageTheCatalogueAndTheOrdersWaiting)
{
    // The beat is an hour away, so each report read after the first one must come from a change
    // the test makes.
    reporter = startHealthReporter(container, service, QStringLiteral("k-1"), {.interval = 1h, .settle = 20ms});
    ASSERT_NE(reporter, nullptr);
    const json first = nextReport();
    EXPECT_EQ(first["page"], "welcome");
    EXPECT_EQ(first["unsyncedOrders"], 0);
    EXPECT_EQ(first["natsServer"], log::maskedUrl(server.url()).toStdString());
    EXPECT_TRUE(first["lastCatalogueEventAt"].is_null());
    EXPECT_EQ(first["printerConfigured"], false);

    container.read(kioskActivityProvider)->setPage(QStringLiteral("cart"));
    EXPECT_EQ(nextReport()["page"], "cart");

    // The event is put straight into the database's queue instead of travelling through the
    // server. The empty last argument gives it no stream position, hence the null sequence below.
    CatalogueEventQueue::forDatabase(database)->push(subjectFor(".products.created"),
                                                     bytes(envelope(productData("p-1"))), {});
    const json afterEvent = nextReport();
    EXPECT_FALSE(afterEvent["lastCatalogueEventAt"].is_null());
    EXPECT_TRUE(afterEvent["lastCatalogueSequence"].is_null()) << "a plain message has no stream position";

    db::OrdersCompanion order;
    order.id = QStringLiteral("o-1");
    order.orderNumber = QStringLiteral("A-001");
    order.storeId = kStore;
    order.status = QStringLiteral("pending");
    order.orderType = QStringLiteral("takeaway");
    order.totalAmount = 31.9;
    order.paymentStatus = QStringLiteral("approved");
    // Two minutes in the past, so the age should be about 120 seconds. The check below accepts 119
    // to leave room for fractions of a second being cut off.
    order.createdAt = Clock::now().addSecs(-120);
    runTask(database->insertOrder(std::move(order)));
    // The order is already stored when the page changes, so the report that this change brings
    // must count it.
    container.read(kioskActivityProvider)->setPage(QStringLiteral("welcome"));
    const json afterOrder = nextReport();
    EXPECT_EQ(afterOrder["unsyncedOrders"], 1);
    EXPECT_GE(afterOrder["oldestUnsyncedAgeSeconds"].get<int>(), 119);
    EXPECT_EQ(afterOrder["outOfService"], false);

    container.read(outOfServiceProvider)->set(true, OutOfServiceSource::backOffice);
    EXPECT_EQ(nextReport()["outOfService"], true);

    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find("kiosks.k-1.health"), std::string::npos) << "a report every 30 s is not logged: " << line;
}

TEST(HealthReportsSubject, IdsThatMakeNoSubjectOfTheKiosksOwnStartNoReporter)
{
    LogCapture log;
    ProviderContainer container;
    // This service is never connected. The ids alone decide that no reporter is started, so no
    // server is needed here.
    auto service = std::make_shared<NatsService>(QStringLiteral("nats://127.0.0.1:1"), kStore, std::nullopt,
                                                 [](const QString&, const QByteArray&) {});
    // This id breaks the rule twice, with a dot and with a wildcard. The caller gets a null
    // pointer and the log says why.
    EXPECT_EQ(startHealthReporter(container, service, QStringLiteral("k.*")), nullptr);
    EXPECT_TRUE(log.contains("⚠️  No health reports: store id \"loja-1\" and kiosk id \"k.*\" do not make a "
                             "subject of this kiosk's own"));
}

}  // namespace
}  // namespace zelbo::test
