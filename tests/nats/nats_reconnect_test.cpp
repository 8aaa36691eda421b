// Losing the server and getting it back: our own reconnection, frozen servers, disconnect.
#include "data/services/nats/nats_service.h"
#include "data/services/nats/nats_setup.h"

#include "core/errors.h"
#include "nats_test_support.h"
#include "support/log_capture.h"
#include "support/nats_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace zelbo::test {
namespace {

const QString kStore = QStringLiteral("loja-7");
const QString kSubject = QStringLiteral("store.loja-7.products.created");

class NatsReconnectTest : public ::testing::Test {
protected:
    std::unique_ptr<NatsService> makeService(QString url, NatsTimings timings = quickTimings())
    {
        return std::make_unique<NatsService>(std::move(url), kStore, server.token(), inbox.handler(),
                                             timings);
    }
    bool waitForLine(const std::string& prefix, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return log.containsPrefix(prefix); }, timeoutMs);
    }
    // The seven subscriptions work again: one message in, delivered exactly once.
    void expectDeliveredOnce()
    {
        ASSERT_TRUE(server.waitForSubscriptions(QStringLiteral("zelbo-loja-7"), 7));
        RawNatsClient backOffice(server.url(), server.token());
        const size_t before = inbox.messages().size();
        backOffice.publish(kSubject, R"({"probe":1})");
        backOffice.publish(kSubject, R"({"probe":2})");
        ASSERT_TRUE(inbox.waitForCount(before + 2));
        EXPECT_EQ(inbox.messages().size(), before + 2);
        EXPECT_EQ(inbox.messages()[before].second, QByteArray(R"({"probe":1})"));
    }

    NatsServer server;
    Inbox inbox;
    LogCapture log;
};

TEST_F(NatsReconnectTest, UnreachableAtStartConnectsThroughTheFiveSecondRetry)
{
    const int port = NatsServer::freePort();
    // The real delays: five seconds between attempts, five seconds per attempt.
    auto service = makeService(QStringLiteral("nats://127.0.0.1:%1").arg(port), NatsTimings{});
    QSignalSpy connected(service.get(), &NatsService::connected);

    EXPECT_FALSE(runTask(initializeNats(service.get())));
    EXPECT_TRUE(log.containsPrefix("❌ Failed to connect to NATS: "));
    EXPECT_TRUE(log.containsPrefix("❌ NATS initialization failed: "));
    EXPECT_FALSE(service->isConnected());
    EXPECT_TRUE(service->hasPendingReconnect());

    server.start(port);
    ASSERT_TRUE(connected.wait(12000));
    EXPECT_TRUE(service->isConnected());
    EXPECT_TRUE(log.contains("🔄 Attempting to reconnect to NATS..."));
    EXPECT_TRUE(log.contains("✅ Subscribed to store.loja-7 events"));
    expectDeliveredOnce();
}

TEST_F(NatsReconnectTest, KilledServerIsNoticedAtOnceAndRetriedUntilItReturns)
{
    server.start();
    auto service = makeService(server.url());
    runTask(service->connect());
    QSignalSpy changed(service.get(), &NatsService::isConnectedChanged);
    QSignalSpy connected(service.get(), &NatsService::connected);

    server.kill();
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_FALSE(service->isConnected());
    EXPECT_TRUE(log.contains("📡 NATS status: disconnected"));
    EXPECT_TRUE(log.contains("⚠️  Disconnected from NATS"));
    // While it is away, attempts fail and the next one is already scheduled.
    ASSERT_TRUE(waitForLine("❌ Reconnection failed: "));
    EXPECT_TRUE(service->hasPendingReconnect());

    server.start();
    ASSERT_TRUE(connected.wait(5000));
    EXPECT_TRUE(service->isConnected());
    EXPECT_EQ(server.clientNames(), QStringList{QStringLiteral("zelbo-loja-7")});
    expectDeliveredOnce();
}

