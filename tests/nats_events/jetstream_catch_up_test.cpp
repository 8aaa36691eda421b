// A kiosk that was away reads the catalogue events it missed from a JetStream stream, in stream
// order, and ends with the database of a kiosk that was online all along.
#include "data/database/app_database.h"
#include "data/services/nats/catalogue_event_queue.h"
#include "data/services/nats/nats_service.h"
#include "data/services/nats/nats_setup.h"
#include "support/log_capture.h"
#include "support/nats_server.h"
#include "support/run_task.h"
#include "table_rows.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace zelbo::test {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

const QString kStore = QStringLiteral("loja-1");
const QString kKiosk = QStringLiteral("totem-01");
const QString kStream = QStringLiteral("LOJA1_CATALOGUE");
const QString kCatalogueSubjects = QStringLiteral("store.loja-1.products.*,store.loja-1.categories.*,"
                                                  "store.loja-1.config.updated");

// One local database and what its kiosk has received.
struct Kiosk {
    Kiosk() : database(std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(dir.filePath("zelbo.db"))))
    {
    }

    std::shared_ptr<CatalogueEventQueue> events() const { return CatalogueEventQueue::forDatabase(database); }

    std::vector<std::string> rows(std::string sql) const { return tableRows(*database, std::move(sql)); }

    // Everything catalogue events can change, independent of the order rows were written in.
    std::vector<std::string> catalogue() const
    {
        std::vector<std::string> all;
        for (const char* table : {"products", "categories"})
            for (auto& row : rows(std::string("SELECT * FROM ") + table + " ORDER BY id"))
                all.push_back(std::string(table) + ": " + row);
        for (auto& row : rows("SELECT store_configuration FROM zelbo_config"))
            all.push_back("config: " + row);
        return all;
    }

    void insertConfigRow() const
    {
        auto job = [](SQLite::Database& db) {
            db.exec("INSERT INTO zelbo_config (store_id, zelbo_id, api_key, api_base_url, nats_url, "
                    "store_configuration, last_sync_at, updated_at) VALUES ('loja-1', 'totem-01', 'key', "
                    "'http://127.0.0.1:1', 'nats://127.0.0.1:4222', '{}', 1700000000, 1700000100)");
        };
        runTask(database->run(std::move(job)));
    }

    QTemporaryDir dir;
    std::shared_ptr<db::AppDatabase> database;
};

// Creates, updates and deletes of products and categories, and a few configuration updates, over
// a small set of ids so that later events overwrite and remove what earlier ones wrote.
std::vector<std::pair<QString, QByteArray>> catalogueEvents(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::pair<QString, QByteArray>> events;
    for (int i = 0; i < count; ++i) {
        const int kind = int(random() % 20);
        json envelope{{"store_id", "loja-1"}, {"timestamp", "2025-03-02T11:30:00Z"}};
        QString subject;
        if (kind < 10) {
            const std::string id = "p" + std::to_string(random() % 40);
            envelope["product_id"] = id;
            envelope["data"] = {{"id", id},
                                {"store_id", "loja-1"},
                                {"name", "Produto " + std::to_string(i)},
                                {"base_price", 5.0 + double(random() % 4000) / 100.0},
                                {"category_ids", {"c" + std::to_string(random() % 8)}},
                                {"available", random() % 5 != 0},
                                {"created_at", "2025-03-01T10:00:00Z"},
                                {"updated_at", "2025-03-02T11:30:00Z"}};
            subject = kind < 5 ? QStringLiteral(".products.created") : QStringLiteral(".products.updated");
        } else if (kind < 14) {
            envelope["product_id"] = "p" + std::to_string(random() % 40);
            subject = QStringLiteral(".products.deleted");
        } else if (kind < 17) {
            const std::string id = "c" + std::to_string(random() % 8);
            envelope["category_id"] = id;
            envelope["data"] = {{"id", id},
                                {"store_id", "loja-1"},
                                {"name", "Categoria " + std::to_string(i)},
                                {"sort_order", int(random() % 10)},
                                {"created_at", "2025-03-01T10:00:00Z"}};
            subject = QStringLiteral(".categories.updated");
        } else if (kind < 19) {
            envelope["category_id"] = "c" + std::to_string(random() % 8);
            subject = QStringLiteral(".categories.deleted");
        } else {
            envelope["data"] = {{"storeName", "Loja " + std::to_string(i)}};
            subject = QStringLiteral(".config.updated");
        }
        events.emplace_back(QStringLiteral("store.") + kStore + subject, QByteArray::fromStdString(envelope.dump()));
    }
    return events;
}

class JetStreamCatchUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.enableJetStream();
        server.start();
        backOffice = std::make_unique<RawNatsClient>(server.url(), server.token());
        online.insertConfigRow();
        away.insertConfigRow();
        // The reference kiosk hears every event live, through plain subscriptions.
        reference = buildNatsService(NatsConfig{server.url(), kStore, server.token()}, online.database, [] {});
        runTask(reference->connect());
        ASSERT_TRUE(server.waitForSubscriptions(QStringLiteral("zelbo-") + kStore, 7));
    }

    void TearDown() override
    {
        if (kiosk)
            runTask(kiosk->disconnect());
        if (reference)
            runTask(reference->disconnect());
    }

    // The away kiosk's service as start-up makes it: catch-up through the consumer named after it.
    std::unique_ptr<NatsService> startKiosk(JetStreamTuning tuning = {})
    {
        auto service = std::make_unique<NatsService>(server.url(), kStore, server.token(),
                                                     [](const QString&, const QByteArray&) {});
        const auto events = away.events();
        service->useJetStream(
            kKiosk,
            [events](const QString& subject, const QByteArray& payload, std::shared_ptr<StreamDelivery> delivery) {
                events->push(subject, payload, [] {}, std::move(delivery));
            },
            tuning);
        runTask(service->connect());
        return service;
    }

    // Publishes every event and waits until the reference kiosk has applied all of them.
    void publishAll(const std::vector<std::pair<QString, QByteArray>>& events)
    {
        const auto before = online.events()->handledCount();
        for (const auto& [subject, payload] : events)
            backOffice->publish(subject, payload);
        published += events.size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return online.events()->handledCount() >= before + events.size(); },
                                    30000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return online.events()->isIdle(); }, 10000));
    }

    QJsonObject consumer()
    {
        return backOffice->jetStream(QStringLiteral("CONSUMER.INFO.") + kStream + u'.' + kKiosk);
    }

    // Until the consumer has nothing left to deliver and every delivered event is acknowledged. The
    // live subscriber may see an event before the stream has stored it: the acknowledged sequence
    // must also have reached every event published (one stream sequence each).
    void waitCaughtUp()
    {
        const bool caughtUp = QTest::qWaitFor(
            [&] {
                const QJsonObject info = consumer();
                const qint64 acknowledged =
                    info.value(QStringLiteral("ack_floor")).toObject().value(QStringLiteral("stream_seq")).toInteger();
                return acknowledged >= qint64(published) && info.value(QStringLiteral("num_pending")).toInteger() == 0
                       && info.value(QStringLiteral("num_ack_pending")).toInteger() == 0
                       && away.events()->isIdle();
            },
            30000);
        ASSERT_TRUE(caughtUp) << QJsonDocument(consumer()).toJson().toStdString();
    }

    NatsServer server;
    std::unique_ptr<RawNatsClient> backOffice;
    std::size_t published = 0;  // events published to the stream's subjects in this test
    Kiosk online;
    Kiosk away;
    std::unique_ptr<NatsService> reference;
    std::unique_ptr<NatsService> kiosk;
    LogCapture log;
};

TEST_F(JetStreamCatchUpTest, EventsPublishedWhileTheKioskWasStoppedAreAppliedWhenItStarts)
{
    backOffice->createStream(kStream, kCatalogueSubjects.split(u','));
    const auto events = catalogueEvents(510, 7);
    const std::vector<std::pair<QString, QByteArray>> first(events.begin(), events.begin() + 10);
    const std::vector<std::pair<QString, QByteArray>> missed(events.begin() + 10, events.end());

    kiosk = startKiosk();
    EXPECT_EQ(kiosk->catalogueStream(), kStream);
    publishAll(first);
    waitCaughtUp();
    runTask(kiosk->disconnect());
    kiosk.reset();

    publishAll(missed);
    ASSERT_NE(away.catalogue(), online.catalogue());

    log.clear();
    kiosk = startKiosk();
    waitCaughtUp();
    EXPECT_EQ(away.catalogue(), online.catalogue());
    EXPECT_TRUE(log.contains("✅ Reading store.loja-1 events from JetStream stream LOJA1_CATALOGUE as consumer "
                             "totem-01"));
    EXPECT_TRUE(log.contains("✅ Subscribed to store.loja-1 events"));
    EXPECT_FALSE(log.containsPrefix("⚠️  No JetStream stream keeps"));
    // Live events after the catch-up keep arriving through the same consumer.
    publishAll(catalogueEvents(20, 99));
    waitCaughtUp();
    EXPECT_EQ(away.catalogue(), online.catalogue());
}

