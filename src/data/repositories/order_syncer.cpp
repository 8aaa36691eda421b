#include "data/repositories/order_syncer.h"

#include "core/log.h"
#include "data/repositories/order_repository.h"
#include "data/repositories/order_rows.h"

#include <QObject>
#include <QPointer>

#include <SQLiteCpp/Statement.h>

#include <exception>
#include <utility>

namespace zelbo {

OrderSyncer::OrderSyncer(std::shared_ptr<db::AppDatabase> database) : _database(std::move(database)) {}

QCoro::Task<std::vector<OrderModel>> OrderSyncer::unsyncedOrders(std::shared_ptr<db::AppDatabase> database)
{
    auto job = [](SQLite::Database& db) {
        // Oldest first; orders of the same second in the order they were stored.
        SQLite::Statement select(db, R"(SELECT * FROM "orders" WHERE "synced_at" IS NULL)"
                                     R"( ORDER BY "created_at", "rowid")");
        std::vector<OrderModel> orders;
        while (select.executeStep()) {
            const db::Order row = db::OrdersTable::map(select);
            const std::vector<db::OrderItem> items =
                db::OrderItemsTable::selectNow(db, db::Condition{"order_id", row.id}, "rowid");
            orders.push_back(orderFromRows(row, items));
        }
        return orders;
    };
    auto reading = database->run(std::move(job));
    co_return co_await reading;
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
    try {
        do {
            _lookAgain = false;
            auto reading = unsyncedOrders(_database);
            const std::vector<OrderModel> orders = co_await reading;
            for (const OrderModel& order : orders) {
                if (!service || !service->isConnected()) {
                    _lookAgain = false;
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
                                                          order.publishedBody());
                co_await publishing;
                auto marking = markOrderSyncedIn(_database, order.id());
                co_await marking;
                ++published;
                log::line("✅ Order " + order.orderNumber() + " published to NATS");
            }
        } while (_lookAgain);
    } catch (...) {
        log::line("❌ Failed to publish order to NATS: " + log::describe(std::current_exception()));
    }
    _running = false;
    co_return published;
}

void OrderSyncer::watch(NatsService& nats)
{
    const std::weak_ptr<OrderSyncer> weak = weak_from_this();
    QPointer<NatsService> service(&nats);
    QObject::connect(&nats, &NatsService::connected, &nats, [weak, service] {
        const std::shared_ptr<OrderSyncer> syncer = weak.lock();
        if (!syncer || !service)
            return;
        // Runs on by itself; publishPending catches its own failures.
        [[maybe_unused]] auto task = syncer->publishPending(*service);
    });
}

}  // namespace zelbo
