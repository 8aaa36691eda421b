// With a stream that keeps the store's orders, an order counts as sent once the stream has
// acknowledged it, and one sent again is kept once.
#include "data/repositories/order_repository.h"
#include "data/repositories/order_syncer.h"

#include "core/clock.h"
#include "order_test_support.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace zelbo::test {
namespace {

const QString kOrdersStream = QStringLiteral("LOJA1_ORDERS");

class OrderJetStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.enableJetStream();
        server.start();
        backOffice = std::make_unique<RawNatsClient>(server.url(), server.token());
    }

    std::shared_ptr<NatsService> kioskService()
    {
        NatsTimings timings;
        timings.reconnectDelay = 200ms;
        timings.connectTimeout = 1000ms;
        auto service = std::make_shared<NatsService>(server.url(), kStore, server.token(),
                                                     [](const QString&, const QByteArray&) {}, timings);
        service->useJetStream(kKiosk, [](const QString&, const QByteArray&, std::shared_ptr<StreamDelivery>) {});
        runTask(service->connect());
        return service;
    }

    OrderModel createOrder(std::shared_ptr<NatsService> nats)
    {
        OrderRepository repository(db.database, std::move(nats));
        return runTask(repository.createOrderFromCart(sampleCart(), PaymentMethodType::creditCard, kStore, kKiosk,
                                                      approvedTef()));
    }
    std::int64_t unsynced() const { return db.count(R"(SELECT count(*) FROM "orders" WHERE "synced_at" IS NULL)"); }

    ScopedFixedClock clock{orderMoment()};
    OrderDatabase db;
    NatsServer server;
    std::unique_ptr<RawNatsClient> backOffice;
    LogCapture log;
};

TEST_F(OrderJetStreamTest, AnOrderSentAgainAfterALostAcknowledgementIsStoredOnce)
{
    backOffice->createStream(kOrdersStream, {kOrdersSubject});
    backOffice->subscribe(kOrdersSubject);
    auto nats = kioskService();
    EXPECT_EQ(nats->ordersStream(), kOrdersStream);
    EXPECT_TRUE(log.contains("✅ Orders are stored in JetStream stream LOJA1_ORDERS and count as sent once it "
                             "acknowledges them"));

    const OrderModel order = createOrder(nats);
    EXPECT_EQ(unsynced(), 0);
    EXPECT_EQ(backOffice->streamMessages(kOrdersStream), 1);
    // Plain subscribers of the back office still receive it.
    const auto received = backOffice->nextMessage(5000ms);
    ASSERT_TRUE(received);
    EXPECT_EQ(nlohmann::json::parse(received->second.toStdString())["order"]["id"], order.id().toStdString());

    // The acknowledgement was lost: the kiosk still counts the order as unsent and sends it again.
    db.raw().exec(R"(UPDATE "orders" SET "synced_at" = NULL)");
    auto syncer = std::make_shared<OrderSyncer>(db.database);
    log.clear();
    EXPECT_EQ(runTask(syncer->publishPending(nats)), 1);
    EXPECT_EQ(unsynced(), 0);
    EXPECT_EQ(backOffice->streamMessages(kOrdersStream), 1);
    EXPECT_TRUE(log.contains("📤 Stream LOJA1_ORDERS already held message " + order.id().toStdString()));
    const QJsonObject message = backOffice->jetStream(QStringLiteral("STREAM.MSG.GET.") + kOrdersStream,
                                                      {{QStringLiteral("seq"), 1}});
    EXPECT_EQ(message.value(QStringLiteral("message")).toObject().value(QStringLiteral("subject")).toString(),
              kOrdersSubject);
}

TEST_F(OrderJetStreamTest, AnOrderTheStreamRefusesStaysUnsynced)
{
    // Full after one order, and refusing more rather than dropping old ones.
    backOffice->jetStream(QStringLiteral("STREAM.CREATE.") + kOrdersStream,
                          {{QStringLiteral("name"), kOrdersStream},
                           {QStringLiteral("subjects"), QJsonArray{kOrdersSubject}},
                           {QStringLiteral("storage"), QStringLiteral("file")},
                           {QStringLiteral("max_msgs"), 1},
                           {QStringLiteral("discard"), QStringLiteral("new")}});
    auto nats = kioskService();
    createOrder(nats);
    EXPECT_EQ(unsynced(), 0);

    log.clear();
    clock.set(orderMoment().addSecs(60));
    createOrder(nats);
    EXPECT_EQ(unsynced(), 1);
    EXPECT_EQ(backOffice->streamMessages(kOrdersStream), 1);
    EXPECT_TRUE(log.containsPrefix("❌ Failed to publish order to NATS: "));
}

