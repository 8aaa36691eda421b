#pragma once
// Sends the orders that could not be published when they were recorded: after every (re)connection,
// and while connected on a growing back-off, so an unsynced order never waits for the next outage.

#include "data/database/app_database.h"
#include "data/services/nats/nats_service.h"
#include "domain/models/order_models.h"

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <vector>

namespace zelbo {

// The back-off of re-sends while connected: the first retry after `firstRetry`, each later one
// twice as long, at most `longestRetry`; back to the first once every order went out.
struct OrderSyncTimings {
    std::chrono::milliseconds firstRetry{2000};
    std::chrono::milliseconds longestRetry{std::chrono::minutes(4)};
};

// Publishes every stored order whose "synced_at" is empty, oldest first, and marks each one synced:
// after every successful (re)connection of the NATS service it watches, and after retryLater() on
// the back-off. Delivery is at least once: an order whose confirmation was lost goes out again
// with the same id, which the back office uses to drop a repeat. UI thread only; always owned by
// a shared_ptr.
class OrderSyncer : public std::enable_shared_from_this<OrderSyncer> {
public:
    explicit OrderSyncer(std::shared_ptr<db::AppDatabase> database, OrderSyncTimings timings = {});

    // Publishes the unsynced orders, oldest first, each followed by its synced mark. Stops at the
    // first failure or when the connection drops (the rest wait for the next connection); orders
    // that createOrderFromCart is still publishing are left to it. Yields how many went out. A call
    // while another is running only asks that one to look again when it is done, and yields 0.
    // Never fails: failures are logged.
    QCoro::Task<int> publishPending(NatsService& nats);

    // Runs publishPending after every successful (re)connection of `nats` from now on (and at once
    // when it is connected already), for as long as both the service and this syncer live; `nats`
    // is also the service the retries use.
    void watch(NatsService& nats);

    // An order was left unsynced (its publication failed or NATS was away): publishPending runs
    // when the back-off's current delay has passed, if the watched service is connected then
    // (otherwise its next connection sends it). A retry already pending is kept.
    void retryLater();
    bool hasPendingRetry() const { return _retryTimer.isActive(); }
    // The delay the next retryLater() waits.
    std::chrono::milliseconds nextRetryDelay() const { return _nextDelay; }

    // The stored orders whose "synced_at" is empty, oldest first, each with its lines in order.
    static QCoro::Task<std::vector<OrderModel>> unsyncedOrders(std::shared_ptr<db::AppDatabase> database);

private:
    void _onRetryTimer();

    std::shared_ptr<db::AppDatabase> _database;
    OrderSyncTimings _timings;
    std::chrono::milliseconds _nextDelay;
    QTimer _retryTimer;
    QPointer<NatsService> _service;
    bool _running = false;
    bool _lookAgain = false;
};

}  // namespace zelbo
