// Times a burst of product events from the back office until every one is in the database:
// the kiosk's path (NatsService, its event queue, AppDatabase) against a raw program that
// subscribes with nats.c and upserts straight into SQLite with the same durability settings
// (WAL, synchronous=FULL) and the same batching of what is already waiting.
#include "bench_support.h"
#include "data/database/app_database.h"
#include "data/services/nats/catalogue_event_queue.h"
#include "data/services/nats/nats_service.h"
#include "data/services/nats/nats_setup.h"
#include "support/nats_server.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>

#include <SQLiteCpp/SQLiteCpp.h>
#include <nats/nats.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zelbo;

// Measures events per second for three runs over the same list of events: the raw program, the
// kiosk with its default batch size, and the kiosk with a batch size of 1. Each run gets its own
// database file, subscribes first, then starts the clock together with a publisher thread, and
// stops it when the last event is stored. The subscription has to be in place before publishing,
// because plain NATS keeps nothing for late subscribers. Setup, checks and teardown stay outside
// the timed part.
const QString kStore = QStringLiteral("loja-1");
// The middle part repeats kStore, the store the kiosk is built for; change both together.
const QString kSubject = QStringLiteral("store.loja-1.products.created");

using bench::check;
using bench::freshDatabase;
using bench::productEvents;

// The returned thread is already publishing, and the caller must join it.
std::thread publishAll(const test::NatsServer& server, const std::vector<std::string>& events)
{
    return bench::publishAll(server, kSubject, events);
}

// Gets its rate by waiting on the queue's own count of handled events, not on the database; the
// rows are counted only after the clock has been read.
double kioskRate(const test::NatsServer& server, const std::vector<std::string>& events, std::size_t maxBatch,
                 const QString& path)
{
    auto database = freshDatabase(path);
    const std::unique_ptr<NatsService> service =
        buildNatsService(NatsConfig{server.url(), kStore, server.token()}, database, [] {});
    const std::shared_ptr<CatalogueEventQueue> queue = CatalogueEventQueue::forDatabase(database);
    test::runTask(service->connect());
    // An event published before the subscriptions exist would be lost, and the target below could
    // then not be reached.
    if (!server.waitForSubscriptions(QStringLiteral("zelbo-") + kStore, 7))
        throw std::runtime_error("the kiosk did not subscribe");
    queue->setMaxBatch(maxBatch);
    // Counted from the queue's present figure, so anything handled earlier is not taken for part
    // of this run.
    const std::uint64_t target = queue->handledCount() + events.size();

    QElapsedTimer timer;
    timer.start();
    std::thread publisher = publishAll(server, events);
    // A real event loop, as in the kiosk (a polling wait would sleep between its turns).
    const auto finished = [&] { return queue->handledCount() >= target && queue->isIdle(); };
    QEventLoop loop;
    // The queue may drain in the middle of the burst, say after 3,000 of 10,000 events, so the
    // signal alone does not end the wait. With the loop as context object, the connection and its
    // references to local variables end with the loop.
    QObject::connect(queue.get(), &CatalogueEventQueue::drained, &loop, [&] {
        if (finished())
            loop.quit();
    });
    // Gives up after ten minutes, so that a lost event ends in an error instead of a hang.
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    // The loop ends on completion or on the timeout; asking again tells which it was.
    const bool done = finished();
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Joined before the throw below, since destroying a thread that is still joinable terminates
    // the process.
    publisher.join();
    if (!done)
        throw std::runtime_error("the kiosk did not handle every event");
    auto count = [](SQLite::Database& db) { return db.execAndGet("SELECT count(*) FROM products").getInt64(); };
    const auto stored = test::runTask(database->run(count));
    // The queue counts events while this counts rows, so an event handled but not written, or two
    // events sharing an id, shows up here.
    if (stored != std::int64_t(events.size()))
        throw std::runtime_error("the kiosk stored " + std::to_string(stored) + " products");
    test::runTask(service->disconnect());
    return events.size() / seconds;
}

// Drops the fraction of a second: "1970-01-01T00:01:30.500Z" gives 90.
std::int64_t epochSeconds(const std::string& text)
{
    return QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs).toSecsSinceEpoch();
}

