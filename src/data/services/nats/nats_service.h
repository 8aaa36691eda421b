#pragma once
// The kiosk's one NATS connection: subscribes to the store's catalogue subjects, hands every
// message on, publishes the kiosk's own messages, and reconnects on its own when the link is lost.
// Lives on the application thread.

#include "data/services/nats/nats_client.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zelbo {

// The service's timers and keep-alive settings; tests shorten them.
struct NatsTimings {
    // Pause before the next attempt after a failure or a lost connection.
    std::chrono::milliseconds reconnectDelay{5000};
    // The longest wait for one connection attempt.
    std::chrono::milliseconds connectTimeout{5000};
    // Keep-alive: a server that leaves `maxPingsOut` pings unanswered counts as lost
    // (noticed within pingInterval * (maxPingsOut + 1), 12 s by default).
    std::chrono::milliseconds pingInterval{4000};
    int maxPingsOut = 2;
};

// Whether `storeId` can scope subjects without reaching other stores' subjects: not empty, no
// wildcard ('*', '>'), no white space or control character, no empty '.'-separated token.
bool isSafeStoreId(const QString& storeId);

// Connects to the store's NATS server and keeps the connection (see the file comment). A transport
// only: what becomes of a received message is the handler's business (the container entry hands
// catalogue events to the database's CatalogueEventQueue, see buildNatsService).
class NatsService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)

public:
    // Receives every message of the store's subjects, on the application thread.
    using MessageHandler = std::function<void(const QString& subject, const QByteArray& payload)>;

    // Opens nothing. An empty `apiKey` counts as none. Every message received on the store's
    // subjects goes to `onMessage`; a failure it throws is logged and the message dropped.
    NatsService(QString natsUrl, QString storeId, std::optional<QString> apiKey, MessageHandler onMessage,
                NatsTimings timings = {}, QObject* parent = nullptr);
    ~NatsService() override;

    // The seven catalogue subjects of a store, in their wire-format order.
    static QStringList eventSubjects(const QString& storeId);

    // Connects, subscribes and starts watching the connection. Completes when connected (or
    // already connected); fails with the attempt's failure after scheduling a reconnection.
    QCoro::Task<void> connect();
    // Cancels the subscriptions, closes the client and stops any reconnection; never fails.
    QCoro::Task<void> disconnect();
    // Publishes `body` (a JSON object, key order kept) as compact UTF-8 JSON on `subject` when
    // connected; otherwise logs and completes without sending. Fails when sending fails.
    QCoro::Task<void> publishMessage(QString subject, nlohmann::ordered_json body);

    bool isConnected() const { return _isConnected; }
    bool hasPendingReconnect() const { return _reconnectTimer.isActive(); }
    const QString& natsUrl() const { return _natsUrl; }
    const QString& storeId() const { return _storeId; }
    const std::optional<QString>& apiKey() const { return _apiKey; }

signals:
    void isConnectedChanged(bool isConnected);
    // After every successful (re)connection, once subscribed: unsent work may go out now.
    void connected();
    // Internal: a connection attempt has ended, successfully or not.
    void attemptFinished();

private:
    QCoro::Task<void> _subscribeToEvents();
    QCoro::Task<void> _reconnect();
    void _onStatus(NatsConnectionStatus status);
    // Hands one received message to the handler; logs its failure.
    void _handleMessage(const QString& subject, const QByteArray& payload);
    void _handleDisconnect();
    void _scheduleReconnect();
    void _setConnected(bool connected);
    void _dropClient();
    NatsConnectOptions _connectOptions() const;

    QString _natsUrl;
    QString _storeId;
    std::optional<QString> _apiKey;
    MessageHandler _messageHandler;
    NatsTimings _timings;

    std::unique_ptr<NatsClient> _client;
    std::vector<std::unique_ptr<NatsSubscription>> _subscriptions;
    bool _isConnected = false;
    QTimer _reconnectTimer;
    // Bumped by disconnect(): an attempt begun before it must not leave a connection behind.
    std::uint64_t _generation = 0;
    // The generation of the attempt under way, if any.
    std::optional<std::uint64_t> _connectingGeneration;
    std::exception_ptr _lastAttemptFailure;
};

}  // namespace zelbo