TEST_F(OrderJetStreamTest, WithoutAnOrdersStreamOrdersArePublishedAsBefore)
{
    backOffice->subscribe(kOrdersSubject);
    auto nats = kioskService();
    EXPECT_FALSE(nats->ordersStream());
    const OrderModel order = createOrder(nats);
    EXPECT_EQ(unsynced(), 0);
    ASSERT_TRUE(backOffice->nextMessage(5000ms));
    EXPECT_TRUE(log.contains("✅ Order " + order.orderNumber().toStdString() + " published to NATS"));
}

// A stream the kiosk did not find when it connected (made since, or the lookup not answered while
// the server was busy) still keeps an order sent again once: plain publishes carry the order's id.
TEST_F(OrderJetStreamTest, AStreamTheKioskDidNotFindStillKeepsAnOrderSentAgainOnce)
{
    auto nats = kioskService();
    ASSERT_FALSE(nats->ordersStream());
    backOffice->createStream(kOrdersStream, {kOrdersSubject});

    const OrderModel order = createOrder(nats);
    EXPECT_EQ(unsynced(), 0);
    db.raw().exec(R"(UPDATE "orders" SET "synced_at" = NULL)");
    auto syncer = std::make_shared<OrderSyncer>(db.database);
    EXPECT_EQ(runTask(syncer->publishPending(nats)), 1);
    EXPECT_EQ(unsynced(), 0);

    EXPECT_EQ(backOffice->streamMessages(kOrdersStream), 1);
    const QJsonObject message = backOffice->jetStream(QStringLiteral("STREAM.MSG.GET.") + kOrdersStream,
                                                      {{QStringLiteral("seq"), 1}});
    const QByteArray headers = QByteArray::fromBase64(
        message.value(QStringLiteral("message")).toObject().value(QStringLiteral("hdrs")).toString().toLatin1());
    EXPECT_TRUE(headers.contains("Nats-Msg-Id: " + order.id().toUtf8() + "\r\n")) << headers.toStdString();
}

// The orders stream kept on every node of a three-node cluster: losing the node the kiosk is on
// while it records an order costs no order and stores none twice.
TEST(OrderClusterTest, AnOrderRecordedWhileTheKiosksNodeDiesReachesTheStreamOnce)
{
    ScopedFixedClock clock{orderMoment()};
    OrderDatabase db;
    LogCapture log;
    NatsCluster cluster;
    cluster.start();
    {
        RawNatsClient admin(cluster.node(0).url(), cluster.token());
        admin.createStream(kOrdersStream, {kOrdersSubject}, NatsCluster::size);
    }
    NatsTimings timings;
    timings.connectTimeout = 1000ms;
    auto nats = std::make_shared<NatsService>(cluster.urls(), kStore, cluster.token(),
                                              [](const QString&, const QByteArray&) {}, timings);
    nats->useJetStream(kKiosk, [](const QString&, const QByteArray&, std::shared_ptr<StreamDelivery>) {});
    runTask(nats->connect());
    ASSERT_EQ(nats->ordersStream(), kOrdersStream);
    const int lost = cluster.nodeOnPort(QUrl(nats->connectedServer()).port());
    ASSERT_GE(lost, 0);
    RawNatsClient backOffice(cluster.node((lost + 1) % NatsCluster::size).url(), cluster.token());
    const auto unsynced = [&] { return db.count(R"(SELECT count(*) FROM "orders" WHERE "synced_at" IS NULL)"); };
    const auto record = [&] {
        OrderRepository repository(db.database, nats);
        return runTask(repository.createOrderFromCart(sampleCart(), PaymentMethodType::creditCard, kStore, kKiosk,
                                                      approvedTef()));
    };

    const OrderModel before = record();
    EXPECT_EQ(unsynced(), 0);
    cluster.node(lost).kill();
    clock.set(orderMoment().addSecs(60));
    const OrderModel during = record();  // kept to be sent again: its node is gone
    EXPECT_NE(during.id(), before.id());

    // The kiosk is on another node within its reconnection delay (5 s); the syncer sends what waits,
    // and the first order once more as if its acknowledgement had been lost: the stream keeps one
    // message per order id whichever node took it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return nats->isConnected() && cluster.nodeOnPort(QUrl(nats->connectedServer()).port()) != lost; },
        20000));
    db.raw().exec(R"(UPDATE "orders" SET "synced_at" = NULL)");
    auto syncer = std::make_shared<OrderSyncer>(db.database);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            runTask(syncer->publishPending(nats));
            return unsynced() == 0;
        },
        20000));
    EXPECT_EQ(backOffice.streamMessages(kOrdersStream), 2);
    runTask(nats->disconnect());
}

}  // namespace
}  // namespace zelbo::test
