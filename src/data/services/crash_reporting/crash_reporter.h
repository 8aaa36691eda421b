#pragma once
// The crash-reporting client: errors, crashes and performance traces sent to the crash-report server.

#include "data/services/crash_reporting/crash_reporter_options.h"
#include "data/services/crash_reporting/performance.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <exception>
#include <memory>

class QQuickWindow;

namespace zelbo {

class EnvelopeTransport;
class SecretScrubber;

// One per process through init()/instance(); tests may build their own. Every capture is cheap for
// the caller: stacks are symbolized, events stored and sent on the client's own thread.
// A client without a valid DSN is disabled: every call does nothing and transactions do not record.
class CrashReporter : public QObject {
    Q_OBJECT
public:
    explicit CrashReporter(CrashReporterOptions options, QObject* parent = nullptr);
    ~CrashReporter() override;

    // Starts the process's client (once; later calls return the same one): checks the DSN, installs
    // the crash handlers, starts sending earlier runs' reports in the background, and returns.
    static CrashReporter& init(const CrashReporterOptions& options);
    // The process's client; a disabled one until init() ran.
    static CrashReporter& instance();

    bool isEnabled() const { return _transport != nullptr; }

    // An exception caught by the caller (handled) or stopped at the event loop's edge (not handled).
    void captureException(const std::exception& error, bool handled = true);
    void captureException(const std::exception_ptr& error, bool handled = true);
    // An exception that reached the event loop unhandled; logs it too.
    void captureUnhandledException(const std::exception_ptr& error);
    // A plain message event ("info", "warning", "error").
    void captureMessage(const QString& message, const QString& level = QStringLiteral("info"));
    // The same with extra data shown beside it (the event's "extra"); scrubbed like everything sent.
    void captureMessage(const QString& message, const QString& level, const QVariantMap& extra);
    // Something that happened, sent along with the next events (the last 50 are kept).
    void addBreadcrumb(const QString& category, const QString& message);

    // A value that must never leave the kiosk (an API key, the object-store secret).
    void addSecret(const QString& value);
    // The secret filter of the process's client (before and after init()): the log file uses it too.
    static std::shared_ptr<SecretScrubber> processSecretScrubber();
    // A tag on every later event, crash reports included (store id, kiosk id).
    void setTag(const QString& key, const QString& value);

    // A performance transaction; sent when finished.
    Transaction startTransaction(const QString& name, const QString& op);
    // Finishes the start-up transaction at the window's first frame.
    void trackFirstFrame(QQuickWindow* window);
    // Records the time from a page being pushed to its first frame (transaction "ui.load").
    void trackPageShown(const QString& pageName, QQuickWindow* window);

    // Sends what is queued now (events captured before included); flushed() follows.
    void flush();

signals:
    // A sending round ended with `pending` envelopes still queued (0: all delivered).
    void queueIdle(int pending);
    // The sending round after a flush() ended with `pending` envelopes still queued.
    void flushed(int pending);

private:
    struct DisabledTag {};
    explicit CrashReporter(DisabledTag);
    struct ProcessTag {};
    CrashReporter(ProcessTag, CrashReporterOptions options);
    void setUp(CrashReporterOptions options);
    void refreshCrashContext();

    struct Shared;

    std::shared_ptr<Shared> _shared;
    EnvelopeTransport* _transport = nullptr;
    QThread* _thread = nullptr;
    Transaction _appStart;
};

}  // namespace zelbo
