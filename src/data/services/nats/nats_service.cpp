#include "data/services/nats/nats_service.h"

#include "core/errors.h"
#include "core/log.h"

#include <QUrl>

#include <qcoro/qcorosignal.h>

namespace zelbo {

namespace {
// How long a publication waits for the server to confirm it (a round trip on the shop's network).
constexpr std::chrono::milliseconds kPublishConfirmLimit{1000};
}  // namespace

namespace {

std::string text(const QString& value) { return value.toStdString(); }

// The URL as it may appear in the log: credentials written into it are masked.
QString printableUrl(const QString& natsUrl)
{
    QUrl url(natsUrl);
    if (!url.isValid() || url.userInfo().isEmpty())
        return natsUrl;
    url.setUserInfo(QStringLiteral("***"));
    return url.toString();
}

}  // namespace

bool isSafeStoreId(const QString& storeId)
{
    if (storeId.isEmpty())
        return false;
    for (const QChar c : storeId) {
        if (c == u'*' || c == u'>' || c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    const QStringList tokens = storeId.split(u'.');
    for (const QString& token : tokens) {
        if (token.isEmpty())
            return false;
    }
    return true;
}

NatsService::NatsService(QString natsUrl, QString storeId, std::optional<QString> apiKey, MessageHandler onMessage,
                         NatsTimings timings, QObject* parent)
    : QObject(parent)
    , _natsUrl(std::move(natsUrl))
    , _storeId(std::move(storeId))
    , _apiKey(apiKey && !apiKey->isEmpty() ? std::move(apiKey) : std::nullopt)
    , _messageHandler(std::move(onMessage))
    , _timings(timings)
{
    if (!_messageHandler)
        throw ProgrammingError("NatsService needs a message handler");
    _reconnectTimer.setSingleShot(true);
    _reconnectTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&_reconnectTimer, &QTimer::timeout, this, [this] {
        // Runs on by itself; it logs its own outcome.
        [[maybe_unused]] auto task = _reconnect();
    });
}

NatsService::~NatsService()
{
    // An attempt still under way finds the service gone and closes what it opened.
    ++_generation;
    _reconnectTimer.stop();
    _subscriptions.clear();
    _client.reset();
}

QStringList NatsService::eventSubjects(const QString& storeId)
{
    const QString prefix = QStringLiteral("store.") + storeId;
    return {
        prefix + QStringLiteral(".products.created"),
        prefix + QStringLiteral(".products.updated"),
        prefix + QStringLiteral(".products.deleted"),
        prefix + QStringLiteral(".categories.created"),
        prefix + QStringLiteral(".categories.updated"),
        prefix + QStringLiteral(".categories.deleted"),
        prefix + QStringLiteral(".config.updated"),
    };
}

NatsConnectOptions NatsService::_connectOptions() const
{
    const QUrl url(_natsUrl, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw ZelboException("Invalid NATS URL: " + text(printableUrl(_natsUrl)));
    NatsConnectOptions options;
    options.url = text(_natsUrl);
    options.name = "zelbo-" + text(_storeId);
    if (_apiKey)
        options.token = text(*_apiKey);
    options.verbose = true;
    options.pedantic = false;
    options.allowReconnect = false;
    options.pingInterval = _timings.pingInterval;
    options.maxPingsOut = _timings.maxPingsOut;
    options.libraryTimeout = _timings.connectTimeout;
    return options;
}

QCoro::Task<void> NatsService::connect()
{
    if (_isConnected) {
        log::line("✅ Already connected to NATS");
        co_return;
    }
    QPointer<NatsService> self(this);
    if (_connectingGeneration && *_connectingGeneration == _generation) {
        // An attempt is already under way: share its outcome rather than open a second client.
        auto finished = qCoro(this, &NatsService::attemptFinished);
        co_await finished;
        if (!self)
            throw ZelboException("NATS service closed while connecting");
        if (_isConnected)
            co_return;
        if (_lastAttemptFailure)
            std::rethrow_exception(_lastAttemptFailure);
        throw ZelboException("NATS connection attempt cancelled");
    }

    log::line("🔌 Connecting to NATS at " + text(printableUrl(_natsUrl)) + "...");
    if (!isSafeStoreId(_storeId)) {
        // Retrying cannot help: the identifier only changes with the configuration.
        const ZelboException refusal("Invalid store id \"" + text(_storeId)
                                     + "\": it must be one or more non-empty subject tokens without "
                                       "'*', '>' or white space");
        log::line("❌ Failed to connect to NATS: " + log::describe(refusal));
        throw refusal;
    }

    const std::uint64_t generation = _generation;
    _connectingGeneration = generation;
    std::unique_ptr<NatsClient> client;
    std::exception_ptr failure;
    try {
        _dropClient();
        auto connecting = NatsClient::connect(_connectOptions(), _timings.connectTimeout);
        client = co_await connecting;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        throw ZelboException("NATS service closed while connecting");
    if (generation != _generation) {
        // disconnect() ran meanwhile: whatever this attempt opened is closed, nothing is retried.
        client.reset();
        const ZelboException cancelled("NATS connection attempt cancelled by disconnect");
        log::line("❌ Failed to connect to NATS: " + log::describe(cancelled));
        if (_connectingGeneration == generation) {
            // No newer attempt has begun: callers sharing this one learn its outcome now.
            _connectingGeneration.reset();
            _lastAttemptFailure = std::make_exception_ptr(cancelled);
            emit attemptFinished();
        }
        throw cancelled;
    }

    if (!failure) {
        try {
            _client = std::move(client);
            _setConnected(true);
            log::line("✅ Connected to NATS successfully");
            auto subscribing = _subscribeToEvents();
            co_await subscribing;
            _client->setStatusHandler([this](NatsConnectionStatus status) { _onStatus(status); });
        } catch (...) {
            failure = std::current_exception();
        }
    }
    _connectingGeneration.reset();
    _lastAttemptFailure = failure;
    if (failure) {
        log::line("❌ Failed to connect to NATS: " + log::describe(failure));
        _setConnected(false);
        // A half-set-up client would keep delivering without being watched.
        _dropClient();
        _scheduleReconnect();
        emit attemptFinished();
        std::rethrow_exception(failure);
    }
    emit attemptFinished();
    // Callers that shared this attempt have just run and may have let go of the service.
    if (self)
        emit connected();
}

QCoro::Task<void> NatsService::_subscribeToEvents()
{
    if (!_client)
        throw ZelboException("NATS client not initialized");
    try {
        for (const QString& subject : eventSubjects(_storeId)) {
            _subscriptions.push_back(_client->subscribe(
                subject, [this](const QString& s, const QByteArray& payload) { _handleMessage(s, payload); }));
        }
    } catch (...) {
        log::line("❌ Failed to subscribe to events: " + log::describe(std::current_exception()));
        throw;
    }
    log::line("✅ Subscribed to store." + text(_storeId) + " events");
    co_return;
}

void NatsService::_handleMessage(const QString& subject, const QByteArray& payload)
{
    try {
        _messageHandler(subject, payload);
    } catch (...) {
        log::line("❌ Error handling message: " + log::describe(std::current_exception()));
    }
}

void NatsService::_onStatus(NatsConnectionStatus status)
{
    log::line("📡 NATS status: " + text(natsConnectionStatusName(status)));
    switch (status) {
    case NatsConnectionStatus::Disconnected:
        _setConnected(false);
        _handleDisconnect();
        break;
    case NatsConnectionStatus::Connected:
        _setConnected(true);
        emit connected();
        break;
    case NatsConnectionStatus::Closed:
        break;
    }
}

void NatsService::_handleDisconnect()
{
    log::line("⚠️  Disconnected from NATS");
    _scheduleReconnect();
}

void NatsService::_scheduleReconnect()
{
    // start() replaces a pending firing, so at most one reconnection is ever pending.
    _reconnectTimer.start(_timings.reconnectDelay);
}

QCoro::Task<void> NatsService::_reconnect()
{
    log::line("🔄 Attempting to reconnect to NATS...");
    try {
        auto connecting = connect();
        co_await connecting;
    } catch (...) {
        // The failed attempt has already scheduled the next one.
        log::line("❌ Reconnection failed: " + log::describe(std::current_exception()));
    }
}

QCoro::Task<void> NatsService::disconnect()
{
    log::line("🔌 Disconnecting from NATS...");
    // First of all, so that no failure below can leave a reconnection or an attempt behind.
    ++_generation;
    _reconnectTimer.stop();
    try {
        for (const auto& subscription : _subscriptions)
            subscription->cancel();
        _subscriptions.clear();
        if (_client)
            _client->close();
        _client.reset();
        _setConnected(false);
        log::line("✅ Disconnected from NATS");
    } catch (...) {
        log::line("❌ Error disconnecting from NATS: " + log::describe(std::current_exception()));
    }
    co_return;
}

QCoro::Task<void> NatsService::publishMessage(QString subject, nlohmann::ordered_json body)
{
    if (!_client || !_isConnected) {
        log::line("⚠️  Cannot publish: NATS not connected");
        co_return;
    }
    try {
        if (!body.is_object())
            throw ZelboException("message body must be a JSON object");
        const std::string payload = body.dump();
        _client->publish(subject, QByteArray::fromStdString(payload));
        // A publish only fills the client's buffer: a server lost at that moment would take the
        // message with it while the caller counts it as sent (an order marked synced, never
        // received). One answered ping proves the server has it.
        auto confirmation = _client->flush(kPublishConfirmLimit);
        co_await confirmation;
    } catch (...) {
        log::line("❌ Failed to publish to " + text(subject) + ": "
                  + log::describe(std::current_exception()));
        throw;
    }
    log::line("📤 Published message to " + text(subject));
}

void NatsService::_setConnected(bool connected)
{
    if (_isConnected == connected)
        return;
    _isConnected = connected;
    emit isConnectedChanged(connected);
}

void NatsService::_dropClient()
{
    // Subscriptions of a replaced client can deliver nothing more; keeping them would hold on
    // to every closed connection for the rest of the run.
    for (const auto& subscription : _subscriptions) {
        try {
            subscription->cancel();
        } catch (const std::exception&) {
            // Its connection is gone either way.
        }
    }
    _subscriptions.clear();
    _client.reset();
}

}  // namespace zelbo
