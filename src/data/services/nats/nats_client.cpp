/*
 * Runs a nats.c connection for the application thread: connecting and flushing block on detached
 * worker threads while coroutines wait, and library callbacks are posted over by postToTarget. The
 * library is given only a registration's key, so callbacks that come late find no target.
 * NatsClient and NatsSubscription each own a target holding the handler, its registration and the
 * library handle. Closing gives up registration and target first, then the handle, so that nothing
 * more is delivered for an object on its way out.
 */
#include "data/services/nats/nats_client.h"

#include "core/log.h"
#include "data/services/nats/nats_callback_bridge.h"
#include "data/services/nats/nats_status_text.h"

#include <QMetaObject>
#include <QObject>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <QFuture>
#include <QPromise>

#include <cctype>
#include <mutex>
#include <string>
#include <vector>
#include <thread>
#include <utility>

namespace zelbo {

namespace nats_detail {

struct StatusTarget : CallbackTarget {
    NatsClient::StatusHandler onStatus;
};

struct MessageTarget : CallbackTarget {
    NatsClient::MessageHandler onMessage;
};

}  // namespace nats_detail

namespace {

using nats_detail::CallbackRegistration;
using nats_detail::CallbackTarget;
using nats_detail::MessageTarget;
using nats_detail::StatusTarget;
using OptionsPtr = std::unique_ptr<natsOptions, void (*)(natsOptions*)>;
using nats_detail::failureText;

// Call it on the thread that made the library call and before the next one, since the library
// keeps its last error per thread.
void check(natsStatus status)
{
    if (status != NATS_OK)
        throw NatsError(failureText(status));
}

// A handler that throws must not unwind through the Qt event loop.
template <typename Fn>
void deliverSafely(Fn&& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        log::line("❌ NATS callback failed: " + log::describe(e));
    }
}

void postStatus(void* closure, NatsConnectionStatus status)
{
    // The cast holds because the status callbacks are registered only with the key of a
    // StatusTarget, in connect().
    nats_detail::postToTarget(closure, [status](CallbackTarget& target) {
        // Copied: the handler may replace itself while it runs.
        const auto handler = static_cast<StatusTarget&>(target).onStatus;
        if (handler)
            deliverSafely([&] { handler(status); });
    });
}

void onDisconnected(natsConnection*, void* closure) { postStatus(closure, NatsConnectionStatus::Disconnected); }
void onClosed(natsConnection*, void* closure) { postStatus(closure, NatsConnectionStatus::Closed); }
void onReconnected(natsConnection*, void* closure) { postStatus(closure, NatsConnectionStatus::Connected); }

void onMessage(natsConnection*, natsSubscription*, natsMsg* message, void* closure)
{
    QString subject = QString::fromUtf8(natsMsg_GetSubject(message));
    QByteArray payload(natsMsg_GetData(message), natsMsg_GetDataLength(message));
    // The callback owns the message, and subject and data point into it, so both are copied above
    // before it is freed.
    natsMsg_Destroy(message);
    nats_detail::postToTarget(closure, [subject = std::move(subject), payload = std::move(payload)](
                                           CallbackTarget& target) {
        // Copying lets the handler cancel its own subscription: the bridge holds the target for
        // the length of the call, and the function object lives here.
        const auto handler = static_cast<MessageTarget&>(target).onMessage;
        if (handler)
            deliverSafely([&] { handler(subject, payload); });
    });
}

// The servers of a comma-separated list, without the spaces around them and without empty entries.
std::vector<std::string> serverList(const std::string& urls)
{
    // For example " a:4222, ,b:4222" gives "a:4222" and "b:4222".
    std::vector<std::string> servers;
    std::size_t start = 0;
    while (start <= urls.size()) {
        std::size_t end = urls.find(',', start);
        // Replacing npos also ends the loop: npos + 1 would wrap to 0 and start over at the first
        // entry.
        if (end == std::string::npos)
            end = urls.size();
        std::size_t first = start;
        std::size_t last = end;
        // isspace() is undefined for negative values, which a plain char may hold for bytes above
        // 127.
        while (first < last && std::isspace(static_cast<unsigned char>(urls[first])))
            ++first;
        while (last > first && std::isspace(static_cast<unsigned char>(urls[last - 1])))
            --last;
        if (last > first)
            servers.push_back(urls.substr(first, last - first));
        start = end + 1;
    }
    return servers;
}

OptionsPtr makeOptions(const NatsConnectOptions& options, void* closure)
{
    natsOptions* raw = nullptr;
    check(natsOptions_Create(&raw));
    // From here on a failing check() frees the options while unwinding.
    OptionsPtr opts(raw, natsOptions_Destroy);
    const std::vector<std::string> servers = serverList(options.url);
    if (servers.size() > 1) {
        std::vector<const char*> list;
        // The pointers borrow from `servers`, which must outlive the call below.
        for (const std::string& server : servers)
            list.push_back(server.c_str());
        check(natsOptions_SetServers(raw, list.data(), static_cast<int>(list.size())));
    } else {
        check(natsOptions_SetURL(raw, options.url.c_str()));
    }
    check(natsOptions_SetName(raw, options.name.c_str()));
    check(natsOptions_SetVerbose(raw, options.verbose));
    check(natsOptions_SetPedantic(raw, options.pedantic));
    if (options.token)
        check(natsOptions_SetToken(raw, options.token->c_str()));
    check(natsOptions_SetAllowReconnect(raw, options.allowReconnect));
    check(natsOptions_SetPingInterval(raw, options.pingInterval.count()));
    check(natsOptions_SetMaxPingsOut(raw, options.maxPingsOut));
    check(natsOptions_SetTimeout(raw, options.libraryTimeout.count()));
    // One shared delivery thread keeps messages of different subjects in arrival order.
    check(natsOptions_UseGlobalMessageDelivery(raw, true));
    check(natsOptions_SetDisconnectedCB(raw, onDisconnected, closure));
    check(natsOptions_SetClosedCB(raw, onClosed, closure));
    check(natsOptions_SetReconnectedCB(raw, onReconnected, closure));
    return opts;
}

// Wakes the waiting coroutine when the worker is done.
class AttemptNotifier : public QObject {
    Q_OBJECT
signals:
    void finished();
};

// Shared by the waiting coroutine and the worker thread; whoever loses the race cleans up.
struct ConnectAttempt {
    std::mutex mutex;
    // At most one of `finished` and `abandoned` is ever set, under the mutex: the worker finishes
    // only an attempt not abandoned, and the waiter abandons only one not finished. That decides
    // who owns the connection.
    bool finished = false;
    bool abandoned = false;
    natsConnection* connection = nullptr;
    std::string error;
    AttemptNotifier* notifier = nullptr;

