// JetStream on top of NatsClient: finding the stream that captures a subject, reading a stream
// through a durable pull consumer, and publishing into a stream with a message id. Every call that
// waits for the server runs on a thread of its own; messages come back through the callback bridge.
#include "data/services/nats/nats_callback_bridge.h"
#include "data/services/nats/nats_client.h"
#include "data/services/nats/nats_status_text.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QFuture>
#include <QMetaObject>
#include <QPromise>

#include <nlohmann/json.hpp>
#include <qcoro/qcorofuture.h>

#include <atomic>
#include <exception>
#include <functional>
#include <thread>
#include <utility>

namespace zelbo {

namespace nats_detail {

// Shared by the reading thread, the reader and every message still held by the application.
struct StreamReading {
    std::shared_ptr<natsConnection> connection;
    std::shared_ptr<jsCtx> js;
    // Messages refer to it when they are acknowledged, so it outlives them.
    std::shared_ptr<natsSubscription> subscription;
    std::atomic<bool> stopped{false};
    // Application thread only.
    NatsClient::StreamFailureHandler onFailure;
    bool failureReported = false;
};

struct StreamTarget : CallbackTarget {
    NatsClient::StreamMessageHandler onMessage;
};

}  // namespace nats_detail

namespace {

using nats_detail::CallbackRegistration;
using nats_detail::CallbackTarget;
using nats_detail::StreamReading;
using nats_detail::StreamTarget;
using nats_detail::failureText;

std::int64_t nanoseconds(std::chrono::milliseconds value) { return std::int64_t(value.count()) * 1000000; }

// A failure of a JetStream call, with the server's error code when it gave one.
[[noreturn]] void throwJetStream(const std::string& what, natsStatus status, jsErrCode code)
{
    std::string text = what + ": " + failureText(status);
    if (code != 0)
        text += " (JetStream error " + std::to_string(int(code)) + ")";
    throw NatsError(text);
}

// Runs `work` on a thread of its own and yields its result (or its failure) on the caller's thread.
template <typename T>
QCoro::Task<T> offThread(std::function<T()> work)
{
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr failure;
    };
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    std::thread([promise, work = std::move(work)] {
        Outcome outcome;
        try {
            outcome.value.emplace(work());
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        promise->addResult(std::move(outcome));
        promise->finish();
        nats_ReleaseThreadMemory();
    }).detach();
    const Outcome outcome = co_await future;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return *outcome.value;
}

std::shared_ptr<jsCtx> jetStreamContext(natsConnection* connection, std::chrono::milliseconds wait)
{
    jsOptions options;
    jsOptions_Init(&options);
    options.Wait = wait.count();
    jsCtx* js = nullptr;
    const natsStatus status = natsConnection_JetStream(&js, connection, &options);
    if (status != NATS_OK)
        throwJetStream("JetStream unavailable", status, jsErrCode(0));
    return std::shared_ptr<jsCtx>(js, jsCtx_Destroy);
}

// Asks the JetStream API which stream captures `subject`. Uses an inbox subscription of its own
// that ends with the answer, so the connection keeps no extra subscription afterwards.
std::optional<std::string> streamCapturing(natsConnection* connection, const std::string& subject,
                                           std::chrono::milliseconds limit)
{
    natsInbox* inbox = nullptr;
    if (const natsStatus status = natsInbox_Create(&inbox); status != NATS_OK)
        throwJetStream("JetStream lookup failed", status, jsErrCode(0));
    const std::unique_ptr<natsInbox, void (*)(natsInbox*)> inboxGuard(inbox, natsInbox_Destroy);
    natsSubscription* raw = nullptr;
    if (const natsStatus status = natsConnection_SubscribeSync(&raw, connection, inbox); status != NATS_OK)
        throwJetStream("JetStream lookup failed", status, jsErrCode(0));
    // Ended on the server too whatever the answer, so that the connection keeps only its own
    // subscriptions.
    const std::unique_ptr<natsSubscription, void (*)(natsSubscription*)> subscription(raw, [](natsSubscription* sub) {
        natsSubscription_Unsubscribe(sub);
        natsSubscription_Destroy(sub);
    });
    const std::string request = nlohmann::json{{"subject", subject}}.dump();
    if (const natsStatus status = natsConnection_PublishRequest(connection, "$JS.API.STREAM.NAMES", inbox,
                                                                request.data(), int(request.size()));
        status != NATS_OK)
        throwJetStream("JetStream lookup failed", status, jsErrCode(0));
    natsMsg* reply = nullptr;
    const natsStatus status = natsSubscription_NextMsg(&reply, raw, limit.count());
    // A server without JetStream has nobody listening on the API.
    if (status == NATS_NO_RESPONDERS)
        return std::nullopt;
    if (status == NATS_TIMEOUT)
        throw NatsError("JetStream lookup of " + subject + " timed out after " + std::to_string(limit.count())
                        + " ms");
    if (status != NATS_OK)
        throwJetStream("JetStream lookup failed", status, jsErrCode(0));
    const std::unique_ptr<natsMsg, void (*)(natsMsg*)> replyGuard(reply, natsMsg_Destroy);
    // A server without JetStream has nobody listening on the API.
    if (natsMsg_IsNoResponders(reply))
        return std::nullopt;
    const std::string body(natsMsg_GetData(reply), std::size_t(natsMsg_GetDataLength(reply)));
    const auto answer = nlohmann::json::parse(body, nullptr, false);
    if (!answer.is_object())
        throw NatsError("JetStream lookup of " + subject + ": unreadable answer");
    if (const auto error = answer.find("error"); error != answer.end()) {
        const std::string description = error->is_object() ? error->value("description", std::string("error"))
                                                             : std::string("error");
        // An account without JetStream answers with an error rather than a list.
        if (error->is_object() && error->value("code", 0) == 503)
            return std::nullopt;
        throw NatsError("JetStream lookup of " + subject + ": " + description);
    }
    const auto streams = answer.find("streams");
    if (streams == answer.end() || !streams->is_array() || streams->empty() || !streams->front().is_string())
        return std::nullopt;
    return streams->front().get<std::string>();
}

void onStreamFailure(const std::shared_ptr<StreamReading>& reading)
{
    if (reading->failureReported || reading->stopped)
        return;
    reading->failureReported = true;
    auto handler = reading->onFailure;
    if (!handler)
        return;
    // Later, so the handler may stop the reading without pulling it out from under the caller.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [handler] {
            try {
                handler();
            } catch (const std::exception& e) {
                log::line("❌ NATS callback failed: " + log::describe(e));
            }
        },
        Qt::QueuedConnection);
}

