/*
 * Builds a health report from facts held in memory, then from the database and the configuration,
 * which have to be awaited. `collect` copies the last known TEF and object-store answers into the
 * report and may then start `_check`, whose results reach a later report. The two share
 * `_checking`, `_lastCheck` and the stored answers without locks, as they run on the event loop's
 * thread. This object can be destroyed during an await, so members are used after one only once
 * `self` has been tested.
 */
#include "data/services/health/kiosk_health_sources.h"

#include "core/last_error.h"
#include "data/database/database_providers.h"
#include "data/services/minio/minio_providers.h"
#include "data/services/out_of_service/out_of_service_providers.h"
#include "data/services/receipt_printer/receipt_printer_providers.h"
#include "data/services/tef/tef_providers.h"

#include <QCoreApplication>
#include <QPointer>

namespace zelbo {

KioskHealthSources::KioskHealthSources(ProviderContainer& container, std::shared_ptr<NatsService> nats,
                                       std::chrono::milliseconds checkEvery, QObject* parent)
    : QObject(parent)
    , _container(&container)
    , _nats(nats)
    , _checkEvery(checkEvery)
    , _activity(container.read(kioskActivityProvider))
    , _database(container.read(appDatabaseProvider))
    , _queue(CatalogueEventQueue::forDatabase(_database))
    , _printer(container.read(printerWorkerProvider))
    , _outOfService(container.read(outOfServiceProvider))
{
}

QCoro::Task<KioskHealth> KioskHealthSources::collect()
{
    QPointer<KioskHealthSources> self(this);
    KioskHealth health;
    health.version = QCoreApplication::applicationVersion();
    health.startedAt = _activity->startedAt();
    health.page = _activity->page();
    health.audioGuidance = _activity->audioGuidance();
    health.outOfService = _outOfService->isOn();
    if (const auto nats = _nats.lock())
        health.natsServer = nats->connectedServer();
    if (const auto& applied = _queue->lastApplied()) {
        health.lastCatalogueEventAt = applied->at;
        health.lastCatalogueSequence = applied->streamSequence;
    }
    health.lastPrintResult = _printer->lastResult();
    if (const auto error = log::lastError()) {
        health.lastErrorAt = QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(error->at.time_since_epoch()).count());
        health.lastErrorKind = QString::fromStdString(error->kind);
    }

    // The coroutine's own reference keeps the database alive through the read even when this
    // object is destroyed meanwhile.
    const auto database = _database;
    try {
        auto reading = database->getUnsyncedOrders();
        const std::vector<db::StoredOrder> unsynced = co_await reading;
        health.unsyncedOrders = int(unsynced.size());
        // The scan relies on no order in the list. With nothing waiting, the count is 0 and the
        // oldest time stays empty.
        for (const db::StoredOrder& order : unsynced) {
            if (!health.oldestUnsyncedAt || order.order.createdAt < *health.oldestUnsyncedAt)
                health.oldestUnsyncedAt = order.order.createdAt;
        }
    } catch (...) {
        // Left unknown: a report must not say "nothing waiting" when it could not look.
    }
    if (!self)
        co_return health;
    try {
        auto reading = _container->future(zelboConfigProvider);
        const std::optional<db::ZelboConfigData> config = co_await reading;
        health.printerConfigured = config && config->printerPort && !config->printerPort->trimmed().isEmpty();
    } catch (...) {
    }
    if (!self)
        co_return health;
    health.tefReachable = _tefReachable;
    health.objectStoreReachable = _objectStoreReachable;

    const auto now = std::chrono::steady_clock::now();
    // `_lastCheck` is the start of a check: with 25 s, a report 24 s after it starts none and one
    // at 25 s may. `_checking` prevents a second one when a check outlasts the interval.
    if (!_checking && health.page == QLatin1String("welcome") && (!_lastCheck || now - *_lastCheck >= _checkEvery)) {
        _lastCheck = now;
        // Not awaited, so the report does not wait for slow servers; dropping a QCoro task leaves
        // its coroutine running.
        [[maybe_unused]] auto task = _check();
    }
    co_return health;
}

QCoro::Task<void> KioskHealthSources::_check()
{
    QPointer<KioskHealthSources> self(this);
    _checking = true;
    std::optional<bool> tef;
    try {
        auto obtaining = _container->future(tefClientProvider);
        const std::shared_ptr<TefClient> client = co_await obtaining;
        // Without a client `tef` stays empty, meaning unknown; false is kept for a reply that is
        // not ok or an exception.
        if (client) {
            auto asking = client->health();
            const TefHealthResponse reply = co_await asking;
            tef = reply.isOk();
        }
    } catch (...) {
        tef = false;
    }
    if (!self)
        co_return;
    std::optional<bool> objectStore;
    try {
        auto obtaining = _container->future(minioServiceProvider);
        const std::shared_ptr<MinioService> service = co_await obtaining;
        if (service) {
            auto asking = service->objectExists();
            objectStore = co_await asking;
        }
    } catch (...) {
        objectStore = false;
    }
    if (!self)
        co_return;
    _checking = false;
    // Both answers are stored before the one signal, so a listener that collects at once gets the
    // new pair. Going from unknown to false counts as a change too.
    if (tef != _tefReachable || objectStore != _objectStoreReachable) {
        _tefReachable = tef;
        _objectStoreReachable = objectStore;
        emit changed();
    }
}

}  // namespace zelbo
