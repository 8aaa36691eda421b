#pragma once
// Sends the orders that could not be published when they were recorded: after every (re)connection,
// and while connected on a growing back-off of each order's own, so an unsynced order never waits
// for the next outage and one that cannot be sent never holds up the others.

#include "data/database/app_database.h"
#include "data/services/nats/nats_service.h"
#include "domain/models/order_models.h"

#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace zelbo {

// The back-off of re-sends while connected: an order's first retry after `firstRetry`, each later
// one twice as long, at most `longestRetry`.
struct OrderSyncTimings {
    std::chrono::milliseconds firstRetry{2000};
    std::chrono::milliseconds longestRetry{std::chrono::minutes(4)};
};

// Publishes every stored order whose "synced_at" is empty, oldest first, and marks each one synced
// once the server has confirmed it: after every successful (re)connection of the NATS service it
// watches, and on the back-off. Delivery is at least once: an order whose confirmation was lost
// goes out again with the same id, which the back office uses to drop a repeat. UI thread only;
// always owned by a shared_ptr.
class OrderSyncer : public std::enable_shared_from_this<OrderSyncer> {
public:
    explicit OrderSyncer(std::shared_ptr<db::AppDatabase> database, OrderSyncTimings timings = {});

    // Publishes the unsynced orders, oldest first, each followed by its synced mark, holding `nats`
    // for the whole pass. An order that fails waits for its own back-off and the next ones go on;
    // the pass stops when the connection drops (the rest wait for the next connection). Orders
    // that createOrderFromCart is still publishing are left to it, and so are orders whose back-off
    // has not run out. Yields how many went out. A call while another is running only asks that one
    // to look again when it is done, and yields 0. Never fails: failures are logged.
    QCoro::Task<int> publishPending(std::shared_ptr<NatsService> nats);

    // Runs publishPending after every successful (re)connection of `nats` from now on (and at once
    // when it is connected already), for as long as both the service and this syncer live; `nats`
    // is also the service the retries use.
    void watch(const std::shared_ptr<NatsService>& nats);

    // An order was left unsynced (its publication failed or NATS was away): publishPending runs
    // after the first retry delay, if the watched service is connected then (otherwise its next
    // connection sends it). A retry due sooner is kept.
    void retryLater();
    bool hasPendingRetry() const { return _retryTimer.isActive(); }
    // The back-off an order's latest failed publication set: its next attempt waits this long.
    // Nothing for an order that has not failed here (or has gone out since).
    std::optional<std::chrono::milliseconds> retryDelayOf(const QString& orderId) const;

    // The stored orders whose "synced_at" is empty, oldest first, each with its lines in order.
    static QCoro::Task<std::vector<OrderModel>> unsyncedOrders(std::shared_ptr<db::AppDatabase> database);

private:
    using Clock = std::chrono::steady_clock;
    struct Backoff {
        std::chrono::milliseconds delay;
        Clock::time_point due;
    };

    void _onRetryTimer();
    void _failed(const QString& orderId);
    // Arms the timer for the earliest back-off still waiting, unless a sooner retry is armed.
    void _scheduleRetry(std::chrono::milliseconds delay);

    std::shared_ptr<db::AppDatabase> _database;
    OrderSyncTimings _timings;
    std::map<QString, Backoff> _backoffs;
    QTimer _retryTimer;
    std::weak_ptr<NatsService> _service;
    bool _running = false;
    bool _lookAgain = false;
};

}  // namespace zelbo
