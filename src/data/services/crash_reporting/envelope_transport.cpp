/*
 * Takes events through symbolizing, scrubbing and a size limit into the disk queue, then posts the
 * queued files one at a time, oldest first. submit() and start() feed the queue; sendNext() posts
 * the front file, and finished() decides by HTTP status whether to delete it and go on or to keep
 * it and arm the retry timer. While a post is in flight or the timer runs, a new event is only
 * queued. A round ends when the queue is empty or a retry is scheduled.
 */
#include "data/services/crash_reporting/envelope_transport.h"

#include "core/log.h"
#include "data/services/crash_reporting/crash_files.h"
#include "data/services/crash_reporting/sentry_event.h"
#include "data/services/crash_reporting/stack_symbolizer.h"
#include "platform/platform.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace zelbo {

// The queue and the first delay read the _options member, not the moved-from parameter; this
// relies on _options being declared before them. The timer is a child of this object, so it
// follows it in moveToThread().
EnvelopeTransport::EnvelopeTransport(SentryDsn dsn, CrashReporterOptions options,
                                     std::shared_ptr<SecretScrubber> scrubber)
    : _dsn(std::move(dsn)),
      _options(std::move(options)),
      _scrubber(std::move(scrubber)),
      _queue(_options.queueDirectory, _options.maxQueuedEnvelopes, _options.maxQueueBytes),
      _retryTimer(this),
      _retryDelay(_options.retryInterval)
{
    // Each failed attempt arms the timer again with its own delay, so it must not repeat by
    // itself.
    _retryTimer.setSingleShot(true);
    connect(&_retryTimer, &QTimer::timeout, this, &EnvelopeTransport::sendNext);
}

EnvelopeTransport::~EnvelopeTransport() = default;

void EnvelopeTransport::start()
{
    try {
        for (nlohmann::json& event : collectCrashEvents(_options.queueDirectory)) {
            PendingEvent pending;
            pending.payload = std::move(event);
            submit(std::move(pending));
        }
    } catch (const std::exception& error) {
        log::line("❌ Crash reports of earlier runs could not be read: " + log::describe(error));
    }
    // A submit() above may already have started a post, and then this does nothing. It matters
    // when no new crash was found but older envelopes still wait.
    sendNext();
}

void EnvelopeTransport::flush()
{
    // If a post is in flight, sendNext() returns at once and the request stays set until that
    // round ends.
    _flushRequested = true;
    _retryTimer.stop();
    sendNext();
}

void EnvelopeTransport::roundEnded(int pending)
{
    emit idle(pending);
    // The flag is cleared before the signal, so that a flush() called from a directly connected
    // slot is not lost.
    if (_flushRequested) {
        _flushRequested = false;
        emit flushed(pending);
    }
}

void EnvelopeTransport::submit(PendingEvent event)
{
    // A failure here must not travel back into the reporting of failures.
    try {
        prepareAndQueue(std::move(event));
    } catch (const std::exception& error) {
        log::line("❌ Crash report could not be prepared: " + log::describe(error));
    }
}

void EnvelopeTransport::prepareAndQueue(PendingEvent event)
{
    nlohmann::json& payload = event.payload;
    if (!event.stack.empty() && payload.contains("exception")) {
        // The map and the executable are filled in separately, so an event may bring one and leave
        // the other to this process.
        if (event.maps.empty())  // a stack of this very process
            event.maps = currentMemoryMaps();
        if (event.appExecutable.empty())
            event.appExecutable = platform::executablePath();
        StackSymbolizer symbolizer(parseMemoryMaps(event.maps), event.appExecutable);
        payload["exception"]["values"][0]["stacktrace"] = {{"frames", symbolizer.frames(event.stack)}};
        payload["debug_meta"] = symbolizer.debugMeta();
    }
    // Scrubbing comes after symbolizing and before any bytes are made, so that the added frames
    // and image data are covered too.
    _scrubber->scrubJson(payload);
    // The id is fixed once, so that the smaller envelope built below keeps the same one.
    const std::string eventId = payload.value("event_id", sentry::newEventId());
    QByteArray bytes = sentry::envelope(eventId, _dsn.toString(), event.itemType, payload, event.extraHeader);
    if (bytes.size() > _options.maxEnvelopeBytes && payload.contains("debug_meta")) {
        // Far too many frames or images: the message and the top of the stack still help.
        payload.erase("debug_meta");
        if (payload.contains("exception")) {
            // Indexing creates missing members as null, hence the is_array() check. Sentry lists
            // frames from the outermost call to the innermost, so of 100 frames the first 68 are
            // erased and the 32 nearest the crash stay.
            auto& frames = payload["exception"]["values"][0]["stacktrace"]["frames"];
            if (frames.is_array() && frames.size() > 32)
                frames.erase(frames.begin(), frames.end() - 32);
        }
        bytes = sentry::envelope(eventId, _dsn.toString(), event.itemType, payload, event.extraHeader);
    }
    if (bytes.size() > _options.maxEnvelopeBytes) {
        log::line(QStringLiteral("⚠️  Crash report of %1 bytes is too large, dropped").arg(bytes.size()));
        return;
    }
    // During a retry wait a new event only joins the queue; otherwise each report would contact a
    // failing server and bypass the delay.
    if (_queue.push(bytes) && !_sending && !_retryTimer.isActive())
        sendNext();
}