// The reading thread: pulls batches until the reading is stopped or the connection closes, and
// hands every message to the application thread in the order received.
void pullLoop(std::shared_ptr<StreamReading> reading, int batch, std::chrono::milliseconds wait, void* closure)
{
    while (!reading->stopped) {
        natsMsgList list{nullptr, 0};
        jsErrCode code = jsErrCode(0);
        const natsStatus status = natsSubscription_Fetch(&list, reading->subscription.get(), batch, wait.count(), &code);
        if (status == NATS_OK) {
            for (int i = 0; i < list.Count; ++i) {
                natsMsg* message = std::exchange(list.Msgs[i], nullptr);
                std::uint64_t sequence = 0;
                jsMsgMetaData* meta = nullptr;
                if (natsMsg_GetMetaData(&meta, message) == NATS_OK) {
                    sequence = meta->Sequence.Stream;
                    jsMsgMetaData_Destroy(meta);
                }
                QString subject = QString::fromUtf8(natsMsg_GetSubject(message));
                QByteArray payload(natsMsg_GetData(message), natsMsg_GetDataLength(message));
                auto delivery = std::make_shared<StreamDelivery>(reading, message, sequence);
                nats_detail::postToTarget(
                    closure, [subject = std::move(subject), payload = std::move(payload),
                              delivery = std::move(delivery)](CallbackTarget& target) mutable {
                        const auto handler = static_cast<StreamTarget&>(target).onMessage;
                        if (!handler)
                            return;
                        try {
                            handler(subject, payload, std::move(delivery));
                        } catch (const std::exception& e) {
                            log::line("❌ NATS callback failed: " + log::describe(e));
                        }
                    });
            }
            natsMsgList_Destroy(&list);
            continue;
        }
        natsMsgList_Destroy(&list);
        if (status == NATS_TIMEOUT)
            continue;
        if (reading->stopped || status == NATS_CONNECTION_CLOSED || status == NATS_INVALID_SUBSCRIPTION)
            break;
        // A lost connection is the service's to notice; pulling again costs nothing meanwhile.
        std::this_thread::sleep_for(std::min(wait, std::chrono::milliseconds(200)));
    }
    nats_ReleaseThreadMemory();
}

struct ReadSetup {
    std::shared_ptr<jsCtx> js;
    std::shared_ptr<natsSubscription> subscription;
    std::uint64_t startedAt = 0;
};

