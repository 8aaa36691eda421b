// The container entries of the NATS service, the start-up step that uses them, and the rebuild
// that a store-configuration event causes.
#include "app/startup.h"
#include "data/repositories/order_repository.h"
#include "data/repositories/order_syncer_providers.h"
#include "data/services/nats/nats_providers.h"
#include "data/services/out_of_service/out_of_service_providers.h"
#include "domain/models/cart_item.h"
#include "domain/models/product.h"

#include "events_fixture.h"

namespace zelbo::test {
namespace {

// Runs the NATS start-up step against a test server and a database file, both made ready before a
// test body begins. A test decides what start-up will find by storing a configuration row, leaving
// it out or replacing the configuration entry, then runs initializeNatsAtStart and reads the
// resulting service from the same container. Outcomes are judged by the captured log, the state of
// the service and the rows in the database. The last test goes on after start-up: an event changes
// the stored configuration, and the container has to swap the running service for a new one.
class NatsEntriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.start();
        // A file rather than memory, so that a test can open the same database by its path through
        // a second connection.
        database = useDatabaseFile(container, dir.filePath("zelbo.db"));
    }

    // Writes into whichever database the member points at just now, so a test with its own
    // container must reassign the member first. The key doubles as the NATS credential: the
    // server's own token connects, another text is refused.
    void storeConfigRow(const QString& apiKey)
    {
        db::ZelboConfigCompanion row;
        row.storeId = kStore;
        row.zelboId = QStringLiteral("k-1");
        row.apiKey = apiKey;
        row.apiBaseUrl = QStringLiteral("http://127.0.0.1:1");
        row.natsUrl = server.url();
        // Starts as an empty object, so a store name found here later can only have come from an
        // event.
        row.storeConfiguration = QStringLiteral("{}");
        runTask(database->insertConfig(std::move(row)));
    }

    std::vector<std::string> productIds()
    {
        auto job = [](SQLite::Database& db) {
            std::vector<std::string> ids;
            SQLite::Statement query(db, "SELECT id FROM products ORDER BY id");
            while (query.executeStep())
                ids.push_back(query.getColumn(0).getString());
            return ids;
        };
        return runTask(database->run(std::move(job)));
    }

    // Members are destroyed in reverse order, so the container lets go of its service while the
    // server and the directory still exist.
    QTemporaryDir dir;
    NatsServer server;
    std::shared_ptr<db::AppDatabase> database;
    ProviderContainer container;
    LogCapture log;
};

TEST_F(NatsEntriesTest, UnconfiguredKioskStartsWithoutNats)
{
    runTask(initializeNatsAtStart(container));
    // An unconfigured kiosk gets a null service, not an error. The exact log below is taken after
    // this read, so it also shows that asking again prints nothing more.
    EXPECT_EQ(runTask(container.future(natsServiceProvider)), nullptr);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "🔌 Initializing NATS connection...",
                               "⚠️  Zelbo not configured yet - NATS service not available",
                               "⚠️  NATS not initialized: Zelbo not configured",
                               "⚠️  NATS not initialized (zelbo may not be configured yet)",
                           }));
}

TEST_F(NatsEntriesTest, StartPrintsItsLineAtOnceAndConnectsOnceTheFirstFrameGateOpens)
{
    storeConfigRow(*server.token());
    FirstFrameGate gate;
    // The task runs by itself up to its wait on the gate, which is why the first line is logged
    // before anything awaits it.
    auto start = initializeNatsAtStart(container, &gate);
    // Gives work that failed to wait for the gate a chance to show itself before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"🔌 Initializing NATS connection..."}));
    EXPECT_FALSE(container.exists(natsServiceProvider)) << "no entry is read before the gate opens";

    gate.open();
    runTask(std::move(start));
    EXPECT_TRUE(log.contains("✅ NATS connection established successfully"));

    // An open gate stays open: a later start does not wait.
    auto again = initializeNatsAtStart(container, &gate);
    runTask(std::move(again));
}