    ~ConnectAttempt()
    {
        if (connection)
            natsConnection_Destroy(connection);
    }
};

void runAttempt(const std::shared_ptr<ConnectAttempt>& attempt, OptionsPtr opts)
{
    natsConnection* connection = nullptr;
    const natsStatus status = natsConnection_Connect(&connection, opts.get());
    // Read right after the call, on this thread, before another library call can change the last
    // error.
    std::string error = status == NATS_OK ? std::string() : failureText(status);
    opts.reset();
    {
        std::lock_guard lock(attempt->mutex);
        if (!attempt->abandoned) {
            attempt->finished = true;
            // Leaves null in the local variable, so the clean-up after the lock skips a connection
            // that was handed over.
            attempt->connection = std::exchange(connection, nullptr);
            attempt->error = std::move(error);
            // Under the lock the waiter cannot give up and destroy the notifier meanwhile.
            QMetaObject::invokeMethod(attempt->notifier, &AttemptNotifier::finished, Qt::QueuedConnection);
        }
    }
    // Too late: nobody waits any more, so the connection is closed here.
    if (connection)
        natsConnection_Destroy(connection);
    // Frees what the library keeps for this thread, so it has to be the last library call here.
    nats_ReleaseThreadMemory();
}

}  // namespace

QString natsConnectionStatusName(NatsConnectionStatus status)
{
    switch (status) {
    case NatsConnectionStatus::Connected:
        return QStringLiteral("connected");
    case NatsConnectionStatus::Disconnected:
        return QStringLiteral("disconnected");
    case NatsConnectionStatus::Closed:
        return QStringLiteral("closed");
    }
    return QStringLiteral("unknown");
}

