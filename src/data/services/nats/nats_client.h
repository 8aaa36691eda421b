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
#include <vector>
#include <cstdint>


namespace zelbo {

namespace nats_detail {
class CallbackRegistration;
struct StatusTarget;
struct MessageTarget;
struct StreamTarget;
struct StreamReading;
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
    // One server's URL, or several separated by commas (a cluster): a connection is made to
    // whichever of them answers first, in a random order so that kiosks spread over the servers.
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

// One message read from a stream through a durable consumer. The server delivers it again until
// it is acknowledged; the receiver acknowledges it once it has dealt with it for good.
// Application thread only.
class StreamDelivery {
public:
    StreamDelivery(std::shared_ptr<nats_detail::StreamReading> reading, natsMsg* message, std::uint64_t sequence);
    ~StreamDelivery();
    StreamDelivery(const StreamDelivery&) = delete;
    StreamDelivery& operator=(const StreamDelivery&) = delete;

    // The message's position in its stream.
    std::uint64_t streamSequence() const { return _sequence; }
    // Whether the reading it came from still runs. A message of a stopped reading must be neither
    // applied nor acknowledged: the next reading delivers it again, in stream order.
    bool isCurrent() const;
    // Tells the server this message and every one delivered before it are done with (the consumer
    // acknowledges all up to a message); repeats and stale messages send nothing.
    void ack();
    // The message could not be applied (the database refused its write): the reading's failure
    // handler runs, once per reading, so that it can start again from the last acknowledged one.
    void notApplied();

private:
    std::shared_ptr<nats_detail::StreamReading> _reading;
    natsMsg* _message;
    std::uint64_t _sequence;
    bool _acked = false;
};

// How to read a stream through a durable pull consumer.
struct StreamReadOptions {
    std::string stream;
    std::string durable;
    // What the consumer reads of the stream (one subject, wildcards allowed).
    std::string filterSubject;
    // Messages asked for per pull, and the most delivered but not yet acknowledged.
    int batch = 256;
    int maxAckPending = 2048;
    // A message not acknowledged within this time is delivered again.
    std::chrono::milliseconds ackWait{60000};
    // The longest a pull waits for new messages before asking again.
    std::chrono::milliseconds pullWait{1000};
    // The longest wait for each JetStream API answer while setting up.
    std::chrono::milliseconds apiWait{5000};
    // Reads from the stream's first message even when the consumer has read further already.
    bool fromStart = false;
};

// A durable consumer being read on a thread of its own; destroying it stops the reading (messages
// already handed over become stale, see StreamDelivery::isCurrent).
class NatsStreamReader {
public:
    ~NatsStreamReader();
    NatsStreamReader(const NatsStreamReader&) = delete;
    NatsStreamReader& operator=(const NatsStreamReader&) = delete;

    void stop();
    // Where the reading started: 0 when it resumed an existing consumer where it was, else the
    // first stream sequence asked for.
    std::uint64_t startedAt() const { return _startedAt; }

private:
    friend class NatsClient;
    NatsStreamReader(std::shared_ptr<nats_detail::StreamReading> reading,
                     std::shared_ptr<nats_detail::StreamTarget> target,
                     std::unique_ptr<nats_detail::CallbackRegistration> registration, std::uint64_t startedAt);

    std::shared_ptr<nats_detail::StreamReading> _reading;
    std::shared_ptr<nats_detail::StreamTarget> _target;
    std::unique_ptr<nats_detail::CallbackRegistration> _registration;
    std::uint64_t _startedAt = 0;
};

// What the server answered to a publication into a stream.
struct StreamPublishAck {
    std::string stream;
    std::uint64_t sequence = 0;
    // The server already held a message with this message id (inside its duplicate window).
    bool duplicate = false;
};

// One established connection to a NATS server.
class NatsClient {
public:
    using MessageHandler = std::function<void(const QString& subject, const QByteArray& payload)>;
    using StreamMessageHandler = std::function<void(const QString& subject, const QByteArray& payload,
                                                    std::shared_ptr<StreamDelivery> delivery)>;
    // Runs on the application thread when a message of the reading could not be applied.
    using StreamFailureHandler = std::function<void()>;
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
    // Publishes `payload` on `subject` without reply subject; throws NatsError. With a `messageId`
    // the message carries it as its "Nats-Msg-Id" header, so that a stream capturing the subject
    // keeps one message per id even when the publisher did not know of the stream. A server too
    // old for headers gets the message without it.
    void publish(const QString& subject, const QByteArray& payload,
                 const std::optional<QString>& messageId = std::nullopt);
    // Waits until the server has everything published so far (a ping answered), at most `limit`;
    // fails with NatsError when it has not. The wait runs on a thread of its own, so the
    // application's event loop goes on meanwhile; the connection stays valid until it ends, even
    // if this client is closed or destroyed first (closing ends the wait with a failure).
    QCoro::Task<void> flush(std::chrono::milliseconds limit);
    // Closes the connection without reporting any further status; safe to repeat.
    void close();
    // The URL of the server the connection is on (as the client knows it, credentials included),
    // empty when closed.
    QString connectedUrl() const;

    // ---- JetStream (every wait runs on a thread of its own) ----

    // For each subject, the name of the stream that captures it, or nothing when none does (or the
    // server runs without JetStream). Fails with NatsError when the server does not answer within
    // `limit` per subject or answers with an error.
    QCoro::Task<std::vector<std::optional<std::string>>> streamsCapturing(std::vector<std::string> subjects,
                                                                         std::chrono::milliseconds limit);
    // Reads `options.stream` through the durable consumer `options.durable` (acknowledgements cover
    // every earlier message), creating it (from the stream's first message) when it does not exist. A consumer left with delivered but
    // unacknowledged messages is made again from the first unacknowledged one, so that nothing is
    // skipped and the order stays the stream's. Every message goes to `onMessage` on the application
    // thread, in stream order. Fails with NatsError when the consumer cannot be set up, among others
    // when one of that name reads another subject.
    QCoro::Task<std::unique_ptr<NatsStreamReader>> readStream(StreamReadOptions options,
                                                              StreamMessageHandler onMessage,
                                                              StreamFailureHandler onFailure);
    // Publishes `payload` on `subject` into the stream that captures it and waits at most `limit`
    // for the stream's acknowledgement. With a message id, the server keeps only the first message
    // of that id within its duplicate window. Fails with NatsError when it is not acknowledged.
    QCoro::Task<StreamPublishAck> publishToStream(QString subject, QByteArray payload,
                                                  std::optional<QString> messageId,
                                                  std::chrono::milliseconds limit);

private:
    NatsClient(natsConnection* connection, std::shared_ptr<nats_detail::StatusTarget> target,
               std::unique_ptr<nats_detail::CallbackRegistration> registration);

    // Declared so that destruction first stops callbacks, then closes the connection.
    std::shared_ptr<natsConnection> _connection;
    std::shared_ptr<nats_detail::StatusTarget> _target;
    std::unique_ptr<nats_detail::CallbackRegistration> _registration;
};

}  // namespace zelbo
