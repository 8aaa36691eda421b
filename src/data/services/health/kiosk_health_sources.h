#pragma once
// Where a health report's facts come from: the kiosk's services, read when a report is made.

#include "core/provider_container.h"
#include "data/database/app_database.h"
#include "data/services/health/kiosk_activity.h"
#include "data/services/health/kiosk_health.h"
#include "data/services/nats/catalogue_event_queue.h"
#include "data/services/nats/nats_service.h"
#include "data/services/out_of_service/out_of_service_service.h"
#include "data/services/receipt_printer/printer_worker.h"

#include <QDateTime>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace zelbo {

// Gathers a KioskHealth. The TEF service and the object store are asked in the background, at most
// once per `checkEvery` and only while the welcome page is shown (never beside a customer's
// payment); a report carries their last answers, and `changed` tells when one of them changes.
// Lives on the event loop's thread; the container must outlive it.
class KioskHealthSources : public QObject {
    Q_OBJECT

public:
    KioskHealthSources(ProviderContainer& container, std::shared_ptr<NatsService> nats,
                       std::chrono::milliseconds checkEvery = std::chrono::seconds(25), QObject* parent = nullptr);

    // Never fails: a fact that cannot be read is reported as unknown.
    QCoro::Task<KioskHealth> collect();

    const std::shared_ptr<KioskActivity>& activity() const { return _activity; }
    const std::shared_ptr<CatalogueEventQueue>& catalogueQueue() const { return _queue; }
    const std::shared_ptr<OutOfServiceService>& outOfService() const { return _outOfService; }

signals:
    // An answer of the background checks changed.
    void changed();

private:
    QCoro::Task<void> _check();

    ProviderContainer* _container;
    std::weak_ptr<NatsService> _nats;
    std::chrono::milliseconds _checkEvery;
    std::shared_ptr<KioskActivity> _activity;
    std::shared_ptr<db::AppDatabase> _database;
    std::shared_ptr<CatalogueEventQueue> _queue;
    std::shared_ptr<PrinterWorker> _printer;
    std::shared_ptr<OutOfServiceService> _outOfService;
    std::optional<bool> _tefReachable;
    std::optional<bool> _objectStoreReachable;
    bool _checking = false;
    std::optional<std::chrono::steady_clock::time_point> _lastCheck;
};

}  // namespace zelbo