// The kiosk dies while catching up: events delivered to it but not stored (or stored but not yet
// acknowledged) are delivered again, ahead of everything after them.
TEST_F(JetStreamCatchUpTest, AKioskKilledDuringItsCatchUpEndsEqualAfterRestarting)
{
    backOffice->createStream(kStream, kCatalogueSubjects.split(u','));
    // Creates the consumer, so that the events below count as missed by this kiosk.
    runTask(startKiosk()->disconnect());
    publishAll(catalogueEvents(500, 11));

    struct Case {
        const char* name;
        // How far the first run gets before it is killed: events stored by the kiosk.
        std::uint64_t storedBeforeKill;
    };
    for (const Case& c : {Case{"nothing stored", 0}, Case{"part stored", 120}}) {
        SCOPED_TRACE(c.name);
        JetStreamTuning slow;
        slow.batch = 10;
        slow.maxAckPending = 40;
        if (c.storedBeforeKill == 0) {
            // Receives events and dies before storing any.
            auto received = std::make_shared<int>(0);
            auto dying = std::make_unique<NatsService>(server.url(), kStore, server.token(),
                                                       [](const QString&, const QByteArray&) {});
            dying->useJetStream(
                kKiosk, [received](const QString&, const QByteArray&, std::shared_ptr<StreamDelivery>) { ++*received; },
                slow);
            runTask(dying->connect());
            ASSERT_TRUE(QTest::qWaitFor([&] { return *received >= 40; }, 10000));
            dying.reset();  // no disconnect: the process is gone
        } else {
            const auto before = away.events()->handledCount();
            auto dying = startKiosk(slow);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return away.events()->handledCount() >= before + c.storedBeforeKill; }, 10000));
            dying.reset();
            ASSERT_TRUE(QTest::qWaitFor([&] { return away.events()->isIdle(); }, 10000));
        }
        ASSERT_GT(consumer().value(QStringLiteral("num_ack_pending")).toInteger(), 0)
            << "the kill must leave delivered events unacknowledged";

        log.clear();
        kiosk = startKiosk();
        EXPECT_TRUE(log.containsPrefix("✅ Reading store.loja-1 events from JetStream stream LOJA1_CATALOGUE as "
                                       "consumer totem-01 from stream sequence "));
        waitCaughtUp();
        EXPECT_EQ(away.catalogue(), online.catalogue());
        runTask(kiosk->disconnect());
        kiosk.reset();
        // Back to the state before the kill, for the next case: stopped with events left to read.
        publishAll(catalogueEvents(500, 13 + unsigned(c.storedBeforeKill)));
    }
}

// Events that arrive while the connection is lost are read once it is back.
TEST_F(JetStreamCatchUpTest, ALostConnectionResumesWhereItStopped)
{
    backOffice->createStream(kStream, kCatalogueSubjects.split(u','));
    NatsTimings quick;
    quick.reconnectDelay = 200ms;
    quick.connectTimeout = 1000ms;
    kiosk = std::make_unique<NatsService>(server.url(), kStore, server.token(),
                                          [](const QString&, const QByteArray&) {}, quick);
    const auto events = away.events();
    kiosk->useJetStream(kKiosk, [events](const QString& subject, const QByteArray& payload,
                                         std::shared_ptr<StreamDelivery> delivery) {
        events->push(subject, payload, [] {}, std::move(delivery));
    });
    runTask(kiosk->connect());
    publishAll(catalogueEvents(50, 21));
    waitCaughtUp();

    // The reference kiosk goes down with the server too; it is reconnected by hand below.
    server.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !kiosk->isConnected(); }, 5000));
    server.start();
    backOffice = std::make_unique<RawNatsClient>(server.url(), server.token());
    reference = buildNatsService(NatsConfig{server.url(), kStore, server.token()}, online.database, [] {});
    runTask(reference->connect());
    ASSERT_TRUE(server.waitForSubscriptions(QStringLiteral("zelbo-") + kStore, 7));
    // Published before the kiosk is back: only the stream has them for it.
    publishAll(catalogueEvents(200, 22));
    ASSERT_TRUE(QTest::qWaitFor([&] { return kiosk->isConnected(); }, 10000));
    waitCaughtUp();
    EXPECT_EQ(away.catalogue(), online.catalogue());
}

