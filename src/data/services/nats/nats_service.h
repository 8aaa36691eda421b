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

// How the service uses JetStream when the server has a stream for the store; tests shorten them.
struct JetStreamTuning {
    // The longest wait for the server to say which streams capture the store's subjects.
    std::chrono::milliseconds lookupTimeout{2000};
    // The longest wait for a stream to acknowledge an order.
    std::chrono::milliseconds publishTimeout{2000};
    // Catalogue catch-up: messages per pull, and the most delivered but not yet acknowledged.
    int batch = 256;
    int maxAckPending = 2048;
    // A delivered event not acknowledged within this time is delivered again.
    std::chrono::milliseconds ackWait{60000};
};

// The name of the durable consumer through which kiosk `kioskId` reads its store's events: the id
// with every character a consumer name may not hold ('.', '*', '>', '/', '\\', white space,
// control characters), and the escape '~' itself, written as '~' and the two hex digits of each
// of its UTF-8 bytes, so that two kiosk ids never share a consumer. Empty for an empty id.
QString catalogueConsumerName(const QString& kioskId);

// Whether `storeId` can scope subjects without reaching other stores' subjects: not empty, no
// wildcard ('*', '>'), no white space or control character, no empty '.'-separated token.
bool isSafeStoreId(const QString& storeId);

// What the kiosk's stream reading needs besides the catalogue events' handler.
struct JetStreamHooks {
    // Receives, in stream order, every message of the stream that is not a catalogue event (the
    // kiosks' orders, when the same stream keeps them): it is acknowledged once everything before
    // it is stored, since an acknowledgement covers every earlier message. Without it such a
    // message is never acknowledged, and a long run of them stops the reading.
    std::function<void(std::shared_ptr<StreamDelivery>)> onOtherMessage;
    // Asked before every reading: when it yields true (a local catalogue with nothing in it, as
    // on a reinstalled kiosk), the consumer reads the stream again from its first message.
    std::function<QCoro::Task<bool>()> readFromStart;
};

// Connects to the store's NATS server and keeps the connection (see the file comment). A transport
// only: what becomes of a received message is the handler's business (the container entry hands
// catalogue events to the database's CatalogueEventQueue, see buildNatsService).
class NatsService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)