// ---- NatsSubscription ----

NatsSubscription::NatsSubscription(QString subject, natsSubscription* handle,
                                   std::shared_ptr<MessageTarget> target,
                                   std::unique_ptr<CallbackRegistration> registration)
    : _subject(std::move(subject))
    , _handle(handle, natsSubscription_Destroy)
    , _target(std::move(target))
    , _registration(std::move(registration))
{
}

NatsSubscription::~NatsSubscription()
{
    try {
        cancel();
    } catch (const std::exception&) {
        // The handle is released either way; nothing more to do while destroying.
    }
}

void NatsSubscription::cancel()
{
    // Messages already queued for the application thread are dropped with the target.
    _registration.reset();
    _target.reset();
    // A second call ends here, so the destructor has nothing left to do after an explicit
    // cancel().
    if (!_handle)
        return;
    const natsStatus status = natsSubscription_Unsubscribe(_handle.get());
    // Taken before the handle is destroyed, as that could change the last error.
    const std::string text = status == NATS_OK ? std::string() : failureText(status);
    _handle.reset();
    // A closed connection or an already invalid subscription means there is nothing left to
    // cancel, so neither counts as a failure.
    if (status != NATS_OK && status != NATS_CONNECTION_CLOSED && status != NATS_INVALID_SUBSCRIPTION)
        throw NatsError(text);
}

// ---- NatsClient ----

NatsClient::NatsClient(natsConnection* connection, std::shared_ptr<StatusTarget> target,
                       std::unique_ptr<CallbackRegistration> registration)
    : _connection(connection, natsConnection_Destroy)
    , _target(std::move(target))
    , _registration(std::move(registration))
{
}

NatsClient::~NatsClient() { close(); }

QCoro::Task<std::unique_ptr<NatsClient>> NatsClient::connect(NatsConnectOptions options,
                                                            std::chrono::milliseconds limit)
{
    auto target = std::make_shared<StatusTarget>();
    // Needed before connecting, because the options carry its key. Status changes delivered before
    // setStatusHandler() find an empty handler and are dropped.
    auto registration = std::make_unique<CallbackRegistration>(target);
    OptionsPtr opts = makeOptions(options, registration->closure());

    AttemptNotifier notifier;
    auto attempt = std::make_shared<ConnectAttempt>();
    attempt->notifier = &notifier;
    // natsConnection_Connect blocks, so it gets a thread of its own. The thread shares `attempt`,
    // which therefore outlives this coroutine if the wait runs out.
    std::thread(runAttempt, attempt, std::move(opts)).detach();

    // Starting the worker first loses no signal: it is posted to the event loop, which gets no
    // turn until the coroutine suspends.
    auto finished = qCoro(&notifier, &AttemptNotifier::finished, limit);
    co_await finished;

    natsConnection* connection = nullptr;
    std::string error;
    bool timedOut = false;
    {
        std::lock_guard lock(attempt->mutex);
        attempt->notifier = nullptr;
        // The state under the lock decides, not the outcome of the wait. With a limit of 5000 ms,
        // a worker that finishes after the timeout but before this lock is taken still yields its
        // connection.
        if (attempt->finished) {
            connection = std::exchange(attempt->connection, nullptr);
            error = attempt->error;
        } else {
            attempt->abandoned = true;
            timedOut = true;
        }
    }
    if (timedOut)
        throw NatsError("Connection timed out after " + std::to_string(limit.count()) + " ms");
    if (!connection)
        throw NatsError(error);
    co_return std::unique_ptr<NatsClient>(new NatsClient(connection, std::move(target), std::move(registration)));
}

void NatsClient::setStatusHandler(StatusHandler handler)
{
    if (_target)
        _target->onStatus = std::move(handler);
}

