// Orders recorded while NATS was away go out, oldest first, once it is back.
#include "data/repositories/order_repository.h"
#include "data/repositories/order_syncer.h"

#include "core/clock.h"
#include "order_test_support.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QTest>

#include <QCoreApplication>

#include <atomic>
#include <future>

#include <nlohmann/json.hpp>

namespace zelbo::test {
namespace {

class OrderSyncTest : public ::testing::Test {
protected:
    OrderModel createOrder(std::shared_ptr<NatsService> nats)
    {
        OrderRepository repository(db.database, std::move(nats));
        return createOrder(repository);
    }
    OrderModel createOrder(OrderRepository& repository)
    {
        return runTask(repository.createOrderFromCart(sampleCart(), PaymentMethodType::creditCard, kStore, kKiosk,
                                                      approvedTef()));
    }
    int failedPublications() const
    {
        int count = 0;
        for (const std::string& line : log.lines())
            count += line.rfind("❌ Failed to publish order to NATS: ", 0) == 0 ? 1 : 0;
        return count;
    }
    std::int64_t unsynced() const
    {
        return db.count(R"(SELECT count(*) FROM "orders" WHERE "synced_at" IS NULL)");
    }
    // The ids of the orders the back office receives within `wait` of each other.
    std::vector<std::string> receivedIds(RawNatsClient& backOffice, std::chrono::milliseconds wait)
    {
        std::vector<std::string> ids;
        while (auto message = backOffice.nextMessage(wait))
            ids.push_back(nlohmann::json::parse(message->second.toStdString())["order"]["id"]);
        return ids;
    }

    ScopedFixedClock clock{orderMoment()};
    OrderDatabase db;
    NatsServer server;
    LogCapture log;
};

TEST_F(OrderSyncTest, OrdersTakenWhileTheServerWasDownGoOutOldestFirstWhenItReturns)
{
    server.start();
    auto nats = connectedService(server);
    auto syncer = std::make_shared<OrderSyncer>(db.database);
    syncer->watch(nats);
    const OrderModel before = createOrder(nats);  // published at once

    QSignalSpy changed(nats.get(), &NatsService::isConnectedChanged);
    server.kill();
    ASSERT_TRUE(changed.wait(3000));
    ASSERT_FALSE(nats->isConnected());

    clock.set(orderMoment().addSecs(60));
    const OrderModel first = createOrder(nats);
    clock.set(orderMoment().addSecs(30));  // the clock went back: stored order still decides
    const OrderModel earlier = createOrder(nats);
    clock.set(orderMoment().addSecs(120));
    const OrderModel last = createOrder(nats);
    EXPECT_EQ(unsynced(), 3);

    QSignalSpy connected(nats.get(), &NatsService::connected);
    server.start();
    RawNatsClient backOffice(server.url(), server.token());
    backOffice.subscribe(kOrdersSubject);
    backOffice.flush();
    ASSERT_TRUE(connected.wait(5000));

    ASSERT_TRUE(QTest::qWaitFor([&] { return unsynced() == 0; }, 5000));
    const std::vector<std::string> expected{earlier.id().toStdString(), first.id().toStdString(),
                                            last.id().toStdString()};
    EXPECT_EQ(receivedIds(backOffice, 300ms), expected) << "oldest first, each once, the synced one not again";
    // The line follows the row's marking on the event loop, which the raw client's wait above does not turn.
    const std::string publishedLine = "✅ Order " + last.orderNumber().toStdString() + " published to NATS";
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.contains(publishedLine); }, 2000));
    Q_UNUSED(before);
}

// The server dies while the rows are written: the client library may still accept the publication
// before the loss is reported, so publishing waits for the server to confirm it before the order
// counts as synced.
TEST_F(OrderSyncTest, ServerKilledWhileAnOrderIsBeingStoredGetsItAfterItsReturn)
{
    server.start();
    auto nats = connectedService(server);
    auto syncer = std::make_shared<OrderSyncer>(db.database);
    syncer->watch(nats);
    OrderRepository repository(db.database, nats);

    // The rows are on their way to the disk when the server dies.
    auto creating = repository.createOrderFromCart(sampleCart(), PaymentMethodType::debitCard, kStore, kKiosk,
                                                   approvedTef());
    server.kill();
    const OrderModel order = runTask(std::move(creating));
    EXPECT_EQ(unsynced(), 1);
    EXPECT_TRUE(log.containsPrefix("❌ Failed to publish order to NATS: ")
                || log.contains("⚠️  NATS not connected. Order " + order.orderNumber().toStdString()
                                + " saved locally, will sync later."));

    QSignalSpy connected(nats.get(), &NatsService::connected);
    server.start();
    RawNatsClient backOffice(server.url(), server.token());
    backOffice.subscribe(kOrdersSubject);
    backOffice.flush();
    ASSERT_TRUE(connected.wait(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return unsynced() == 0; }, 5000));
    EXPECT_EQ(receivedIds(backOffice, 300ms), std::vector<std::string>{order.id().toStdString()});
}