ReadSetup setUpReading(natsConnection* connection, const StreamReadOptions& options)
{
    ReadSetup setup;
    setup.js = jetStreamContext(connection, options.apiWait);
    jsOptions apiOptions;
    jsOptions_Init(&apiOptions);
    apiOptions.Wait = options.apiWait.count();
    const char* stream = options.stream.c_str();
    const char* durable = options.durable.c_str();

    jsConsumerInfo* info = nullptr;
    jsErrCode code = jsErrCode(0);
    const natsStatus status = js_GetConsumerInfo(&info, setup.js.get(), stream, durable, &apiOptions, &code);
    bool create = false;
    if (status == NATS_NOT_FOUND || code == JSConsumerNotFoundErr) {
        create = true;
    } else if (status != NATS_OK) {
        throwJetStream("Reading consumer " + options.durable + " failed", status, code);
    } else {
        const std::unique_ptr<jsConsumerInfo, void (*)(jsConsumerInfo*)> guard(info, jsConsumerInfo_Destroy);
        const std::string filter = info->Config && info->Config->FilterSubject ? info->Config->FilterSubject : "";
        if (filter != options.filterSubject)
            throw NatsError("Consumer " + options.durable + " of stream " + options.stream + " reads \"" + filter
                            + "\", not \"" + options.filterSubject + "\"");
        // Messages delivered to an earlier reading and never acknowledged would be delivered again
        // only after their acknowledgement wait, behind newer ones: start over from the first of them.
        // A consumer made with another acknowledgement policy is made again the same way.
        if (options.fromStart) {
            code = jsErrCode(0);
            const natsStatus deleted = js_DeleteConsumer(setup.js.get(), stream, durable, &apiOptions, &code);
            if (deleted != NATS_OK && deleted != NATS_NOT_FOUND && code != JSConsumerNotFoundErr)
                throwJetStream("Resetting consumer " + options.durable + " failed", deleted, code);
            create = true;
        } else if (info->NumAckPending > 0 || !info->Config || info->Config->AckPolicy != js_AckAll) {
            setup.startedAt = info->AckFloor.Stream + 1;
            code = jsErrCode(0);
            const natsStatus deleted = js_DeleteConsumer(setup.js.get(), stream, durable, &apiOptions, &code);
            if (deleted != NATS_OK && deleted != NATS_NOT_FOUND && code != JSConsumerNotFoundErr)
                throwJetStream("Resetting consumer " + options.durable + " failed", deleted, code);
            create = true;
        }
    }
    if (create) {
        jsConsumerConfig config;
        jsConsumerConfig_Init(&config);
        config.Durable = durable;
        config.Description = "Kiosk catalogue catch-up";
        config.AckPolicy = js_AckAll;
        config.AckWait = nanoseconds(options.ackWait);
        config.MaxAckPending = options.maxAckPending;
        config.FilterSubject = options.filterSubject.c_str();
        config.DeliverPolicy = setup.startedAt ? js_DeliverByStartSequence : js_DeliverAll;
        config.OptStartSeq = setup.startedAt;
        jsConsumerInfo* created = nullptr;
        code = jsErrCode(0);
        const natsStatus added = js_AddConsumer(&created, setup.js.get(), stream, &config, &apiOptions, &code);
        if (added != NATS_OK)
            throwJetStream("Creating consumer " + options.durable + " failed", added, code);
        jsConsumerInfo_Destroy(created);
    }

    jsSubOptions subOptions;
    jsSubOptions_Init(&subOptions);
    subOptions.Stream = stream;
    subOptions.Consumer = durable;
    natsSubscription* subscription = nullptr;
    code = jsErrCode(0);
    const natsStatus subscribed = js_PullSubscribe(&subscription, setup.js.get(), options.filterSubject.c_str(),
                                                   durable, &apiOptions, &subOptions, &code);
    if (subscribed != NATS_OK)
        throwJetStream("Reading consumer " + options.durable + " failed", subscribed, code);
    // Destroying it leaves the durable consumer on the server (it was bound, not created, here).
    setup.subscription.reset(subscription, natsSubscription_Destroy);
    return setup;
}

}  // namespace

// ---- StreamDelivery ----

StreamDelivery::StreamDelivery(std::shared_ptr<StreamReading> reading, natsMsg* message, std::uint64_t sequence)
    : _reading(std::move(reading)), _message(message), _sequence(sequence)
{
}

StreamDelivery::~StreamDelivery()
{
    // Before the reading (and with it the subscription the message refers to) may go.
    natsMsg_Destroy(_message);
}

