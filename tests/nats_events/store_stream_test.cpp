// The store's stream as shops really set it up: one stream keeping everything of the store (the
// kiosks' orders too), kiosks reinstalled with an empty database, kiosk ids an operator typed with
// dots and spaces, and a database that cannot write for a moment. The kiosk's catalogue must keep
// up in every one of them.
#include "data/database/app_database.h"
#include "data/services/nats/catalogue_event_queue.h"
#include "data/services/nats/nats_service.h"
#include "data/services/nats/nats_setup.h"
#include "support/log_capture.h"
#include "support/nats_server.h"
#include "support/run_task.h"
#include "table_rows.h"

#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zelbo::test {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

const QString kStore = QStringLiteral("loja-1");
const QString kStream = QStringLiteral("LOJA1");
const QString kOrdersSubject = QStringLiteral("store.loja-1.orders.created");

QByteArray productEvent(const std::string& id, const std::string& name = "X-Burguer")
{
    const json event{{"store_id", "loja-1"},
                     {"timestamp", "2025-03-02T11:30:00Z"},
                     {"product_id", id},
                     {"data",
                      {{"id", id},
                       {"store_id", "loja-1"},
                       {"name", name},
                       {"base_price", 25.9},
                       {"created_at", "2025-03-01T10:00:00Z"},
                       {"updated_at", "2025-03-02T11:30:00Z"}}}};
    return QByteArray::fromStdString(event.dump());
}

// One kiosk's database, with its configuration row.
struct KioskDatabase {
    KioskDatabase()
        : database(std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(dir.filePath("zelbo.db"))))
    {
        auto job = [](SQLite::Database& db) {
            db.exec("INSERT INTO zelbo_config (store_id, zelbo_id, api_key, api_base_url, nats_url, "
                    "store_configuration, last_sync_at, updated_at) VALUES ('loja-1', 'totem-01', 'key', "
                    "'http://127.0.0.1:1', 'nats://127.0.0.1:4222', '{}', 1700000000, 1700000100)");
        };
        runTask(database->run(std::move(job)));
    }

    std::vector<std::string> productIds() const { return tableRows(*database, "SELECT id FROM products ORDER BY id"); }
    bool hasProduct(const std::string& id) const
    {
        const auto ids = productIds();
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    void exec(std::string sql) const
    {
        auto job = [sql](SQLite::Database& db) { db.exec(sql); };
        runTask(database->run(std::move(job)));
    }

    QTemporaryDir dir;
    std::shared_ptr<db::AppDatabase> database;
};

class StoreStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.enableJetStream();
        server.start();
        backOffice = std::make_unique<RawNatsClient>(server.url(), server.token());
    }

    void TearDown() override
    {
        for (auto& kiosk : kiosks)
            runTask(kiosk->disconnect());
    }

    // A kiosk as start-up makes it, reading through the stream when `kioskId` is given.
    NatsService& startKiosk(KioskDatabase& kiosk, std::optional<QString> kioskId = QStringLiteral("totem-01"))
    {
        NatsTimings quick;
        quick.reconnectDelay = 200ms;
        quick.connectTimeout = 2000ms;
        kiosks.push_back(buildNatsService(NatsConfig{server.url(), kStore, server.token(), std::move(kioskId)},
                                          kiosk.database, [] {}, quick));
        runTask(kiosks.back()->connect());
        return *kiosks.back();
    }

    void publishOrders(int count)
    {
        for (int i = 0; i < count; ++i)
            backOffice->publish(kOrdersSubject,
                                QByteArray::fromStdString(json{{"order", {{"id", "o-" + std::to_string(i)}}}}.dump()));
        backOffice->flush();
    }

    QJsonObject consumer(const QString& name)
    {
        return backOffice->jetStream(QStringLiteral("CONSUMER.INFO.") + kStream + u'.' + name);
    }

    NatsServer server;
    std::unique_ptr<RawNatsClient> backOffice;
    std::vector<std::unique_ptr<NatsService>> kiosks;
    LogCapture log;
};

// 3,000 orders in the stream between two catalogue events: more than the consumer may hold
// unacknowledged. Orders are nothing to apply, but they must be acknowledged in their turn or the
// server stops delivering, and the kiosk keeps old prices for good.
TEST_F(StoreStreamTest, AStreamThatAlsoKeepsOrdersKeepsDeliveringTheCatalogue)
{
    backOffice->createStream(kStream, {QStringLiteral("store.loja-1.>")});
    struct Case {
        const char* name;
        bool live;  // the kiosk runs while the orders arrive (else: its first start comes after them)
    };
    for (const Case& c : {Case{"live", true}, Case{"first start", false}}) {
        SCOPED_TRACE(c.name);
        KioskDatabase kiosk;
        const QString kioskId = QStringLiteral("totem-") + QLatin1String(c.live ? "live" : "new");
        if (c.live)
            startKiosk(kiosk, kioskId);
        publishOrders(3000);
        const std::string product = std::string("p-after-orders-") + c.name;
        backOffice->publish(QStringLiteral("store.loja-1.products.created"), productEvent(product));
        backOffice->flush();
        if (!c.live)
            startKiosk(kiosk, kioskId);
        ASSERT_TRUE(QTest::qWaitFor([&] { return kiosk.hasProduct(product); }, 30000))
            << "the product event behind the orders was never applied";
        // Everything delivered is acknowledged, orders included.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QJsonObject info = consumer(kioskId);
                return info.value(QStringLiteral("num_ack_pending")).toInteger() == 0
                       && info.value(QStringLiteral("num_pending")).toInteger() == 0;
            },
            10000));
    }
}