// The raw program: one synchronous subscription; every burst already waiting goes into one transaction.
double rawRate(const test::NatsServer& server, const std::vector<std::string>& events, const QString& path)
{
    // The upsert is compiled against the products table, which must therefore exist first. The
    // handle is released at once, leaving the file to the raw connection.
    freshDatabase(path).reset();
    auto db = db::openDatabaseFile(path);
    // Compiled once and reused for every event; the bind numbers below follow the order of this
    // column list.
    SQLite::Statement upsert(*db, R"(INSERT INTO products (id, store_id, name, description, base_price,
        category_ids, available, product_type, image_path, visibility_schedule, created_at, updated_at)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
        ON CONFLICT(id) DO UPDATE SET store_id = excluded.store_id, name = excluded.name,
        description = excluded.description, base_price = excluded.base_price,
        category_ids = excluded.category_ids, available = excluded.available,
        product_type = excluded.product_type, image_path = excluded.image_path,
        visibility_schedule = excluded.visibility_schedule, created_at = excluded.created_at,
        updated_at = excluded.updated_at)");

    natsOptions* options = nullptr;
    natsConnection* connection = nullptr;
    natsSubscription* subscription = nullptr;
    check(natsOptions_Create(&options), "options");
    check(natsOptions_SetURL(options, server.url().toUtf8().constData()), "url");
    check(natsOptions_SetToken(options, server.token()->toUtf8().constData()), "token");
    check(natsConnection_Connect(&connection, options), "raw connect");
    check(natsConnection_SubscribeSync(&subscription, connection, kSubject.toUtf8().constData()), "subscribe");
    // Waits for the server's answer, by which time it has processed the subscription.
    check(natsConnection_Flush(connection), "flush");

    QElapsedTimer timer;
    timer.start();
    std::thread publisher = publishAll(server, events);
    std::size_t stored = 0;
    while (stored < events.size()) {
        std::vector<natsMsg*> burst;
        natsMsg* message = nullptr;
        // Blocks for the first message of a burst; 30 seconds without one is passed to check as a
        // failure.
        check(natsSubscription_NextMsg(&message, subscription, 30000), "next message");
        burst.push_back(message);
        // A timeout of 0 takes only what has already arrived. With 1,300 messages waiting, the
        // bursts are 512, 512 and 276.
        while (burst.size() < 512 && natsSubscription_NextMsg(&message, subscription, 0) == NATS_OK)
            burst.push_back(message);
        // Rolls back on destruction unless committed, so an exception while parsing leaves none of
        // the burst stored.
        SQLite::Transaction transaction(*db);
        for (natsMsg* m : burst) {
            const auto envelope = nlohmann::json::parse(natsMsg_GetData(m), natsMsg_GetData(m) + natsMsg_GetDataLength(m));
            const auto& data = envelope.at("data");
            upsert.bind(1, data.at("id").get<std::string>());
            upsert.bind(2, data.at("store_id").get<std::string>());
            upsert.bind(3, data.at("name").get<std::string>());
            upsert.bind(4, data.value("description", std::string("NO DESCRIPTION")));
            upsert.bind(5, data.at("base_price").get<double>());
            upsert.bind(6, data.contains("category_ids") ? data.at("category_ids").dump() : std::string("[]"));
            upsert.bind(7, data.value("available", true) ? 1 : 0);
            upsert.bind(8, data.value("product_type", std::string("simples")));
            upsert.bind(9, data.at("image_path").get<std::string>());
            // Binding an index without a value stores NULL: no visibility schedule.
            upsert.bind(10);
            upsert.bind(11, static_cast<std::int64_t>(epochSeconds(data.at("created_at").get<std::string>())));
            upsert.bind(12, static_cast<std::int64_t>(epochSeconds(data.at("updated_at").get<std::string>())));
            upsert.exec();
            // A statement must be reset before it can be bound and run again. Old bindings survive
            // the reset, which does no harm as all twelve are set for each event.
            upsert.reset();
            natsMsg_Destroy(m);
        }
        transaction.commit();
        // Counted after the commit, so the clock stops only when the last burst is committed.
        stored += burst.size();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    publisher.join();
    natsSubscription_Destroy(subscription);
    natsConnection_Destroy(connection);
    natsOptions_Destroy(options);
    return events.size() / seconds;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    try {
        QTemporaryDir dir;
        test::NatsServer server;
        server.start();
        const auto events = productEvents(count);
        // The raw program first, the kiosk second: the file cache is as warm for both.
        const double raw = rawRate(server, events, dir.filePath("raw.db"));
        const double kiosk = kioskRate(server, events, CatalogueEventQueue::defaultMaxBatch, dir.filePath("kiosk.db"));
        // A batch of 1 shows what grouping events into transactions gains.
        const double unbatched = kioskRate(server, events, 1, dir.filePath("kiosk-unbatched.db"));
        std::fprintf(stderr, "events: %d\n", count);
        std::fprintf(stderr, "raw nats.c + SQLite:            %10.0f events/s\n", raw);
        std::fprintf(stderr, "kiosk (batched transactions):   %10.0f events/s\n", kiosk);
        std::fprintf(stderr, "kiosk (one transaction/event):  %10.0f events/s\n", unbatched);
        // Above 1 the kiosk is faster; 9,000 against 12,000 events/s prints 0.75.
        std::fprintf(stderr, "kiosk / raw:                    %10.2f\n", kiosk / raw);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "catalogue_sync_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
