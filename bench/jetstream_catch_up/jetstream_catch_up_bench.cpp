// Times how fast a kiosk that was switched off catches up on the product events it missed, read
// from a JetStream stream through its durable consumer, against the live rate of the same events
// reaching a connected kiosk through plain subscriptions. Both go through the kiosk's own path
// (NatsService, the catalogue event queue, AppDatabase) into a fresh database file; the catch-up
// clock runs from the start of the connection until the last event is stored and acknowledged.
#include "bench_support.h"
#include "data/database/app_database.h"
#include "data/services/nats/catalogue_event_queue.h"
#include "data/services/nats/nats_service.h"
#include "data/services/nats/nats_setup.h"
#include "support/nats_server.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <SQLiteCpp/SQLiteCpp.h>
#include <nats/nats.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zelbo;

const QString kStore = QStringLiteral("loja-1");
const QString kStream = QStringLiteral("LOJA1_CATALOGUE");
const QString kSubject = QStringLiteral("store.loja-1.products.created");

using bench::check;
using bench::freshDatabase;

// The same products again, renamed in each round, so that every round changes every row.
std::vector<std::string> productEvents(int count, int round)
{
    return bench::productEvents(count, " v" + std::to_string(round));
}

std::thread publishAll(const test::NatsServer& server, const std::vector<std::string>& events)
{
    return bench::publishAll(server, kSubject, events);
}

