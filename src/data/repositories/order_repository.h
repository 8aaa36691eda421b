#pragma once
// Records paid orders in the local database and publishes them to the back office over NATS.

#include "data/database/app_database.h"
#include "data/services/nats/nats_service.h"
#include "data/services/tef/tef_models.h"
#include "domain/models/cart_item.h"
#include "domain/models/order_models.h"
#include "domain/models/payment_method.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace zelbo {

// Gives each paid cart an id and a per-kiosk number, stores the order with its lines, and publishes
// it when NATS is connected. The local database is the record of the sale: an order is stored even
// when it cannot be published, and "synced_at" tells which orders reached NATS.
// Holds the database and, when there was one at its creation, the NATS service; owns neither.
// Its tasks keep what they need, so the repository may be dropped while one runs. UI thread only.
class OrderRepository {
public:
    // `onLeftUnsynced` is called whenever an order could not be published (the pending-order sync
    // retries it: see OrderSyncer::retryLater).
    OrderRepository(std::shared_ptr<db::AppDatabase> database, std::shared_ptr<NatsService> nats,
                    std::function<void()> onLeftUnsynced = {});

    // Records and publishes the order for `items`. The order row and all its lines are written in
    // one transaction, tried three times over about two seconds (the payment is approved already);
    // when every attempt fails the task ends with the last failure and leaves nothing behind.
    // NATS never fails it: an order that could not be published stays unsynced.
    QCoro::Task<OrderModel> createOrderFromCart(QList<CartItem> items, PaymentMethodType paymentMethod,
                                                QString storeId, QString zelboId,
                                                TefTransacaoData tefData);

    // zelboId + "-" + a short random suffix (see OrderNumberGenerator).
    QCoro::Task<QString> getNextOrderNumber(QString zelboId);

    // Sets the stored order's "synced_at" to now; an unknown id is left alone.
    QCoro::Task<void> markOrderSynced(QString orderId);

    // "store." + storeId + ".orders.created".
    static QString ordersSubject(const QString& storeId);

private:
    std::shared_ptr<db::AppDatabase> _database;
    std::shared_ptr<NatsService> _nats;
    std::function<void()> _onLeftUnsynced;
};

// Claims an order for publication while it lives, so that no two tasks of the process send the
// same order at once; claimed() is false when another task holds it already. UI thread only.
class OrderPublicationClaim {
public:
    explicit OrderPublicationClaim(QString orderId);
    ~OrderPublicationClaim();
    OrderPublicationClaim(const OrderPublicationClaim&) = delete;
    OrderPublicationClaim& operator=(const OrderPublicationClaim&) = delete;

    bool claimed() const { return _claimed; }

private:
    QString _orderId;
    bool _claimed = false;
};

// markOrderSynced for callers that hold only the database.
QCoro::Task<void> markOrderSyncedIn(std::shared_ptr<db::AppDatabase> database, QString orderId);

// Writes the order row and its line rows in one transaction on the database worker.
QCoro::Task<void> storeOrder(std::shared_ptr<db::AppDatabase> database, OrderModel order);

}  // namespace zelbo
