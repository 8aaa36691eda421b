#include "data/repositories/order_repository.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/uuid.h"
#include "data/repositories/order_rows.h"
#include "domain/models/order_number.h"

#include <QSet>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <exception>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace zelbo {

namespace {

// Ids of the orders some task is storing or publishing right now.
QSet<QString>& ordersBeingPublished()
{
    static QSet<QString> ids;
    return ids;
}

// Pauses between the attempts to write a paid order. The payment is approved already: a write that
// fails (a busy, full or failing disk) is tried again before the sale is given up.
constexpr std::chrono::milliseconds kStoreRetryDelays[] = {std::chrono::milliseconds(500),
                                                          std::chrono::milliseconds(1500)};

// Whether the order's row is in the database; a failed look-up counts as no.
QCoro::Task<bool> isStored(std::shared_ptr<db::AppDatabase> database, QString orderId)
{
    try {
        auto finding = database->getOrderById(orderId);
        const std::optional<db::Order> row = co_await finding;
        co_return row.has_value();
    } catch (...) {
        co_return false;
    }
}

// storeOrder, tried again after each of kStoreRetryDelays; fails with the last attempt's failure.
QCoro::Task<void> storeOrderWithRetries(std::shared_ptr<db::AppDatabase> database, OrderModel order)
{
    constexpr int attempts = static_cast<int>(std::size(kStoreRetryDelays)) + 1;
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr failure;
        try {
            auto storing = storeOrder(database, order);
            co_await storing;
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        if (attempt == attempts)
            std::rethrow_exception(failure);
        log::line("🔄 Recording order " + order.orderNumber().toStdString() + " failed, trying again (attempt "
                  + std::to_string(attempt + 1) + " of " + std::to_string(attempts) + "): " + log::describe(failure));
        auto pause = QCoro::sleepFor(kStoreRetryDelays[attempt - 1]);
        co_await pause;
        // A commit reported as failed may have reached the disk all the same: never write it twice.
        auto checking = isStored(database, order.id());
        if (co_await checking)
            co_return;
    }
}

// True when the order went out and was marked synced.
QCoro::Task<bool> publishNewOrder(std::shared_ptr<db::AppDatabase> database,
                                  std::shared_ptr<NatsService> nats, OrderModel order)
{
    if (!nats || !nats->isConnected()) {
        log::line("⚠️  NATS not connected. Order " + order.orderNumber() + " saved locally, will sync later.");
        co_return false;
    }
    try {
        // Fails when nothing was sent or the server did not confirm it: never marked synced then.
        auto publishing = nats->deliverMessage(OrderRepository::ordersSubject(order.storeId()),
                                               order.publishedBody(), order.id());
        co_await publishing;
        auto marking = markOrderSyncedIn(database, order.id());
        co_await marking;
        log::line("✅ Order " + order.orderNumber() + " published to NATS");
        co_return true;
    } catch (...) {
        log::line("❌ Failed to publish order to NATS: " + log::describe(std::current_exception()));
    }
    co_return false;
}

}  // namespace

OrderRepository::OrderRepository(std::shared_ptr<db::AppDatabase> database, std::shared_ptr<NatsService> nats,
                                 std::function<void()> onLeftUnsynced)
    : _database(std::move(database)), _nats(std::move(nats)), _onLeftUnsynced(std::move(onLeftUnsynced))
{
}

QString OrderRepository::ordersSubject(const QString& storeId)
{
    return QStringLiteral("store.") + storeId + QStringLiteral(".orders.created");
}

OrderPublicationClaim::OrderPublicationClaim(QString orderId) : _orderId(std::move(orderId))
{
    QSet<QString>& ids = ordersBeingPublished();
    if (!ids.contains(_orderId)) {
        ids.insert(_orderId);
        _claimed = true;
    }
}

OrderPublicationClaim::~OrderPublicationClaim()
{
    if (_claimed)
        ordersBeingPublished().remove(_orderId);
}

QCoro::Task<QString> OrderRepository::getNextOrderNumber(QString zelboId)
{
    co_return nextOrderNumber(zelboId);
}

QCoro::Task<void> OrderRepository::markOrderSynced(QString orderId)
{
    return markOrderSyncedIn(_database, std::move(orderId));
}

QCoro::Task<OrderModel> OrderRepository::createOrderFromCart(QList<CartItem> items,
                                                             PaymentMethodType paymentMethod,
                                                             QString storeId, QString zelboId,
                                                             TefTransacaoData tefData)
{
    // Copies: the repository itself may be dropped while this task waits.
    const std::shared_ptr<db::AppDatabase> database = _database;
    const std::shared_ptr<NatsService> nats = _nats;
    const std::function<void()> onLeftUnsynced = _onLeftUnsynced;

    const QDateTime createdAt = Clock::now();
    const QString id = newUuid();
    auto numbering = getNextOrderNumber(zelboId);
    const QString orderNumber = co_await numbering;

    const OrderModel order = OrderModel::fromCart(items, paymentMethod, storeId, zelboId,
                                                  tefData.toJsonText(), id, orderNumber, createdAt);

    // Registered before the rows exist, so a sync started meanwhile never sends this order twice.
    const OrderPublicationClaim claim(id);
    auto storing = storeOrderWithRetries(database, order);
    co_await storing;

    auto publication = publishNewOrder(database, nats, order);
    const bool synced = co_await publication;
    if (!synced && onLeftUnsynced)
        onLeftUnsynced();
    co_return order;
}

QCoro::Task<void> markOrderSyncedIn(std::shared_ptr<db::AppDatabase> database, QString orderId)
{
    auto finding = database->getOrderById(orderId);
    const std::optional<db::Order> row = co_await finding;
    if (!row)
        co_return;
    db::Order synced = row->copyWith({.syncedAt = std::optional<QDateTime>(Clock::now())});
    auto updating = database->updateOrder(std::move(synced));
    co_await updating;
}

QCoro::Task<void> storeOrder(std::shared_ptr<db::AppDatabase> database, OrderModel order)
{
    db::OrdersCompanion orderRow = orderRowOf(order);
    std::vector<db::OrderItemsCompanion> itemRows;
    itemRows.reserve(static_cast<std::size_t>(order.items().size()));
    for (const OrderItemModel& item : order.items())
        itemRows.push_back(orderItemRowOf(item));

    // One transaction: a crash or a failure part-way never leaves an order without its lines.
    auto writing = database->insertOrderWithItems(std::move(orderRow), std::move(itemRows));
    co_await writing;
}

}  // namespace zelbo