// The server stops answering while an order goes out and comes back before the connection counts
// as lost: the order must not wait for a reconnection that never comes.
TEST_F(OrderSyncTest, AnOrderWhosePublicationTimedOutGoesOutOnTheBackOffWithoutAReconnection)
{
    server.start();
    auto nats = connectedService(server);  // default keep-alive: a 3 s silence is no lost connection
    auto syncer = std::make_shared<OrderSyncer>(db.database, OrderSyncTimings{1000ms, 8000ms});
    syncer->watch(nats);
    RawNatsClient backOffice(server.url(), server.token());
    backOffice.subscribe(kOrdersSubject);
    backOffice.flush();
    QSignalSpy connections(nats.get(), &NatsService::connected);
    OrderRepository repository(db.database, nats, [syncer] { syncer->retryLater(); });

    server.freeze();
    const OrderModel order = createOrder(repository);  // the confirmation never comes
    EXPECT_EQ(unsynced(), 1);
    EXPECT_TRUE(syncer->hasPendingRetry());
    // The first retry finds the server still silent; the next one waits twice as long.
    // Three publication time-outs and the pauses between them: about 9 s, more on a loaded machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return failedPublications() == 3; }, 25000));
    EXPECT_EQ(syncer->retryDelayOf(order.id()), 2000ms);
    server.thaw();

    ASSERT_TRUE(QTest::qWaitFor([&] { return unsynced() == 0; }, 10'000));
    EXPECT_EQ(connections.count(), 0);
    EXPECT_FALSE(log.contains("🔄 Attempting to reconnect to NATS..."));
    // The row is marked synced a moment before the syncer's pass ends and drops its back-off.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !syncer->retryDelayOf(order.id()); }, 5000))
        << "the back-off starts again once it went out";
    // At least once, and every copy is the same order (the back office drops repeats by id).
    const std::vector<std::string> ids = receivedIds(backOffice, 300ms);
    ASSERT_FALSE(ids.empty());
    for (const std::string& id : ids)
        EXPECT_EQ(id, order.id().toStdString());
}

// The server dies with an order in flight and comes back: the reconnection and the back-off both
// want to send it, and the back office gets it once more at most, never zero times.
TEST_F(OrderSyncTest, AnOrderCaughtByAServerCrashArrivesOnceWhenItReturns)
{
    server.start();
    NatsTimings timings;
    timings.reconnectDelay = 1000ms;  // time for the back office to subscribe after the restart
    timings.connectTimeout = 1000ms;
    auto nats = std::make_shared<NatsService>(server.url(), kStore, server.token(),
                                              [](const QString&, const QByteArray&) {}, timings);
    runTask(nats->connect());
    auto syncer = std::make_shared<OrderSyncer>(db.database, OrderSyncTimings{200ms, 400ms});
    syncer->watch(nats);
    OrderRepository repository(db.database, nats, [syncer] { syncer->retryLater(); });

    auto creating = repository.createOrderFromCart(sampleCart(), PaymentMethodType::creditCard, kStore, kKiosk,
                                                   approvedTef());
    server.kill();
    const OrderModel order = runTask(std::move(creating));

    QSignalSpy connected(nats.get(), &NatsService::connected);
    server.start();
    RawNatsClient backOffice(server.url(), server.token());
    backOffice.subscribe(kOrdersSubject);
    backOffice.flush();
    ASSERT_TRUE(connected.wait(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return unsynced() == 0; }, 5000));
    // Let every retry still pending run out, then mark the end of what the kiosk sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !syncer->hasPendingRetry(); }, 5000));
    runTask(nats->publishMessage(kOrdersSubject, {{"order", {{"id", "end"}}}}));

    const std::vector<std::string> expected{order.id().toStdString(), "end"};
    EXPECT_EQ(receivedIds(backOffice, 300ms), expected);
}

TEST_F(OrderSyncTest, RepublishedBodyCarriesTheStoredOrder)
{
    const OrderModel order = createOrder(nullptr);
    server.start();
    auto nats = connectedService(server);
    RawNatsClient backOffice(server.url(), server.token());
    backOffice.subscribe(kOrdersSubject);
    auto syncer = std::make_shared<OrderSyncer>(db.database);

    EXPECT_EQ(runTask(syncer->publishPending(nats)), 1);

    auto message = backOffice.nextMessage(3000ms);
    ASSERT_TRUE(message);
    const nlohmann::json published = nlohmann::json::parse(message->second.toStdString())["order"];
    EXPECT_EQ(published["order_number"], order.orderNumber().toStdString());
    EXPECT_EQ(published["zelbo_id"], "totem-01");
    EXPECT_EQ(published["payment_method"], "credit");
    // The database keeps whole seconds.
    EXPECT_EQ(published["created_at"], "2025-03-07T14:05:09.000Z");
    ASSERT_EQ(published["items"].size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const nlohmann::json& item = published["items"][static_cast<std::size_t>(i)];
        EXPECT_EQ(item["id"], order.items()[i].id().toStdString()) << "lines keep their cart order";
        EXPECT_EQ(item["quantity"], order.items()[i].quantity());
        EXPECT_TRUE(item["options"].is_array() && item["options"].empty());
    }
    EXPECT_TRUE(published["items"][1]["observations"].is_null());
    ASSERT_TRUE(published["tef_data"].is_string());
    EXPECT_EQ(published["tef_data"], approvedTef().toJsonText().toStdString());
    EXPECT_EQ(unsynced(), 0);
}

TEST_F(OrderSyncTest, AnOrderStillBeingPublishedByItsOwnTaskIsNotSentTwice)
{
    server.start();
    auto nats = connectedService(server);
    RawNatsClient backOffice(server.url(), server.token());
    backOffice.subscribe(kOrdersSubject);
    auto syncer = std::make_shared<OrderSyncer>(db.database);
    OrderRepository repository(db.database, nats);

    // The new order's rows are queued first, so the sync's query already sees them unsynced.
    auto creating = repository.createOrderFromCart(sampleCart(), PaymentMethodType::pix, kStore, kKiosk,
                                                   approvedTef());
    auto syncing = syncer->publishPending(nats);
    const OrderModel order = runTask(std::move(creating));
    EXPECT_EQ(runTask(std::move(syncing)), 0);

    EXPECT_EQ(receivedIds(backOffice, 300ms), std::vector<std::string>{order.id().toStdString()});
    EXPECT_EQ(unsynced(), 0);
}

TEST_F(OrderSyncTest, ADisconnectedServiceGetsNothingAndNothingIsMarked)
{
    for (int i = 0; i < 3; ++i) {
        clock.set(orderMoment().addSecs(i));
        createOrder(nullptr);
    }
    server.start();
    auto nats = connectedService(server);
    auto syncer = std::make_shared<OrderSyncer>(db.database);
    // Gone before the sync starts: nothing is marked synced that did not go out.
    QSignalSpy changed(nats.get(), &NatsService::isConnectedChanged);
    server.kill();
    ASSERT_TRUE(changed.wait(3000));

    EXPECT_EQ(runTask(syncer->publishPending(nats)), 0);
    EXPECT_EQ(unsynced(), 3);
}

// Holds the database worker until released, so that a test can act while a pass of the syncer
// waits for its look-up of an order.
class DatabaseHold {
public:
    explicit DatabaseHold(db::AppDatabase& database)
        : _task(database.run([released = _released.get_future().share(), started = _started](SQLite::Database&) {
            *started = true;
            released.wait();
        }))
    {
    }
    ~DatabaseHold() { release(); }
    // Once the worker has reached it, every job queued before it has finished and its result is
    // on its way to the event loop.
    bool started() const { return *_started; }
    void release()
    {
        if (!_done) {
            _done = true;
            _released.set_value();
            runTask(std::move(_task));
        }
    }

private:
    std::promise<void> _released;
    std::shared_ptr<std::atomic<bool>> _started = std::make_shared<std::atomic<bool>>(false);
    QCoro::Task<void> _task;
    bool _done = false;
};

// The connection drops while the pass looks the order up: nothing was sent, so nothing is marked,
// and the order goes out after the reconnection. The service may also be replaced (a configuration
// event) during that look-up: the pass holds it to its end.
TEST_F(OrderSyncTest, AConnectionLostOrReplacedDuringAPassLeavesTheOrderUnsynced)
{
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "service replaced" : "connection lost");
        const OrderModel order = createOrder(nullptr);
        server.start();
        auto nats = connectedService(server);
        auto syncer = std::make_shared<OrderSyncer>(db.database, OrderSyncTimings{200ms, 400ms});

        // A job the worker has already finished lets the pass go on without suspending, so the
        // pass could read the list, look the order up and send it before a hold is queued: its
        // reading of the list waits behind a first hold, its look-up behind a second one.
        auto gate = std::make_unique<DatabaseHold>(*db.database);
        ASSERT_TRUE(QTest::qWaitFor([&] { return gate->started(); }, 5000));
        auto syncing = syncer->publishPending(nats);  // its reading of the unsynced orders is queued
        auto hold = std::make_unique<DatabaseHold>(*db.database);  // ...and its look-up waits behind this
        gate->release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return hold->started(); }, 5000));
        QCoreApplication::processEvents();  // the pass has read the list and asked for the order
        QSignalSpy changed(nats.get(), &NatsService::isConnectedChanged);
        if (replaced) {
            runTask(nats->disconnect());
            nats.reset();
        } else {
            server.kill();
            ASSERT_TRUE(changed.wait(3000));
        }
        hold->release();
        EXPECT_EQ(runTask(std::move(syncing)), 0);
        EXPECT_EQ(unsynced(), 1) << "marked synced although nothing was sent";

        EXPECT_EQ(syncer->retryDelayOf(order.id()), 200ms);

        // The next connection sends it, once its back-off has run out.
        if (replaced)
            server.kill();
        server.start();
        RawNatsClient backOffice(server.url(), server.token());
        backOffice.subscribe(kOrdersSubject);
        backOffice.flush();
        auto next = connectedService(server);
        syncer->watch(next);
        ASSERT_TRUE(QTest::qWaitFor([&] { return unsynced() == 0; }, 5000));
        EXPECT_EQ(receivedIds(backOffice, 300ms), std::vector<std::string>{order.id().toStdString()});
        runTask(next->disconnect());
        server.kill();
        db.raw().exec(R"(DELETE FROM "orders")");
    }
}

