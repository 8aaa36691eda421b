#include "data/repositories/order_syncer.h"

#include "core/log.h"
#include "data/repositories/order_repository.h"
#include "data/repositories/order_rows.h"

#include <QObject>

#include <algorithm>
#include <exception>
#include <set>
#include <utility>

namespace zelbo {

OrderSyncer::OrderSyncer(std::shared_ptr<db::AppDatabase> database, OrderSyncTimings timings)
    : _database(std::move(database)), _timings(timings)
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

std::optional<std::chrono::milliseconds> OrderSyncer::retryDelayOf(const QString& orderId) const
{
    const auto found = _backoffs.find(orderId);
    if (found == _backoffs.end())
        return std::nullopt;
    return found->second.delay;
}

QCoro::Task<int> OrderSyncer::publishPending(std::shared_ptr<NatsService> nats)
{
    if (_running) {
        _lookAgain = true;
        co_return 0;
    }
    // Kept across the waits: a configuration event may replace the service meanwhile, and this
    // syncer may be let go by its entry.
    const std::shared_ptr<OrderSyncer> self = shared_from_this();
    _running = true;
    int published = 0;
    try {
        do {
            _lookAgain = false;
            auto reading = unsyncedOrders(_database);
            const std::vector<OrderModel> orders = co_await reading;
            std::set<QString> unsynced;
            for (const OrderModel& order : orders)
                unsynced.insert(order.id());
            // Orders gone out through their own task need no back-off any more.
            std::erase_if(_backoffs, [&](const auto& entry) { return !unsynced.contains(entry.first); });
            for (const OrderModel& order : orders) {
                if (!nats || !nats->isConnected())
                    break;
                if (const auto backoff = _backoffs.find(order.id());
                    backoff != _backoffs.end() && backoff->second.due > Clock::now())
                    continue;
                const OrderPublicationClaim claim(order.id());
                if (!claim.claimed())
                    continue;
                try {
                    // It may have gone out since the list was read (its own task published it).
                    auto checking = _database->getOrderById(order.id());
                    const std::optional<db::Order> row = co_await checking;
                    if (!row || row->syncedAt)
                        continue;
                    // Fails when nothing was sent (the connection dropped during the look-up above)
                    // or the server did not confirm it: the order is marked only after that.
                    auto publishing = nats->deliverMessage(OrderRepository::ordersSubject(order.storeId()),
                                                           order.publishedBody(), order.id());
                    co_await publishing;
                    auto marking = markOrderSyncedIn(_database, order.id());
                    co_await marking;
                } catch (...) {
                    log::line("❌ Failed to publish order to NATS: " + log::describe(std::current_exception()));
                    _failed(order.id());
                    continue;
                }
                _backoffs.erase(order.id());
                ++published;
                log::line("✅ Order " + order.orderNumber() + " published to NATS");
            }
        } while (_lookAgain && nats && nats->isConnected());
    } catch (...) {
        // The unsynced orders could not be read: the whole pass is tried again.
        log::line("❌ Failed to publish order to NATS: " + log::describe(std::current_exception()));
        _scheduleRetry(_timings.firstRetry);
    }
    _running = false;
    if (!_backoffs.empty()) {
        const auto earliest = std::min_element(_backoffs.begin(), _backoffs.end(), [](const auto& a, const auto& b) {
            return a.second.due < b.second.due;
        });
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(earliest->second.due - Clock::now());
        _scheduleRetry(std::max(wait, std::chrono::milliseconds(0)));
    }
    co_return published;
}

void OrderSyncer::_failed(const QString& orderId)
{
    const auto found = _backoffs.find(orderId);
    const std::chrono::milliseconds delay =
        found == _backoffs.end() ? _timings.firstRetry : std::min(found->second.delay * 2, _timings.longestRetry);
    _backoffs[orderId] = Backoff{delay, Clock::now() + delay};
}

void OrderSyncer::_scheduleRetry(std::chrono::milliseconds delay)
{
    if (_retryTimer.isActive() && _retryTimer.remainingTimeAsDuration() <= delay)
        return;
    _retryTimer.start(delay);
}

void OrderSyncer::retryLater()
{
    _scheduleRetry(_timings.firstRetry);
}

void OrderSyncer::_onRetryTimer()
{
    const std::shared_ptr<NatsService> service = _service.lock();
    // While disconnected the next connection sends them (see watch()).
    if (!service || !service->isConnected())
        return;
    // Runs on by itself; publishPending catches its own failures and schedules the next retry.
    [[maybe_unused]] auto task = publishPending(service);
}

void OrderSyncer::watch(const std::shared_ptr<NatsService>& nats)
{
    const std::weak_ptr<OrderSyncer> weak = weak_from_this();
    const std::weak_ptr<NatsService> service = nats;
    _service = service;
    QObject::connect(nats.get(), &NatsService::connected, nats.get(), [weak, service] {
        const std::shared_ptr<OrderSyncer> syncer = weak.lock();
        const std::shared_ptr<NatsService> current = service.lock();
        if (!syncer || !current)
            return;
        // Runs on by itself; publishPending catches its own failures.
        [[maybe_unused]] auto task = syncer->publishPending(current);
    });
    // Handed over after its connection was made: that connection's turn is now.
    if (nats->isConnected()) {
        [[maybe_unused]] auto task = publishPending(nats);
    }
}

}  // namespace zelbo