bool StreamDelivery::isCurrent() const { return !_reading->stopped; }

void StreamDelivery::ack()
{
    if (_acked || !isCurrent())
        return;
    _acked = true;
    // Acknowledges every earlier message of the consumer as well. Only queued for sending: never
    // waits. A connection lost meanwhile means the next reading starts again from the last
    // acknowledged message.
    natsMsg_Ack(_message, nullptr);
}

void StreamDelivery::notApplied() { onStreamFailure(_reading); }

// ---- NatsStreamReader ----

NatsStreamReader::NatsStreamReader(std::shared_ptr<StreamReading> reading, std::shared_ptr<StreamTarget> target,
                                   std::unique_ptr<CallbackRegistration> registration, std::uint64_t startedAt)
    : _reading(std::move(reading))
    , _target(std::move(target))
    , _registration(std::move(registration))
    , _startedAt(startedAt)
{
}

NatsStreamReader::~NatsStreamReader() { stop(); }

void NatsStreamReader::stop()
{
    if (!_reading)
        return;
    // Messages already queued for the application thread are dropped with the target.
    _reading->stopped = true;
    _registration.reset();
    _target.reset();
    _reading.reset();
}

// ---- NatsClient: JetStream ----

QCoro::Task<std::vector<std::optional<std::string>>> NatsClient::streamsCapturing(std::vector<std::string> subjects,
                                                                                 std::chrono::milliseconds limit)
{
    if (!_connection)
        throw NatsError(natsStatus_GetText(NATS_CONNECTION_CLOSED));
    using Result = std::vector<std::optional<std::string>>;
    auto lookup = offThread<Result>([connection = _connection, subjects = std::move(subjects), limit] {
        Result streams;
        for (const std::string& subject : subjects)
            streams.push_back(streamCapturing(connection.get(), subject, limit));
        return streams;
    });
    co_return co_await lookup;
}

QCoro::Task<std::unique_ptr<NatsStreamReader>> NatsClient::readStream(StreamReadOptions options,
                                                                      StreamMessageHandler onMessage,
                                                                      StreamFailureHandler onFailure)
{
    if (!_connection)
        throw NatsError(natsStatus_GetText(NATS_CONNECTION_CLOSED));
    const std::shared_ptr<natsConnection> connection = _connection;
    auto setting = offThread<ReadSetup>([connection, options] { return setUpReading(connection.get(), options); });
    ReadSetup setup = co_await setting;

    auto reading = std::make_shared<StreamReading>();
    reading->connection = connection;
    reading->js = std::move(setup.js);
    reading->subscription = std::move(setup.subscription);
    reading->onFailure = std::move(onFailure);
    auto target = std::make_shared<StreamTarget>();
    target->onMessage = std::move(onMessage);
    auto registration = std::make_unique<CallbackRegistration>(target);
    std::thread(pullLoop, reading, options.batch, options.pullWait, registration->closure()).detach();
    co_return std::unique_ptr<NatsStreamReader>(
        new NatsStreamReader(std::move(reading), std::move(target), std::move(registration), setup.startedAt));
}

QCoro::Task<StreamPublishAck> NatsClient::publishToStream(QString subject, QByteArray payload,
                                                          std::optional<QString> messageId,
                                                          std::chrono::milliseconds limit)
{
    if (!_connection)
        throw NatsError(natsStatus_GetText(NATS_CONNECTION_CLOSED));
    std::optional<std::string> id;
    if (messageId)
        id = messageId->toStdString();
    auto publishing = offThread<StreamPublishAck>(
        [connection = _connection, subject = subject.toStdString(), payload, id, limit] {
            const std::shared_ptr<jsCtx> js = jetStreamContext(connection.get(), limit);
            jsPubOptions options;
            jsPubOptions_Init(&options);
            options.MaxWait = limit.count();
            if (id)
                options.MsgId = id->c_str();
            jsPubAck* ack = nullptr;
            jsErrCode code = jsErrCode(0);
            const natsStatus status = js_Publish(&ack, js.get(), subject.c_str(), payload.constData(),
                                                 int(payload.size()), &options, &code);
            if (status != NATS_OK)
                throwJetStream("Not stored in a stream", status, code);
            const std::unique_ptr<jsPubAck, void (*)(jsPubAck*)> guard(ack, jsPubAck_Destroy);
            return StreamPublishAck{ack->Stream ? ack->Stream : "", ack->Sequence, ack->Duplicate};
        });
    co_return co_await publishing;
}

}  // namespace zelbo