public:
    // Receives every message of the store's subjects, on the application thread.
    using MessageHandler = std::function<void(const QString& subject, const QByteArray& payload)>;
    // Receives the store's catalogue events read from a stream; the receiver acknowledges each one
    // once it is stored for good (StreamDelivery).
    using StreamMessageHandler = NatsClient::StreamMessageHandler;

    // Opens nothing. An empty `apiKey` counts as none. Every message received on the store's
    // subjects goes to `onMessage`; a failure it throws is logged and the message dropped.
    NatsService(QString natsUrl, QString storeId, std::optional<QString> apiKey, MessageHandler onMessage,
                NatsTimings timings = {}, QObject* parent = nullptr);
    ~NatsService() override;

    // The seven catalogue subjects of a store, in their wire-format order.
    static QStringList eventSubjects(const QString& storeId);
    // The subject of the store's orders.
    static QString ordersSubject(const QString& storeId);
    // The subject on which the back office sends commands to one kiosk of the store.
    static QString commandsSubject(const QString& storeId, const QString& kioskId);
    // Whether `kioskId` can name its own commands subject: one subject token (see isSafeStoreId)
    // without '.', so that it reaches this kiosk's subject and no other.
    static bool isSafeKioskId(const QString& kioskId);

    // From the next connection on, subscribes with plain NATS (never through a stream: a command is
    // meant for now, not to be replayed) to commandsSubject(storeId, kioskId) and hands what arrives
    // there to `onCommand`. A kiosk id that cannot name the subject (isSafeKioskId) gets a warning at
    // each connection and no subscription.
    void listenForCommands(QString kioskId, MessageHandler onCommand);

    // From the next connection on, asks the server at every connection whether streams capture the
    // store's subjects. When one stream captures all seven catalogue subjects, the events are read
    // from it through the durable consumer named after `kioskId` (catalogueConsumerName) and go to
    // `onStreamMessage`, so that events published while the kiosk was away arrive in stream order;
    // otherwise they are subscribed to as plain messages (the `MessageHandler`). When a stream
    // captures the orders subject, publishMessage on it stores into the stream and waits for its
    // acknowledgement. Without this call the service never asks.
    void useJetStream(QString kioskId, StreamMessageHandler onStreamMessage, JetStreamTuning tuning = {},
                      JetStreamHooks hooks = {});
    // The stream the catalogue events are read from on the current connection, if any.
    const std::optional<QString>& catalogueStream() const { return _catalogueStream; }
    // The stream that stores the orders on the current connection, if any.
    const std::optional<QString>& ordersStream() const { return _ordersStream; }

    // Connects, subscribes and starts watching the connection. Completes when connected (or
    // already connected); fails with the attempt's failure after scheduling a reconnection.
    QCoro::Task<void> connect();
    // Cancels the subscriptions, closes the client and stops any reconnection; never fails.
    QCoro::Task<void> disconnect();
    // Publishes `body` (a JSON object, key order kept) as compact UTF-8 JSON on `subject` when
    // connected; otherwise logs and completes without sending. Fails when sending fails. On a
    // subject that a stream captures (see useJetStream) it completes only once the stream has
    // acknowledged the message; `messageId` then lets the server drop a repeat of it.
    QCoro::Task<void> publishMessage(QString subject, nlohmann::ordered_json body,
                                     std::optional<QString> messageId = std::nullopt);
    // Like publishMessage, for what must not count as sent unless it was: fails (NatsError) when
    // not connected, when `subject` is not a valid subject (white space, wildcards, empty tokens)
    // and when the server has not confirmed it.
    QCoro::Task<void> deliverMessage(QString subject, nlohmann::ordered_json body,
                                     std::optional<QString> messageId = std::nullopt);

    // Sends `body` on `subject` with plain NATS and no log line, for the kiosk's recurring reports
    // (its caller logs what it needs): fails (NatsError) as deliverMessage does, while the
    // connection is still being set up included.
    QCoro::Task<void> sendReport(QString subject, nlohmann::ordered_json body);

    bool isConnected() const { return _isConnected; }
    // Connected and set up: a message sent now goes out.
    bool isReady() const { return _client && _isConnected && !_settingUp; }
    bool hasPendingReconnect() const { return _reconnectTimer.isActive(); }
    const QString& natsUrl() const { return _natsUrl; }
    // The server of the list the connection is on, credentials masked; empty while not connected.
    QString connectedServer() const;
    const QString& storeId() const { return _storeId; }
    const std::optional<QString>& apiKey() const { return _apiKey; }

signals:
    void isConnectedChanged(bool isConnected);
    // After every successful (re)connection, once subscribed: unsent work may go out now.
    void connected();
    // Internal: a connection attempt has ended, successfully or not.
    void attemptFinished();

private:
    QCoro::Task<void> _deliver(QString subject, nlohmann::ordered_json body, std::optional<QString> messageId,
                               bool logged);
    QCoro::Task<void> _subscribeToEvents();
    void _subscribePlain();
    void _subscribeCommands();
    // Looks up the streams and starts reading the catalogue one; true when it reads from a stream.
    QCoro::Task<bool> _useStreams();
    void _handleStreamMessage(const QString& subject, const QByteArray& payload,
                              std::shared_ptr<StreamDelivery> delivery);
    void _onCatalogueNotStored();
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

    struct JetStreamUse {
        QString consumerName;
        StreamMessageHandler onStreamMessage;
        JetStreamTuning tuning;
        JetStreamHooks hooks;
        // eventSubjects() of the store, checked for every message read from the stream.
        QStringList catalogueSubjects;
    };
    std::optional<JetStreamUse> _jetStream;
    struct CommandsUse {
        QString kioskId;
        MessageHandler onCommand;
    };
    std::optional<CommandsUse> _commands;
    std::unique_ptr<NatsStreamReader> _catalogueReader;
    std::optional<QString> _catalogueStream;
    std::optional<QString> _ordersStream;
    bool _isConnected = false;
    // Connected, but still finding out which streams keep what (and subscribing): nothing is
    // published until it is known whether an order goes to a stream, with its id, or not.
    bool _settingUp = false;
    // The orders stream the last JetStream lookup that answered found (none: it found none). Kept
    // across reconnections, for a lookup that gets no answer.
    std::optional<QString> _knownOrdersStream;
    QTimer _reconnectTimer;
    // Bumped by disconnect(): an attempt begun before it must not leave a connection behind.
    std::uint64_t _generation = 0;
    // The generation of the attempt under way, if any.
    std::optional<std::uint64_t> _connectingGeneration;
    std::exception_ptr _lastAttemptFailure;
};

}  // namespace zelbo
