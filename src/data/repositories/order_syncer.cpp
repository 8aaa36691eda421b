#include "data/repositories/order_syncer.h"

#include "core/log.h"
#include "data/repositories/order_repository.h"
#include "data/repositories/order_rows.h"

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <utility>

namespace zelbo {

OrderSyncer::OrderSyncer(std::shared_ptr<db::AppDatabase> database, OrderSyncTimings timings)
    : _database(std::move(database)), _timings(timings), _nextDelay(timings.firstRetry)
{
    _retryTimer.setSingleShot(true);
    // The timer is a member: it cannot fire once this syncer is gone.
    QObject::connect(&_retryTimer, &QTimer::timeout, &_retryTimer, [this] { _onRetryTimer(); });
}

QCoro::Task<std::vector<OrderModel>> OrderSyncer::unsyncedOrders(std::shared_ptr<db::AppDatabase> database)
{
    auto reading = database->getUnsyncedOrders();
    const std::vector<db::StoredOrder> stored = co_await reading;
    std::vector<OrderModel> orders;
    orders.reserve(stored.size());
    for (const db::StoredOrder& order : stored)
        orders.push_back(orderFromRows(order.order, order.items));
    co_return orders;
}

QCoro::Task<int> OrderSyncer::publishPending(NatsService& nats)
{
    if (_running) {
        _lookAgain = true;
        co_return 0;
    }
    // Kept across the waits: the service may go away, this syncer may not.
    const std::shared_ptr<OrderSyncer> self = shared_from_this();
    const QPointer<NatsService> service(&nats);
    _running = true;
    int published = 0;
    // Whether every order read went out (or was its own task's to send).
    bool allSent = true;
    try {
        do {
            _lookAgain = false;
            auto reading = unsyncedOrders(_database);
            const std::vector<OrderModel> orders = co_await reading;
            for (const OrderModel& order : orders) {
                if (!service || !service->isConnected()) {
                    _lookAgain = false;
                    allSent = false;
                    break;
                }
                const OrderPublicationClaim claim(order.id());
                if (!claim.claimed())
                    continue;
                // It may have gone out since the list was read (its own task published it).
                auto checking = _database->getOrderById(order.id());
                const std::optional<db::Order> row = co_await checking;
                if (!row || row->syncedAt)
                    continue;
                auto publishing = service->publishMessage(OrderRepository::ordersSubject(order.storeId()),
                                                          order.publishedBody(), order.id());
                co_await publishing;
                auto marking = markOrderSyncedIn(_database, order.id());
                co_await marking;
                ++published;
                log::line("✅ Order " + order.orderNumber() + " published to NATS");
            }
        } while (_lookAgain);
    } catch (...) {
        log::line("❌ Failed to publish order to NATS: " + log::describe(std::current_exception()));
        allSent = false;
    }
    _running = false;
    if (allSent)
        _nextDelay = _timings.firstRetry;
    else
        retryLater();
    co_return published;
}

void OrderSyncer::retryLater()
{
    if (_retryTimer.isActive())
        return;
    _retryTimer.start(_nextDelay);
    _nextDelay = std::min(_nextDelay * 2, _timings.longestRetry);
}

void OrderSyncer::_onRetryTimer()
{
    // While disconnected the next connection sends them (see watch()).
    if (!_service || !_service->isConnected())
        return;
    // Runs on by itself; publishPending catches its own failures and schedules the next retry.
    [[maybe_unused]] auto task = publishPending(*_service);
}

void OrderSyncer::watch(NatsService& nats)
{
    const std::weak_ptr<OrderSyncer> weak = weak_from_this();
    QPointer<NatsService> service(&nats);
    _service = service;
    QObject::connect(&nats, &NatsService::connected, &nats, [weak, service] {
        const std::shared_ptr<OrderSyncer> syncer = weak.lock();
        if (!syncer || !service)
            return;
        // Runs on by itself; publishPending catches its own failures.
        [[maybe_unused]] auto task = syncer->publishPending(*service);
    });
    // Handed over after its connection was made: that connection's turn is now.
    if (nats.isConnected()) {
        [[maybe_unused]] auto task = publishPending(nats);
    }
}

}  // namespace zelbo