// The kiosk's wiring, in start-up's order: an order recorded while nothing could publish it goes out
// as soon as the pending-order sync is handed the connected service.
TEST_F(NatsEntriesTest, AnOrderStoredBeforeTheConnectionGoesOutOnceItIsMade)
{
    storeConfigRow(*server.token());
    const Product burger(Product::Fields{.id = "p-1", .storeId = kStore, .name = "X-Burguer", .basePrice = 19.9});
    TefTransacaoData tef;
    tef.resultadoTransacao = "0";
    // With no service to publish through, the order is only stored and its synced_at stays null,
    // which is what marks it as still to be sent.
    OrderRepository offline(database, nullptr);
    const OrderModel order = runTask(offline.createOrderFromCart({CartItem("line-1", burger, 1, {}, std::nullopt)},
                                                                 PaymentMethodType::pix, kStore, "k-1", tef));
    RawNatsClient backOffice(server.url(), server.token());
    backOffice.subscribe(QStringLiteral("store.") + kStore + QStringLiteral(".orders.created"));
    // The subscription must have reached the server before the order goes out: a plain subscriber
    // gets nothing published earlier.
    backOffice.flush();

    runTask(initializeNatsAtStart(container));
    const Subscription orderSync = container.listen(orderSyncWiringProvider);

    const auto unsynced = [&] {
        // A fresh read-only connection sees committed data only, so a count of zero means the sent
        // mark is really in the file.
        SQLite::Database raw(dir.filePath("zelbo.db").toStdString(), SQLite::OPEN_READONLY);
        return raw.execAndGet(R"(SELECT count(*) FROM "orders" WHERE "synced_at" IS NULL)").getInt64();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return unsynced() == 0; }, 5000));
    const auto message = backOffice.nextMessage(std::chrono::seconds(1));
    ASSERT_TRUE(message);
    EXPECT_EQ(json::parse(message->second.toStdString())["order"]["id"], order.id().toStdString());
}

TEST_F(NatsEntriesTest, StartReportsWhetherTheConfiguredServiceConnected)
{
    struct Case {
        QString apiKey;
        bool connected;
        std::string reported;
    };
    // A refused key is reported in the same words as a missing configuration, so the checks in the
    // loop also look at the service itself.
    const std::vector<Case> cases{
        {*server.token(), true, "✅ NATS connection established successfully"},
        {QStringLiteral("wrong-key"), false, "⚠️  NATS not initialized (zelbo may not be configured yet)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        QTemporaryDir caseDir;
        ProviderContainer local;
        // Each case has its own container and file, otherwise the second would find the service
        // already built for the first.
        database = useDatabaseFile(local, caseDir.filePath("z.db"));
        storeConfigRow(c.apiKey);
        log.clear();
        runTask(initializeNatsAtStart(local));
        const auto service = runTask(local.future(natsServiceProvider));
        // Null stands for a missing configuration; a failed connection still yields a service,
        // which can go on retrying.
        ASSERT_NE(service, nullptr);
        EXPECT_EQ(service->natsUrl(), server.url());
        EXPECT_EQ(service->storeId(), kStore);
        EXPECT_EQ(service->apiKey(), c.apiKey);
        EXPECT_EQ(service->isConnected(), c.connected);
        const auto lines = log.lines();
        EXPECT_EQ(lines.front(), "🔌 Initializing NATS connection...");
        EXPECT_EQ(lines.back(), c.reported);
        EXPECT_EQ(log.contains("✅ NATS initialization complete"), c.connected);
        EXPECT_EQ(log.containsPrefix("❌ NATS initialization failed: "), !c.connected);
        // The failed attempt goes on retrying in the background until the entry is disposed.
        EXPECT_EQ(service->hasPendingReconnect(), !c.connected);
    }
}

TEST_F(NatsEntriesTest, FailingConfigurationReadIsReportedByTheStart)
{
    container.overrideWith(zelboConfigProvider,
                           std::function<QCoro::Task<std::optional<db::ZelboConfigData>>(Ref)>(
                               [](Ref) -> QCoro::Task<std::optional<db::ZelboConfigData>> {
                                   throw ProgrammingError("configuration unreadable");
                                   // Never reached, but co_return makes the lambda a coroutine, so
                                   // the exception travels in the task to whoever awaits it.
                                   co_return std::nullopt;
                               }));
    // Returns normally: the failure ends as a log line and does not reach the caller.
    runTask(initializeNatsAtStart(container));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"🔌 Initializing NATS connection...",
                                                     "❌ Failed to initialize NATS: configuration unreadable"}));
}

