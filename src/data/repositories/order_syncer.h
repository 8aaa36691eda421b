#pragma once
// Sends the orders that were recorded while NATS was unreachable, once it is reachable again.

#include "data/database/app_database.h"
#include "data/services/nats/nats_service.h"
#include "domain/models/order_models.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace zelbo {

// Publishes every stored order whose "synced_at" is empty, oldest first, and marks each one synced,
// after every successful (re)connection of the NATS service it watches. UI thread only.
class OrderSyncer : public std::enable_shared_from_this<OrderSyncer> {
public:
    explicit OrderSyncer(std::shared_ptr<db::AppDatabase> database);

    // Publishes the unsynced orders, oldest first, each followed by its synced mark. Stops at the
    // first failure or when the connection drops (the rest wait for the next connection); orders
    // that createOrderFromCart is still publishing are left to it. Yields how many went out. A call
    // while another is running only asks that one to look again when it is done, and yields 0.
    // Never fails: failures are logged.
    QCoro::Task<int> publishPending(NatsService& nats);

    // Runs publishPending after every successful (re)connection of `nats` from now on, for as long
    // as both the service and this syncer live.
    void watch(NatsService& nats);

    // The stored orders whose "synced_at" is empty, oldest first, each with its lines in order.
    static QCoro::Task<std::vector<OrderModel>> unsyncedOrders(std::shared_ptr<db::AppDatabase> database);

private:
    std::shared_ptr<db::AppDatabase> _database;
    bool _running = false;
    bool _lookAgain = false;
};

}  // namespace zelbo