// A kiosk reinstalled with an empty database keeps its id, and with it the consumer that read
// everything already: it reads its store's stream from the beginning instead.
TEST_F(StoreStreamTest, AKioskWithAnEmptyCatalogueReadsTheStreamFromTheBeginning)
{
    backOffice->createStream(kStream, {QStringLiteral("store.loja-1.>")});
    for (const char* id : {"p-1", "p-2", "p-3"})
        backOffice->publish(QStringLiteral("store.loja-1.products.created"), productEvent(id));
    backOffice->flush();
    {
        KioskDatabase first;
        NatsService& service = startKiosk(first);
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.productIds().size() == 3; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return consumer(QStringLiteral("totem-01")).value(QStringLiteral("num_ack_pending")).toInteger() == 0; },
            10000));
        runTask(service.disconnect());
    }

    KioskDatabase reinstalled;
    log.clear();
    startKiosk(reinstalled);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reinstalled.productIds().size() == 3; }, 10000))
        << "a reinstalled kiosk must get the whole catalogue again";
    EXPECT_TRUE(log.containsPrefix("✅ Reading store.loja-1 events from JetStream stream LOJA1 as consumer totem-01 "
                                   "(local catalogue empty: from the stream's first message)"));
}

TEST(CatalogueConsumerName, TwoKioskIdsNeverShareAName)
{
    const struct {
        const char* id;
        const char* name;
    } cases[] = {
        {"totem-01", "totem-01"},  // what shops use keeps its name
        {"totem_01", "totem_01"},
        {"Totem01", "Totem01"},
        {"totem.01", "totem~2E01"},
        {"totem 01", "totem~2001"},
        {"totem~2E01", "totem~7E2E01"},
        {"a*b>c/d\\e", "a~2Ab~3Ec~2Fd~5Ce"},
        {"caixa\t1", "caixa~091"},
        {"", ""},
    };
    std::set<QString> names;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const QString name = catalogueConsumerName(QString::fromUtf8(c.id));
        EXPECT_EQ(name, QString::fromUtf8(c.name));
        EXPECT_TRUE(names.insert(name).second) << "shared by two ids";
    }
}

// Two kiosks of one store whose ids differ only by a dot and a space: each reads every event
// through its own consumer (one shared consumer would split the events between them).
TEST_F(StoreStreamTest, KioskIdsThatDifferOnlyInCharactersANameCannotHoldReadEveryEventEach)
{
    backOffice->createStream(kStream, {QStringLiteral("store.loja-1.>")});
    KioskDatabase dotted;
    KioskDatabase spaced;
    startKiosk(dotted, QStringLiteral("totem.01"));
    startKiosk(spaced, QStringLiteral("totem 01"));
    std::vector<std::string> ids;
    for (int i = 0; i < 20; ++i) {
        ids.push_back("p-" + std::to_string(10 + i));
        backOffice->publish(QStringLiteral("store.loja-1.products.created"), productEvent(ids.back()));
    }
    backOffice->flush();
    for (KioskDatabase* kiosk : {&dotted, &spaced})
        EXPECT_TRUE(QTest::qWaitFor([&] { return kiosk->productIds() == ids; }, 10000))
            << testing::PrintToString(kiosk->productIds());
}

// The database cannot write for a moment (a disk that is full, a lock held by another program):
// no event is lost. Read from the stream, it is read again; heard live, it is tried again.
TEST_F(StoreStreamTest, ADatabaseThatCannotWriteForAMomentLosesNoEvent)
{
    backOffice->createStream(QStringLiteral("LOJA1_CATALOGUE"),
                             {QStringLiteral("store.loja-1.products.*"), QStringLiteral("store.loja-1.categories.*"),
                              QStringLiteral("store.loja-1.config.updated")});
    struct Case {
        const char* name;
        std::optional<QString> kioskId;  // none: plain subscriptions
    };
    for (const Case& c : {Case{"stream", QStringLiteral("totem-01")}, Case{"live", std::nullopt}}) {
        SCOPED_TRACE(c.name);
        KioskDatabase kiosk;
        NatsService& service = startKiosk(kiosk, c.kioskId);
        EXPECT_EQ(service.catalogueStream().has_value(), c.kioskId.has_value());
        if (!c.kioskId) {
            ASSERT_TRUE(server.waitForSubscriptions(QStringLiteral("zelbo-") + kStore, 7));
        }
        kiosk.exec("PRAGMA query_only = 1");  // every write now fails as on a read-only disk
        log.clear();
        const std::string product = std::string("p-") + c.name;
        backOffice->publish(QStringLiteral("store.loja-1.products.created"), productEvent(product));
        backOffice->flush();
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.containsPrefix("❌ Catalogue events not stored (1): "); }, 10000));
        EXPECT_FALSE(log.containsPrefix("❌ Error upserting product: ")) << "a passing failure is no refusal";
        kiosk.exec("PRAGMA query_only = 0");
        EXPECT_TRUE(QTest::qWaitFor([&] { return kiosk.hasProduct(product); }, 15000));
    }
}

}  // namespace
}  // namespace zelbo::test
