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
QString printableUrl(const QString& natsUrl) { return log::maskedUrl(natsUrl); }

}  // namespace

QString catalogueConsumerName(const QString& kioskId)
{
    QString name;
    name.reserve(kioskId.size());
    for (qsizetype i = 0; i < kioskId.size(); ++i) {
        const QChar c = kioskId[i];
        const bool escaped = c == u'~' || c == u'.' || c == u'*' || c == u'>' || c == u'/' || c == u'\\'
                             || c.isSpace() || c.category() == QChar::Other_Control;
        if (!escaped) {
            name += c;
            continue;
        }
        // A character of the escaped ones is always a single UTF-16 unit.
        for (const char byte : QString(c).toUtf8())
            name += u'~' + QStringLiteral("%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')).toUpper();
    }
    return name;
}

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
    _catalogueReader.reset();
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

QString NatsService::ordersSubject(const QString& storeId)
{
    return QStringLiteral("store.") + storeId + QStringLiteral(".orders.created");
}

QString NatsService::commandsSubject(const QString& storeId, const QString& kioskId)
{
    return QStringLiteral("store.") + storeId + QStringLiteral(".kiosks.") + kioskId + QStringLiteral(".commands");
}

bool NatsService::isSafeKioskId(const QString& kioskId)
{
    return isSafeStoreId(kioskId) && !kioskId.contains(u'.');
}

void NatsService::listenForCommands(QString kioskId, MessageHandler onCommand)
{
    if (!onCommand)
        throw ProgrammingError("Listening for commands needs a handler");
    _commands = CommandsUse{std::move(kioskId), std::move(onCommand)};
}

void NatsService::useJetStream(QString kioskId, StreamMessageHandler onStreamMessage, JetStreamTuning tuning,
                               JetStreamHooks hooks)
{
    if (!onStreamMessage)
        throw ProgrammingError("JetStream use needs a handler for stream messages");
    _jetStream = JetStreamUse{catalogueConsumerName(kioskId), std::move(onStreamMessage), tuning, std::move(hooks),
                              eventSubjects(_storeId)};
}

NatsConnectOptions NatsService::_connectOptions() const
{
    // One server or a cluster's servers separated by commas: each must be a URL of its own.
    bool anyServer = false;
    for (const QString& server : _natsUrl.split(u',')) {
        const QString trimmed = server.trimmed();
        const QUrl url(trimmed, QUrl::StrictMode);
        if (trimmed.isEmpty() || !url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
            throw ZelboException("Invalid NATS URL: " + text(printableUrl(_natsUrl)));
        anyServer = true;
    }
    if (!anyServer)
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

QString NatsService::connectedServer() const
{
    if (!_isConnected || !_client)
        return {};
    return printableUrl(_client->connectedUrl());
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
    // disconnect() ran meanwhile: whatever this attempt opened is closed, nothing is retried.
    auto cancel = [&] {
        client.reset();
        const ZelboException cancelled("NATS connection attempt cancelled by disconnect");
        log::line("❌ Failed to connect to NATS: " + log::describe(cancelled));
        if (_connectingGeneration == generation) {
            // No newer attempt has begun: callers sharing this one learn its outcome now.
            _connectingGeneration.reset();
            _lastAttemptFailure = std::make_exception_ptr(cancelled);
            emit attemptFinished();
        }
        return cancelled;
    };
    if (!self)
        throw ZelboException("NATS service closed while connecting");
    if (generation != _generation)
        throw cancel();

    if (!failure) {
        try {
            _client = std::move(client);
            _setConnected(true);
            log::line("✅ Connected to NATS successfully");
            if (_natsUrl.contains(u','))
                log::line("NATS server in use: " + text(connectedServer()));
            // With JetStream this waits for the server, and disconnect() may run meanwhile.
            _settingUp = true;
            auto subscribing = _subscribeToEvents();
            co_await subscribing;
        } catch (...) {
            failure = std::current_exception();
        }
        if (self && generation == _generation)
            _settingUp = false;
        if (!self)
            throw ZelboException("NATS service closed while connecting");
        if (generation != _generation)
            throw cancel();
        if (!failure)
            _client->setStatusHandler([this](NatsConnectionStatus status) { _onStatus(status); });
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
    bool fromStream = false;
    if (_jetStream) {
        auto looking = _useStreams();
        fromStream = co_await looking;
    }
    if (!fromStream)
        _subscribePlain();
    log::line("✅ Subscribed to store." + text(_storeId) + " events");
    if (_commands)
        _subscribeCommands();
}

void NatsService::_subscribeCommands()
{
    if (!isSafeKioskId(_commands->kioskId)) {
        // A kiosk id with '*' or '>' would hear other kiosks' commands; one with '.' a subject
        // that the back office's permissions do not expect.
        log::line("⚠️  Kiosk id \"" + log::clip(_commands->kioskId)
                  + "\" cannot name a commands subject (one token without '.', '*', '>' or white space): "
                    "back-office commands are not received");
        return;
    }
    const QString subject = commandsSubject(_storeId, _commands->kioskId);
    try {
        _subscriptions.push_back(_client->subscribe(subject, [this](const QString& s, const QByteArray& payload) {
            try {
                _commands->onCommand(s, payload);
            } catch (...) {
                log::line("❌ Error handling command: " + log::describe(std::current_exception()));
            }
        }));
    } catch (...) {
        log::line("❌ Failed to subscribe to commands: " + log::describe(std::current_exception()));
        throw;
    }
    log::line("✅ Listening for back-office commands on " + text(subject));
}

void NatsService::_subscribePlain()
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
}

QCoro::Task<bool> NatsService::_useStreams()
{
    QPointer<NatsService> self(this);
    const std::uint64_t generation = _generation;
    NatsClient* const client = _client.get();
    // Still this attempt's client, on a service that is still there.
    auto stillCurrent = [&] { return self && generation == _generation && _client.get() == client; };

    _catalogueStream.reset();
    _ordersStream.reset();
    const QStringList catalogue = eventSubjects(_storeId);
    std::vector<std::string> subjects;
    for (const QString& subject : catalogue)
        subjects.push_back(text(subject));
    subjects.push_back(text(ordersSubject(_storeId)));
    std::vector<std::optional<std::string>> streams;
    bool answered = false;
    try {
        auto lookup = client->streamsCapturing(subjects, _jetStream->tuning.lookupTimeout);
        streams = co_await lookup;
        answered = true;
    } catch (...) {
        if (!stillCurrent())
            throw ZelboException("NATS connection attempt cancelled");
        log::line("❌ JetStream lookup failed: " + log::describe(std::current_exception()));
    }
    if (!stillCurrent())
        throw ZelboException("NATS connection attempt cancelled");

    if (streams.size() == subjects.size() && streams.back()) {
        _ordersStream = QString::fromStdString(*streams.back());
        log::line("✅ Orders are stored in JetStream stream " + *streams.back() + " and count as sent once it "
                  "acknowledges them");
    }
    if (answered) {
        _knownOrdersStream = _ordersStream;
    } else if (_knownOrdersStream) {
        // A server that does not answer now (a cluster electing its leaders) has not lost the stream:
        // orders keep going there with their ids, counted as sent only once it acknowledges them,
        // rather than plainly, where a repeat would be stored twice and a loss go unnoticed.
        _ordersStream = _knownOrdersStream;
        log::line("⚠️  Orders still go to JetStream stream " + text(*_ordersStream)
                  + ", found at an earlier connection");
    }
    std::optional<std::string> stream;
    if (streams.size() == subjects.size() && streams.front()) {
        stream = streams.front();
        for (qsizetype i = 0; i < catalogue.size(); ++i)
            if (streams[std::size_t(i)] != stream)
                stream.reset();
        if (!stream)
            log::line("⚠️  No single JetStream stream captures all seven store." + text(_storeId)
                      + " catalogue subjects");
    }
    if (stream && _jetStream->consumerName.isEmpty()) {
        log::line("⚠️  No kiosk id to name a JetStream consumer after");
        stream.reset();
    }
    if (stream) {
        StreamReadOptions options;
        options.stream = *stream;
        options.durable = text(_jetStream->consumerName);
        options.filterSubject = "store." + text(_storeId) + ".>";
        options.batch = _jetStream->tuning.batch;
        options.maxAckPending = _jetStream->tuning.maxAckPending;
        options.ackWait = _jetStream->tuning.ackWait;
        options.apiWait = _jetStream->tuning.lookupTimeout;
        try {
            if (_jetStream->hooks.readFromStart) {
                auto asking = _jetStream->hooks.readFromStart();
                options.fromStart = co_await asking;
                if (!stillCurrent())
                    throw ZelboException("NATS connection attempt cancelled");
            }
            auto reading = client->readStream(
                options,
                [this](const QString& subject, const QByteArray& payload, std::shared_ptr<StreamDelivery> delivery) {
                    _handleStreamMessage(subject, payload, std::move(delivery));
                },
                [self] {
                    if (self)
                        self->_onCatalogueNotStored();
                });
            auto reader = co_await reading;
            if (!stillCurrent())
                throw ZelboException("NATS connection attempt cancelled");
            const std::uint64_t from = reader->startedAt();
            _catalogueReader = std::move(reader);
            _catalogueStream = QString::fromStdString(*stream);
            log::line("✅ Reading store." + text(_storeId) + " events from JetStream stream " + *stream
                      + " as consumer " + options.durable
                      + (from ? " from stream sequence " + std::to_string(from) : std::string())
                      + (options.fromStart ? " (local catalogue empty: from the stream's first message)" : ""));
            co_return true;
        } catch (...) {
            if (!stillCurrent())
                throw;
            log::line("❌ JetStream catch-up unavailable: " + log::describe(std::current_exception()));
        }
    }
    log::line("⚠️  No JetStream stream keeps store." + text(_storeId)
              + " events: events published while the kiosk is disconnected cannot be recovered");
    co_return false;
}

void NatsService::_handleStreamMessage(const QString& subject, const QByteArray& payload,
                                       std::shared_ptr<StreamDelivery> delivery)
{
    try {
        // The consumer reads everything of the store that the stream keeps: the kiosks' own orders,
        // if the same stream holds them, are not catalogue events. They are acknowledged in their
        // turn (acknowledging one at once would cover events before it not stored yet); left
        // unacknowledged, a run of them would fill the consumer's pending limit and stop it.
        if (!_jetStream->catalogueSubjects.contains(subject)) {
            if (_jetStream->hooks.onOtherMessage)
                _jetStream->hooks.onOtherMessage(std::move(delivery));
            return;
        }
        _jetStream->onStreamMessage(subject, payload, delivery);
    } catch (...) {
        log::line("❌ Error handling message: " + log::describe(std::current_exception()));
    }
}

void NatsService::_onCatalogueNotStored()
{
    if (!_catalogueReader)
        return;
    // The stream still holds them: a new reading after the reconnection delay starts from the
    // first one not acknowledged, which keeps their order.
    log::line("⚠️  Catalogue events not stored; reading them again from the stream after reconnecting");
    _setConnected(false);
    _dropClient();
    _scheduleReconnect();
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
    _settingUp = false;
    try {
        _catalogueReader.reset();
        _catalogueStream.reset();
        _ordersStream.reset();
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

QCoro::Task<void> NatsService::publishMessage(QString subject, nlohmann::ordered_json body,
                                              std::optional<QString> messageId)
{
    if (!_client || !_isConnected) {
        log::line("⚠️  Cannot publish: NATS not connected");
        co_return;
    }
    auto delivering = deliverMessage(std::move(subject), std::move(body), std::move(messageId));
    co_await delivering;
}

QCoro::Task<void> NatsService::deliverMessage(QString subject, nlohmann::ordered_json body,
                                              std::optional<QString> messageId)
{
    auto delivering = _deliver(std::move(subject), std::move(body), std::move(messageId), true);
    co_await delivering;
}

QCoro::Task<void> NatsService::sendReport(QString subject, nlohmann::ordered_json body)
{
    auto delivering = _deliver(std::move(subject), std::move(body), std::nullopt, false);
    co_await delivering;
}

QCoro::Task<void> NatsService::_deliver(QString subject, nlohmann::ordered_json body,
                                        std::optional<QString> messageId, bool logged)
{
    if (!_client || !_isConnected)
        throw NatsError("NATS not connected: nothing sent to " + log::clip(subject));
    if (_settingUp)
        throw NatsError("NATS connection still being set up: nothing sent to " + log::clip(subject));
    try {
        // The client sends the subject as it is: one with a space would reach another subject.
        if (!isSafeStoreId(subject))
            throw NatsError("Invalid subject \"" + log::clip(subject) + "\": nothing sent");
        if (!body.is_object())
            throw ZelboException("message body must be a JSON object");
        const std::string payload = body.dump();
        if (_ordersStream && subject == ordersSubject(_storeId)) {
            // The stream's acknowledgement proves the message is stored; plain subscribers of the
            // subject receive it as well.
            auto storing = _client->publishToStream(subject, QByteArray::fromStdString(payload), messageId,
                                                    _jetStream ? _jetStream->tuning.publishTimeout
                                                               : JetStreamTuning{}.publishTimeout);
            const StreamPublishAck ack = co_await storing;
            if (ack.duplicate && logged)
                log::line("📤 Stream " + ack.stream + " already held message " + text(messageId.value_or(QString())));
            if (logged)
                log::line("📤 Published message to " + text(subject));
            co_return;
        }
        // Carrying the id still: a stream the lookup missed (not answered at this connection, or made
        // since) keeps a message sent again once.
        _client->publish(subject, QByteArray::fromStdString(payload), messageId);
        // A publish only fills the client's buffer: a server lost at that moment would take the
        // message with it while the caller counts it as sent (an order marked synced, never
        // received). One answered ping proves the server has it.
        auto confirmation = _client->flush(kPublishConfirmLimit);
        co_await confirmation;
    } catch (...) {
        if (logged)
            log::line("❌ Failed to publish to " + log::clip(subject) + ": "
                      + log::describe(std::current_exception()));
        throw;
    }
    if (logged)
        log::line("📤 Published message to " + log::clip(subject));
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
    _catalogueReader.reset();
    _catalogueStream.reset();
    _ordersStream.reset();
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