void EnvelopeTransport::sendNext()
{
    if (_sending)
        return;
    if (!_network)
        _network = new QNetworkAccessManager(this);  // created here: it belongs to the worker thread
    const QStringList pending = _queue.pending();
    if (pending.isEmpty()) {
        roundEnded(0);
        return;
    }
    const QString path = pending.front();
    const QByteArray body = EnvelopeQueue::read(path);
    // An empty file has nothing to send and would stay at the front, blocking the others. The next
    // step goes through the event loop instead of a direct call, so many such files do not deepen
    // the stack.
    if (body.isEmpty()) {
        EnvelopeQueue::remove(path);
        QMetaObject::invokeMethod(this, &EnvelopeTransport::sendNext, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(_dsn.envelopeUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-sentry-envelope"));
    request.setHeader(QNetworkRequest::UserAgentHeader, sentry::clientName());
    request.setRawHeader(QByteArrayLiteral("X-Sentry-Auth"), _dsn.authHeader(sentry::clientName()));
    // Limits a stalled transfer to 30 seconds: the aborted reply still reaches finished(), which
    // clears _sending. Without that, no further envelope would go out.
    request.setTransferTimeout(30000);
    _sending = true;
    QNetworkReply* reply = _network->post(request, body);
    // The path is captured because the front of the queue can change during the post, when push()
    // trims old files.
    connect(reply, &QNetworkReply::finished, this, [this, reply, path] { finished(reply, path); });
}

void EnvelopeTransport::finished(QNetworkReply* reply, const QString& path)
{
    // The reply is still emitting its signal, so it must not be deleted directly; it stays
    // readable for the rest of this method.
    reply->deleteLater();
    _sending = false;
    // Without an HTTP answer the attribute is invalid and toInt() gives 0, which is handled below
    // as a network failure.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 200 && status < 300) {
        EnvelopeQueue::remove(path);
        if (_failing)
            log::line(QStringLiteral("✅ Crash reports delivered again"));
        _failing = false;
        _retryDelay = _options.retryInterval;
        sendNext();
        return;
    }
    if (status == 429 || status >= 500 || status == 0) {
        // Retry-After counts only with a 429 and as a positive number of seconds: "120" waits two
        // minutes. The header's date form fails toInt(), and the current delay is kept.
        std::chrono::milliseconds delay = _retryDelay;
        bool ok = false;
        const int retryAfter = reply->rawHeader(QByteArrayLiteral("Retry-After")).toInt(&ok);
        if (status == 429 && ok && retryAfter > 0)
            delay = std::chrono::seconds(retryAfter);
        retryLater(delay, status == 0 ? reply->errorString() : QStringLiteral("HTTP %1").arg(status));
        return;
    }
    // Any other answer means the server will never take this envelope: keeping it would block the queue.
    log::line(QStringLiteral("❌ Crash report refused by the server (HTTP %1), dropped").arg(status));
    EnvelopeQueue::remove(path);
    sendNext();
}

void EnvelopeTransport::retryLater(std::chrono::milliseconds delay, const QString& reason)
{
    const int pending = static_cast<int>(_queue.pending().size());
    log::line(QStringLiteral("⚠️  Crash reports not sent (%1): %2 queued, retrying in %3 s")
                  .arg(reason)
                  .arg(pending)
                  .arg(std::chrono::duration_cast<std::chrono::seconds>(delay).count()));
    _failing = true;
    _retryTimer.start(delay);
    // Doubled only after this wait was started, so it affects the next failure. Starting at 60 s
    // with a cap of 300 s, the waits are 60, 120, 240, 300 and 300 s; a successful post returns to
    // the first value.
    _retryDelay = std::min(_retryDelay * 2, _options.maxRetryInterval);
    roundEnded(pending);
}

}  // namespace zelbo
