#pragma once
// The catalogue events of one database, applied strictly one after another in arrival order.

#include "data/database/app_database.h"
#include "data/services/nats/catalogue_events.h"
#include "data/services/nats/nats_client.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace zelbo {

// A first-in first-out queue of received catalogue events, drained by one coroutine. Events that
// are queued together are written in one transaction (each in its own savepoint, so one event the
// schema refuses leaves the others written), which keeps a burst of events from paying one disk
// sync each. A batch the database itself cannot store (busy, full, failing) is not lost: events
// from a stream are read again, the others are tried again after a growing pause.
// Log lines come out in the same order as if every event were handled alone.
class CatalogueEventQueue : public QObject, public std::enable_shared_from_this<CatalogueEventQueue> {
    Q_OBJECT

public:
    // The most events written in one transaction, unless changed.
    static constexpr std::size_t defaultMaxBatch = 512;

    explicit CatalogueEventQueue(std::shared_ptr<db::AppDatabase> database);

    // The queue of `database`, shared by every NATS service over it: after a configuration event
    // the rebuilt service's events still go behind those its predecessor received.
    static std::shared_ptr<CatalogueEventQueue> forDatabase(const std::shared_ptr<db::AppDatabase>& database);

    // Queues one received message; `onConfigUpdated` is called once a configuration event from
    // it has been written. Handling starts on the next turn of the event loop at the latest.
    // A message read from a stream comes with its `delivery`: it is acknowledged once its
    // transaction has committed (or once it has been refused for good), reported as not applied
    // when the transaction fails, and skipped unhandled when its reading has stopped meanwhile
    // (the next reading delivers it again).
    void push(QString subject, QByteArray payload, std::function<void()> onConfigUpdated,
              std::shared_ptr<StreamDelivery> delivery = nullptr);

    // Queues a message of the stream that is nothing to apply (an order kept in the same stream):
    // it is acknowledged in its turn, once everything queued before it has committed.
    void passOver(std::shared_ptr<StreamDelivery> delivery);

    // The last event written to the database: when, and its position in its stream when it was read
    // from one.
    struct Applied {
        QDateTime at;
        std::optional<std::uint64_t> streamSequence;
    };
    const std::optional<Applied>& lastApplied() const { return _lastApplied; }

    // Messages handled so far (applied, refused or dropped).
    std::uint64_t handledCount() const { return _handled; }
    bool isIdle() const { return !_draining && _pending.empty(); }
    // 1 writes every event in a transaction of its own (measurements).
    void setMaxBatch(std::size_t events) { _maxBatch = events < 1 ? 1 : events; }

signals:
    // The queue has run empty.
    void drained();

private:
    // Decoded and checked on arrival, so that checking overlaps the previous batch's writes.
    struct Received {
        PreparedEvent event;
        std::function<void()> onConfigUpdated;
        std::shared_ptr<StreamDelivery> delivery;
    };

    QCoro::Task<void> _drain();

    std::shared_ptr<db::AppDatabase> _database;
    std::deque<Received> _pending;
    std::size_t _maxBatch = defaultMaxBatch;
    // The pause before a batch the database could not store is tried again.
    std::chrono::milliseconds _retryDelay{500};
    bool _draining = false;
    std::uint64_t _handled = 0;
    std::optional<Applied> _lastApplied;
};

}  // namespace zelbo