std::unique_ptr<NatsSubscription> NatsClient::subscribe(const QString& subject, MessageHandler handler)
{
    if (!_connection)
        throw NatsError(natsStatus_GetText(NATS_CONNECTION_CLOSED));
    auto target = std::make_shared<MessageTarget>();
    // Set before subscribing, since a message may arrive on a library thread before the call
    // returns.
    target->onMessage = std::move(handler);
    auto registration = std::make_unique<CallbackRegistration>(target);
    natsSubscription* handle = nullptr;
    const QByteArray subj = subject.toUtf8();
    check(natsConnection_Subscribe(&handle, _connection.get(), subj.constData(), onMessage,
                                   registration->closure()));
    return std::unique_ptr<NatsSubscription>(
        new NatsSubscription(subject, handle, std::move(target), std::move(registration)));
}

QString NatsClient::connectedUrl() const
{
    if (!_connection)
        return {};
    char buffer[512] = {};
    // A URL too long for the buffer is an error too and gives an empty string.
    if (natsConnection_GetConnectedUrl(_connection.get(), buffer, sizeof buffer) != NATS_OK)
        return {};
    return QString::fromUtf8(buffer);
}

void NatsClient::publish(const QString& subject, const QByteArray& payload, const std::optional<QString>& messageId)
{
    if (!_connection)
        throw NatsError(natsStatus_GetText(NATS_CONNECTION_CLOSED));
    const QByteArray subj = subject.toUtf8();
    // The id travels in a header, by which JetStream recognises duplicates.
    if (messageId) {
        natsMsg* raw = nullptr;
        check(natsMsg_Create(&raw, subj.constData(), nullptr, payload.constData(), static_cast<int>(payload.size())));
        const std::unique_ptr<natsMsg, void (*)(natsMsg*)> message(raw, natsMsg_Destroy);
        check(natsMsgHeader_Set(message.get(), "Nats-Msg-Id", messageId->toUtf8().constData()));
        const natsStatus status = natsConnection_PublishMsg(_connection.get(), message.get());
        // A server without header support gets the same payload below as a plain message, without
        // the id. Other failures are thrown here.
        if (status != NATS_NO_SERVER_SUPPORT) {
            check(status);
            return;
        }
    }
    check(natsConnection_Publish(_connection.get(), subj.constData(), payload.constData(),
                                 static_cast<int>(payload.size())));
}

QCoro::Task<void> NatsClient::flush(std::chrono::milliseconds limit)
{
    if (!_connection)
        throw NatsError(natsStatus_GetText(NATS_CONNECTION_CLOSED));
    // The waiting thread shares the connection; its failure text is read there (the library
    // keeps the last error per thread). Empty text: confirmed.
    auto promise = std::make_shared<QPromise<std::string>>();
    QFuture<std::string> future = promise->future();
    promise->start();
    // The captured copy of the shared handle keeps the connection object alive while the thread
    // waits, even if the client is destroyed meanwhile.
    std::thread([connection = _connection, promise, limit] {
        const natsStatus status = natsConnection_FlushTimeout(connection.get(), static_cast<int64_t>(limit.count()));
        // The result has to be added before finish(), which wakes the coroutine that reads it.
        promise->addResult(status == NATS_OK ? std::string() : failureText(status));
        promise->finish();
    }).detach();
    // Nothing of this client is touched after the wait: it may be gone by then.
    const std::string failure = co_await future;
    if (!failure.empty())
        throw NatsError(failure);
}

void NatsClient::close()
{
    // Our own close must not come back as a disconnected status.
    _registration.reset();
    _target.reset();
    // Skipped on a second close(), such as the one from the destructor.
    if (_connection) {
        // Closed now even while a confirmation wait still holds the handle (it fails at once).
        natsConnection_Close(_connection.get());
        // Gives up only this share; the handle is destroyed with its last owner, which may be the
        // thread in flush().
        _connection.reset();
    }
}

}  // namespace zelbo

#include "nats_client.moc"
