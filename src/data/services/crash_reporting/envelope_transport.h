#pragma once
// The crash-reporting worker: finishes events (stacks, scrubbing), queues them on disk and posts them.

#include "data/services/crash_reporting/crash_reporter_options.h"
#include "data/services/crash_reporting/envelope_queue.h"
#include "data/services/crash_reporting/secret_scrubber.h"
#include "data/services/crash_reporting/sentry_dsn.h"

#include <nlohmann/json.hpp>

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace zelbo {

// An event on its way to the queue; its stack is symbolized on the worker, off the UI thread.
struct PendingEvent {
    std::string itemType = "event";
    nlohmann::json payload;
    std::vector<std::uint64_t> stack;  // innermost first; goes to exception.values[0]
    std::string maps;           // empty: the stack is of this process, read its map when symbolizing
    std::string appExecutable;  // empty: this process's executable
    nlohmann::json extraHeader = nlohmann::json::object();
};

// Lives on the crash-reporting thread: every slot runs there, never on the UI thread.
class EnvelopeTransport : public QObject {
    Q_OBJECT
public:
    EnvelopeTransport(SentryDsn dsn, CrashReporterOptions options, std::shared_ptr<SecretScrubber> scrubber);
    ~EnvelopeTransport() override;

    // Finishes, scrubs and queues one event, then sends what is queued.
    void submit(PendingEvent event);

public slots:
    // Queues the crashes of earlier runs and sends everything queued.
    void start();
    // Sends what is queued now, even while waiting to retry.
    void flush();

signals:
    // A sending round ended: everything went out (0) or the rest waits for a retry.
    void idle(int pending);
    // The first round that ended after a flush() request.
    void flushed(int pending);

private:
    void prepareAndQueue(PendingEvent event);
    void sendNext();
    void finished(QNetworkReply* reply, const QString& path);
    void roundEnded(int pending);
    void retryLater(std::chrono::milliseconds delay, const QString& reason);

    SentryDsn _dsn;
    CrashReporterOptions _options;
    std::shared_ptr<SecretScrubber> _scrubber;
    EnvelopeQueue _queue;
    QNetworkAccessManager* _network = nullptr;
    QTimer _retryTimer;
    std::chrono::milliseconds _retryDelay;
    bool _sending = false;
    bool _failing = false;
    bool _flushRequested = false;
};

}  // namespace zelbo