// Runs the event loop until `queue` has handled `target` events and is idle.
bool waitHandled(CatalogueEventQueue& queue, std::uint64_t target)
{
    const auto finished = [&] { return queue.handledCount() >= target && queue.isIdle(); };
    if (finished())
        return true;
    QEventLoop loop;
    QObject::connect(&queue, &CatalogueEventQueue::drained, &loop, [&] {
        if (finished())
            loop.quit();
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    return finished();
}

void checkStored(db::AppDatabase& database, std::size_t count)
{
    auto job = [](SQLite::Database& db) { return db.execAndGet("SELECT count(*) FROM products").getInt64(); };
    const auto stored = test::runTask(database.run(job));
    if (stored != std::int64_t(count))
        throw std::runtime_error("the kiosk stored " + std::to_string(stored) + " products");
}

// Live: a connected kiosk with plain subscriptions, from the first publication to the last write.
double liveRate(const test::NatsServer& server, const std::vector<std::string>& events, const QString& path)
{
    auto database = freshDatabase(path);
    const auto service = buildNatsService(NatsConfig{server.url(), kStore, server.token()}, database, [] {});
    const auto queue = CatalogueEventQueue::forDatabase(database);
    test::runTask(service->connect());
    if (!server.waitForSubscriptions(QStringLiteral("zelbo-") + kStore, 7))
        throw std::runtime_error("the kiosk did not subscribe");
    const std::uint64_t target = queue->handledCount() + events.size();
    QElapsedTimer timer;
    timer.start();
    std::thread publisher = publishAll(server, events);
    const bool done = waitHandled(*queue, target);
    const double seconds = timer.nsecsElapsed() / 1e9;
    publisher.join();
    if (!done)
        throw std::runtime_error("the live kiosk did not handle every event");
    checkStored(*database, events.size());
    test::runTask(service->disconnect());
    return events.size() / seconds;
}

// Pull size and unacknowledged limit; the service's defaults unless given on the command line.
JetStreamTuning tuning;

std::unique_ptr<NatsService> streamingKiosk(const test::NatsServer& server, const std::shared_ptr<CatalogueEventQueue>& queue)
{
    auto service = std::make_unique<NatsService>(server.url(), kStore, server.token(),
                                                 [](const QString&, const QByteArray&) {});
    service->useJetStream(QStringLiteral("totem-01"), [queue](const QString& subject, const QByteArray& payload,
                                                              std::shared_ptr<StreamDelivery> delivery) {
        queue->push(subject, payload, [] {}, std::move(delivery));
    }, tuning);
    return service;
}

// Catch-up: the kiosk's consumer exists, the events were published while it was off; from the
// start of the connection to the last event stored and acknowledged.
double catchUpRate(const test::NatsServer& server, test::RawNatsClient& admin, const std::vector<std::string>& events,
                   const QString& path)
{
    auto database = freshDatabase(path);
    const auto queue = CatalogueEventQueue::forDatabase(database);
    // The stream also kept the events of the live run: a kiosk that has run before has read
    // everything up to its stop, so it is left with none of them to catch up on.
    admin.jetStream(QStringLiteral("STREAM.PURGE.") + kStream);
    // The consumer is made before the events, as for a kiosk that has run before.
    {
        auto first = streamingKiosk(server, queue);
        test::runTask(first->connect());
        test::runTask(first->disconnect());
    }
    if (admin.streamMessages(kStream) != 0)
        throw std::runtime_error("the stream still holds events of the live run");
    publishAll(server, events).join();
    if (admin.streamMessages(kStream) != qint64(events.size()))
        throw std::runtime_error("the stream did not keep every event");

    const std::uint64_t target = queue->handledCount() + events.size();
    QElapsedTimer timer;
    timer.start();
    auto service = streamingKiosk(server, queue);
    test::runTask(service->connect());
    if (!service->catalogueStream())
        throw std::runtime_error("the kiosk did not read from the stream");
    const bool done = waitHandled(*queue, target);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!done)
        throw std::runtime_error("the kiosk did not catch up");
    checkStored(*database, events.size());
    const QJsonObject consumer = admin.jetStream(QStringLiteral("CONSUMER.INFO.") + kStream + QStringLiteral(".totem-01"));
    test::runTask(service->disconnect());
    if (consumer.value(QStringLiteral("num_pending")).toInteger() != 0)
        throw std::runtime_error("events left in the stream after the catch-up");
    // Exactly the events timed were delivered: none of them twice, none from before.
    if (consumer.value(QStringLiteral("num_redelivered")).toInteger() != 0)
        throw std::runtime_error("events delivered more than once during the catch-up");
    if (queue->handledCount() != target)
        throw std::runtime_error("the kiosk handled " + std::to_string(queue->handledCount() - target + events.size())
                                 + " events, not " + std::to_string(events.size()));
    return events.size() / seconds;
}

}  // namespace

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    if (argc > 2)
        tuning.batch = std::atoi(argv[2]);
    if (argc > 3)
        tuning.maxAckPending = std::atoi(argv[3]);
    const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
    try {
        QTemporaryDir dir;
        test::NatsServer server;
        server.enableJetStream();
        server.start();
        test::RawNatsClient admin(server.url(), server.token());
        admin.createStream(kStream, {QStringLiteral("store.loja-1.products.*"), QStringLiteral("store.loja-1.categories.*"),
                                     QStringLiteral("store.loja-1.config.updated")});
        // Live and catch-up take turns, so that a moment of load elsewhere on the machine weighs on
        // both alike; the medians are the figures.
        std::vector<double> live;
        std::vector<double> catchUp;
        for (int round = 0; round < rounds; ++round) {
            const QString suffix = QString::number(round) + QStringLiteral(".db");
            live.push_back(liveRate(server, productEvents(count, 2 * round + 1), dir.filePath("live-" + suffix)));
            catchUp.push_back(
                catchUpRate(server, admin, productEvents(count, 2 * round + 2), dir.filePath("catch-up-" + suffix)));
        }
        std::fprintf(stderr, "events: %d (pulls of %d, at most %d unacknowledged), %d rounds\n", count, tuning.batch,
                     tuning.maxAckPending, rounds);
        for (int round = 0; round < rounds; ++round)
            std::fprintf(stderr, "round %d: live %8.0f, catch-up %8.0f events/s, ratio %5.2f\n", round + 1,
                         live[std::size_t(round)], catchUp[std::size_t(round)],
                         catchUp[std::size_t(round)] / live[std::size_t(round)]);
        const double liveMedian = median(live);
        const double catchUpMedian = median(catchUp);
        std::fprintf(stderr, "live (plain subscriptions):     %10.0f events/s (median)\n", liveMedian);
        std::fprintf(stderr, "catch-up (JetStream consumer):  %10.0f events/s (median)\n", catchUpMedian);
        std::fprintf(stderr, "catch-up / live:                %10.2f\n", catchUpMedian / liveMedian);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "jetstream_catch_up_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
