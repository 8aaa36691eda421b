#pragma once
// A small RAII adapter over nats.c for the application thread: connect off-thread with a time
// limit, subscribe with callbacks, publish, close. Every callback arrives on the application
// thread (the thread of QCoreApplication), which is the only thread that may use these objects.

#include <QByteArray>
#include <QString>

#include <nats/nats.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>


namespace zelbo {

namespace nats_detail {
class CallbackRegistration;
struct StatusTarget;
struct MessageTarget;
}  // namespace nats_detail

// A failure reported by the NATS client library; its message is the library's own text.
class NatsError : public std::runtime_error {
public:
    explicit NatsError(const std::string& message) : std::runtime_error(message) {}
};

// The connection events a client reports after it has connected.
enum class NatsConnectionStatus { Connected, Disconnected, Closed };

// The printable name of a status, as it appears in the log.
QString natsConnectionStatusName(NatsConnectionStatus status);

// How to reach and identify to the server.
struct NatsConnectOptions {
    std::string url;
    std::string name;
    std::optional<std::string> token;  // sent as "auth_token" when present
    bool verbose = true;
    bool pedantic = false;
    // The library's own reconnection; off, since the caller runs its own.
    bool allowReconnect = false;
    std::chrono::milliseconds pingInterval{4000};
    int maxPingsOut = 2;
    // The library's own limit on establishing the connection.
    std::chrono::milliseconds libraryTimeout{5000};
};

// One live subscription; cancelling or destroying it stops its deliveries at once.
class NatsSubscription {
public:
    ~NatsSubscription();
    NatsSubscription(const NatsSubscription&) = delete;
    NatsSubscription& operator=(const NatsSubscription&) = delete;

    // Unsubscribes; a subscription whose connection is already closed has nothing to cancel.
    void cancel();
    const QString& subject() const { return _subject; }

private:
    friend class NatsClient;
    NatsSubscription(QString subject, natsSubscription* handle,
                     std::shared_ptr<nats_detail::MessageTarget> target,
                     std::unique_ptr<nats_detail::CallbackRegistration> registration);

    QString _subject;
    std::unique_ptr<natsSubscription, void (*)(natsSubscription*)> _handle;
    std::shared_ptr<nats_detail::MessageTarget> _target;
    std::unique_ptr<nats_detail::CallbackRegistration> _registration;
};

// One established connection to a NATS server.
class NatsClient {
public:
    using MessageHandler = std::function<void(const QString& subject, const QByteArray& payload)>;
    using StatusHandler = std::function<void(NatsConnectionStatus)>;

    // Connects on a worker thread and waits at most `limit`. Fails with NatsError on a refused
    // or failed connection or when the limit passes; a connection that completes after the
    // limit is closed by the worker and never reported.
    static QCoro::Task<std::unique_ptr<NatsClient>> connect(NatsConnectOptions options,
                                                           std::chrono::milliseconds limit);

    ~NatsClient();
    NatsClient(const NatsClient&) = delete;
    NatsClient& operator=(const NatsClient&) = delete;

    // Receives the connection's status changes from now on; statuses before this are dropped.
    void setStatusHandler(StatusHandler handler);
    // Subscribes to `subject` (no queue group); throws NatsError.
    std::unique_ptr<NatsSubscription> subscribe(const QString& subject, MessageHandler handler);
    // Publishes `payload` on `subject` without reply subject or headers; throws NatsError.
    void publish(const QString& subject, const QByteArray& payload);
    // Waits until the server has everything published so far (a ping answered), at most `limit`;
    // fails with NatsError when it has not. The wait runs on a thread of its own, so the
    // application's event loop goes on meanwhile; the connection stays valid until it ends, even
    // if this client is closed or destroyed first (closing ends the wait with a failure).
    QCoro::Task<void> flush(std::chrono::milliseconds limit);
    // Closes the connection without reporting any further status; safe to repeat.
    void close();

private:
    NatsClient(natsConnection* connection, std::shared_ptr<nats_detail::StatusTarget> target,
               std::unique_ptr<nats_detail::CallbackRegistration> registration);

    // Declared so that destruction first stops callbacks, then closes the connection.
    std::shared_ptr<natsConnection> _connection;
    std::shared_ptr<nats_detail::StatusTarget> _target;
    std::unique_ptr<nats_detail::CallbackRegistration> _registration;
};

}  // namespace zelbo