TEST_F(NatsEntriesTest, ConfigurationEventRebuildsAndReconnectsTheService)
{
    storeConfigRow(*server.token());
    runTask(initializeNatsAtStart(container));
    // Holding the old service keeps its address from being reused, so the comparison below is
    // reliable and its state can still be asked after the swap.
    const auto first = runTask(container.future(natsServiceProvider));
    ASSERT_TRUE(first && first->isConnected());
    // No stream keeps the store's events here, so one published before the subscriptions are in
    // place would be lost.
    ASSERT_TRUE(server.waitForSubscriptions(QStringLiteral("zelbo-") + kStore, 8));

    RawNatsClient backOffice(server.url(), server.token());
    log.clear();
    backOffice.publish(subjectFor(".config.updated"), bytes(envelope(json{{"storeName", "Nova Loja"}})));

    // The old service is let go and disconnected; a new one is built from the refreshed row and connected.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // During the rebuild the entry may have no value yet, so that is checked before the
            // pointer is used. Being connected is not enough either: subscribing comes after
            // connecting, hence the wait for its log line.
            const auto current = container.read(natsServiceProvider);
            return current.hasValue() && current.value() && current.value() != first && current.value()->isConnected()
                   && log.contains("✅ Subscribed to store.loja-1 events");
        },
        10000));
    const auto second = runTask(container.future(natsServiceProvider));
    EXPECT_FALSE(first->isConnected());
    const auto config = runTask(container.future(zelboConfigProvider));
    ASSERT_TRUE(config);
    EXPECT_EQ(config->storeConfiguration, QStringLiteral("{\"storeName\":\"Nova Loja\"}"));
    // The exact list fixes the order as well: the row is updated, the old connection closes, and
    // only then does the new one open.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "📩 Received NatsEventType.configUpdated for ",
                               "✅ Updated store configuration from NATS event",
                               "🔌 Disconnecting from NATS...",
                               "✅ Disconnected from NATS",
                               "🔌 Connecting to NATS at " + server.url().toStdString() + "...",
                               "✅ Connected to NATS successfully",
                               // The server keeps no stream of the store's events.
                               "⚠️  No JetStream stream keeps store.loja-1 events: events published while the "
                               "kiosk is disconnected cannot be recovered",
                               "✅ Subscribed to store.loja-1 events",
                               "✅ Listening for back-office commands on store.loja-1.kiosks.k-1.commands",
                           }));

    // The kiosk still hears its store, through the new connection only.
    ASSERT_TRUE(server.waitForSubscriptions(QStringLiteral("zelbo-") + kStore, 8));
    backOffice.publish(subjectFor(".products.created"), bytes(envelope(productData("p1"), "product_id", "p1")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !productIds().empty(); }, 10000));
    EXPECT_EQ(productIds(), std::vector<std::string>{"p1"});
    // The queue belongs to the database, so its count spans both services: one configuration event
    // plus one product event makes 2. A higher count would mean something was handled twice.
    EXPECT_EQ(CatalogueEventQueue::forDatabase(database)->handledCount(), 2u);

    // The rebuilt service hands the back office's commands to the one flag of the run.
    backOffice.publish(QStringLiteral("store.loja-1.kiosks.k-1.commands"),
                       R"({"command": "out_of_service", "on": true})");
    // Taken from the container, not from the service, so seeing it turn on proves that the rebuilt
    // service writes to the shared flag.
    const auto flag = container.read(outOfServiceProvider);
    ASSERT_TRUE(QTest::qWaitFor([&] { return flag->isOn(); }, 10000));
    EXPECT_TRUE(log.contains("Out of service: on (from the back office)"));
}

}  // namespace
}  // namespace zelbo::test