TEST_F(NatsReconnectTest, FrozenServerIsNoticedAndAttemptsAgainstItTimeOut)
{
    server.start();
    NatsTimings timings = quickTimings();
    timings.pingInterval = 300ms;
    auto service = makeService(server.url(), timings);
    runTask(service->connect());
    QSignalSpy connected(service.get(), &NatsService::connected);

    server.freeze();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->isConnected(); }, 10000));
    EXPECT_TRUE(log.contains("📡 NATS status: disconnected"));
    // The server accepts the socket but never answers: the attempt gives up at its limit.
    ASSERT_TRUE(waitForLine("❌ Failed to connect to NATS: Connection timed out after 1000 ms"));
    EXPECT_TRUE(waitForLine("❌ Reconnection failed: Connection timed out after 1000 ms"));

    server.thaw();
    ASSERT_TRUE(connected.wait(10000));
    // Attempts abandoned while it was frozen leave nothing open behind.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return server.clientNames() == QStringList{QStringLiteral("zelbo-loja-7")}; }, 5000))
        << server.clientNames().join(',').toStdString();
    expectDeliveredOnce();
}

TEST_F(NatsReconnectTest, DisconnectCancelsAPendingReconnection)
{
    // A retry pending after a failed start, and one pending after a lost connection.
    for (const bool wasConnected : {false, true}) {
        SCOPED_TRACE(wasConnected ? "after a lost connection" : "after a failed start");
        NatsServer peer;
        const int port = NatsServer::freePort();
        auto service = makeService(QStringLiteral("nats://127.0.0.1:%1").arg(port));
        if (wasConnected) {
            peer.start(port);
            runTask(service->connect());
            peer.kill();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !service->isConnected(); }, 2000));
        } else {
            EXPECT_ANY_THROW(runTask(service->connect()));
        }
        ASSERT_TRUE(service->hasPendingReconnect());

        runTask(service->disconnect());
        EXPECT_FALSE(service->hasPendingReconnect());
        log.clear();
        peer.start(port);
        QSignalSpy connected(service.get(), &NatsService::connected);
        EXPECT_FALSE(connected.wait(1500));
        EXPECT_FALSE(log.containsPrefix("🔄"));
        EXPECT_FALSE(service->isConnected());
    }
}

TEST_F(NatsReconnectTest, DisconnectDuringAnAttemptLeavesNoConnectionBehind)
{
    server.start();
    NatsTimings timings = quickTimings();
    timings.connectTimeout = 4000ms;
    auto service = makeService(server.url(), timings);

    server.freeze();
    auto attempt = service->connect();
    auto sharedAttempt = service->connect();
    runTask(service->disconnect());
    server.thaw();
    EXPECT_THROW(runTask(std::move(attempt)), ZelboException);
    EXPECT_THROW(runTask(std::move(sharedAttempt)), ZelboException);
    EXPECT_TRUE(log.contains("❌ Failed to connect to NATS: Exception: NATS connection attempt cancelled by disconnect"));
    EXPECT_FALSE(service->isConnected());
    EXPECT_FALSE(service->hasPendingReconnect());
    // The attempt did reach the server after the thaw, and was closed at once.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return server.monitor(QStringLiteral("varz")).value("total_connections").toInt() >= 1; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.clientNames().isEmpty(); }, 5000))
        << server.clientNames().join(',').toStdString();
}

TEST_F(NatsReconnectTest, ServiceDestroyedDuringAnAttemptClosesWhatTheAttemptOpens)
{
    server.start();
    NatsTimings timings = quickTimings();
    timings.connectTimeout = 4000ms;
    auto service = makeService(server.url(), timings);

    server.freeze();
    auto attempt = service->connect();
    service.reset();
    server.thaw();
    EXPECT_THROW(runTask(std::move(attempt)), ZelboException);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return server.monitor(QStringLiteral("varz")).value("total_connections").toInt() >= 1; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.clientNames().isEmpty(); }, 5000))
        << server.clientNames().join(',').toStdString();
}

}  // namespace
}  // namespace zelbo::test