// An order stored under a store id that is no valid subject (a configuration since corrected) can
// never go out: it stays unsynced on a back-off of its own and the orders after it still go out.
TEST_F(OrderSyncTest, AnOrderThatCanNeverBePublishedDoesNotHoldUpTheOthers)
{
    OrderRepository offline(db.database, nullptr);
    const OrderModel poisoned = runTask(offline.createOrderFromCart(sampleCart(), PaymentMethodType::pix,
                                                                   QStringLiteral("loja 1"), kKiosk, approvedTef()));
    clock.set(orderMoment().addSecs(10));
    const OrderModel later = createOrder(nullptr);
    server.start();
    RawNatsClient backOffice(server.url(), server.token());
    backOffice.subscribe(QStringLiteral(">"));
    backOffice.flush();
    auto nats = connectedService(server);
    auto syncer = std::make_shared<OrderSyncer>(db.database, OrderSyncTimings{300ms, 1200ms});

    EXPECT_EQ(runTask(syncer->publishPending(nats)), 1);
    EXPECT_EQ(receivedIds(backOffice, 300ms), std::vector<std::string>{later.id().toStdString()})
        << "nothing may reach another subject";
    EXPECT_EQ(unsynced(), 1);
    EXPECT_TRUE(log.containsPrefix("❌ Failed to publish order to NATS: Invalid subject \"store.loja 1.orders.created\""));
    EXPECT_EQ(syncer->retryDelayOf(poisoned.id()), 300ms);
    EXPECT_TRUE(syncer->hasPendingRetry());

    // A new order left unsynced meanwhile goes out on its own first retry, not behind the poisoned one's.
    syncer->watch(nats);
    ASSERT_TRUE(QTest::qWaitFor([&] { return syncer->retryDelayOf(poisoned.id()) == 1200ms; }, 10000));
    clock.set(orderMoment().addSecs(20));
    const OrderModel newer = createOrder(nullptr);
    syncer->retryLater();
    ASSERT_TRUE(QTest::qWaitFor([&] { return unsynced() == 1; }, 5000));
    EXPECT_EQ(receivedIds(backOffice, 300ms), std::vector<std::string>{newer.id().toStdString()});
    EXPECT_EQ(syncer->retryDelayOf(poisoned.id()), 1200ms) << "its back-off tops out at the longest retry";
}

}  // namespace
}  // namespace zelbo::test