// Without a stream, or without JetStream at all, the kiosk subscribes as it always did and says
// what it cannot do.
TEST_F(JetStreamCatchUpTest, WithoutAStreamTheKioskSubscribesToTheSevenSubjectsAndSaysSo)
{
    NatsServer plainServer;
    plainServer.start();
    for (NatsServer* s : {&server, &plainServer}) {
        SCOPED_TRACE(s == &server ? "JetStream without a stream" : "no JetStream");
        auto service = std::make_unique<NatsService>(s->url(), kStore, s->token(),
                                                     [](const QString&, const QByteArray&) {});
        bool streamed = false;
        service->useJetStream(kKiosk, [&streamed](const QString&, const QByteArray&, std::shared_ptr<StreamDelivery>) {
            streamed = true;
        });
        log.clear();
        runTask(service->connect());
        EXPECT_TRUE(s->waitForSubscriptions(QStringLiteral("zelbo-") + kStore, 7));
        EXPECT_FALSE(service->catalogueStream());
        EXPECT_FALSE(service->ordersStream());
        const auto lines = log.lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             "⚠️  No JetStream stream keeps store.loja-1 events: events published while the kiosk "
                             "is disconnected cannot be recovered"),
                  1);
        EXPECT_TRUE(log.contains("✅ Subscribed to store.loja-1 events"));
        EXPECT_FALSE(log.containsPrefix("❌"));
        runTask(service->disconnect());
        EXPECT_FALSE(streamed);
    }
}

// A store's three-node cluster with the catalogue stream kept on every node: the kiosk is given
// all three servers, and losing the one it is on costs it no event.
TEST(NatsClusterCatchUpTest, TheKioskMovesToAnotherNodeWhenItsNodeDiesAndMissesNoEvent)
{
    LogCapture log;
    NatsCluster cluster;
    cluster.start();
    Kiosk kiosk;
    Kiosk online;
    kiosk.insertConfigRow();
    online.insertConfigRow();

    auto service = std::make_unique<NatsService>(cluster.urls(), kStore, cluster.token(),
                                                 [](const QString&, const QByteArray&) {});
    const auto events = kiosk.events();
    service->useJetStream(kKiosk, [events](const QString& subject, const QByteArray& payload,
                                           std::shared_ptr<StreamDelivery> delivery) {
        events->push(subject, payload, [] {}, std::move(delivery));
    });
    {
        RawNatsClient admin(cluster.node(0).url(), cluster.token());
        admin.createStream(kStream, kCatalogueSubjects.split(u','), NatsCluster::size);
    }
    runTask(service->connect());
    const int lost = cluster.nodeOnPort(QUrl(service->connectedServer()).port());
    ASSERT_GE(lost, 0) << service->connectedServer().toStdString();
    EXPECT_TRUE(log.contains("NATS server in use: " + cluster.node(lost).url().toStdString()));

    // The back office, and a kiosk that hears every event live, are on a node that stays up.
    const int kept = (lost + 1) % NatsCluster::size;
    RawNatsClient backOffice(cluster.node(kept).url(), cluster.token());
    auto reference = buildNatsService(NatsConfig{cluster.node(kept).url(), kStore, cluster.token()},
                                      online.database, [] {});
    runTask(reference->connect());
    ASSERT_TRUE(cluster.node(kept).waitForSubscriptions(QStringLiteral("zelbo-") + kStore, 7));
    const auto publish = [&](const std::vector<std::pair<QString, QByteArray>>& batch) {
        const auto before = online.events()->handledCount();
        for (const auto& [subject, payload] : batch)
            backOffice.publish(subject, payload);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return online.events()->handledCount() >= before + batch.size() && online.events()->isIdle(); },
            30000));
    };
    const auto caughtUp = [&] {
        try {
            const QJsonObject info =
                backOffice.jetStream(QStringLiteral("CONSUMER.INFO.") + kStream + u'.' + kKiosk);
            return info.value(QStringLiteral("num_pending")).toInteger() == 0
                   && info.value(QStringLiteral("num_ack_pending")).toInteger() == 0 && events->isIdle();
        } catch (const std::runtime_error&) {
            return false;  // the consumer is between leaders
        }
    };

    publish(catalogueEvents(100, 31));
    ASSERT_TRUE(QTest::qWaitFor(caughtUp, 30000));

    cluster.node(lost).kill();
    // A stream between leaders stores nothing that is published meanwhile: the back office waits
    // until the two nodes left have one.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            try {
                const QJsonObject info = backOffice.jetStream(QStringLiteral("STREAM.INFO.") + kStream);
                return !info.value(QStringLiteral("cluster")).toObject().value(QStringLiteral("leader")).toString().isEmpty();
            } catch (const std::runtime_error&) {
                return false;
            }
        },
        30000));
    publish(catalogueEvents(200, 32));

    // The kiosk is on another node within its reconnection delay (5 s) and reads what it missed.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return service->isConnected() && cluster.nodeOnPort(QUrl(service->connectedServer()).port()) != lost;
        },
        20000));
    ASSERT_TRUE(QTest::qWaitFor(caughtUp, 30000));
    EXPECT_EQ(kiosk.catalogue(), online.catalogue());
    EXPECT_FALSE(kiosk.catalogue().empty());

    runTask(service->disconnect());
    runTask(reference->disconnect());
}

}  // namespace
}  // namespace zelbo::test
