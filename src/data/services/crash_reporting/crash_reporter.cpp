/*
 * Events and transactions are put together on the calling thread and posted to a transport that
 * lives on a low-priority thread of its own. The set-up step creates that transport only for a DSN
 * that parses; without it the client stays disabled and capture calls return early. Tags, contexts
 * and breadcrumbs sit in a shared state whose mutex is released before an event is posted.
 * Finished transactions reach the same state through a weak reference. The process's client also
 * saves its scope for the crash handler and saves it again when a tag changes.
 */
#include "data/services/crash_reporting/crash_reporter.h"

#include "core/log.h"
#include "data/services/crash_reporting/crash_files.h"
#include "data/services/crash_reporting/crash_handler.h"
#include "data/services/crash_reporting/envelope_transport.h"
#include "data/services/crash_reporting/secret_scrubber.h"
#include "data/services/crash_reporting/sentry_dsn.h"
#include "data/services/crash_reporting/sentry_event.h"
#include "data/services/crash_reporting/stack_symbolizer.h"
#include "data/services/crash_reporting/throw_stacks.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <deque>
#include <mutex>

namespace zelbo {
namespace {

// Seconds since the epoch when this process began, from the system's process table.
double processStartSeconds()
{
    // Read once, so the app context and the start-up transaction get the same start. If the system
    // gives no value, the moment of the first call stands in.
    static const double start = platform::processStartSeconds().value_or(sentry::nowSeconds());
    return start;
}

std::string appExecutablePath()
{
    return platform::executablePath();
}

}  // namespace

// State shared with transactions, which may outlive the client (their sinks hold it weakly).
struct CrashReporter::Shared {
    // Guards `scope` and `breadcrumbs` once setUp() is through; setUp() fills the scope before any
    // transaction holds a sink.
    std::mutex mutex;
    // Not changed after setUp(), so startTransaction() reads the sample rate without the lock.
    CrashReporterOptions options;
    sentry::EventScope scope;
    std::deque<nlohmann::json> breadcrumbs;
    // A client's own filter by default; the process's clients swap in the common one.
    std::shared_ptr<SecretScrubber> scrubber = std::make_shared<SecretScrubber>();
    QPointer<EnvelopeTransport> transport;

    // Hands an event to the worker thread; callable from any thread.
    void submit(PendingEvent event)
    {
        if (!transport)
            return;
        // The transport is the context object, so the call runs on its thread. The lambda is
        // mutable because the event is moved out of it, not copied.
        QMetaObject::invokeMethod(
            transport.data(), [t = transport, e = std::move(event)]() mutable {
                if (t)
                    t->submit(std::move(e));
            },
            Qt::QueuedConnection);
    }

    // The sink takes a weak reference because a transaction may be held for long: a strong one
    // would keep this state alive with it. Once the client is gone, lock() gives null and the
    // transaction is dropped.
    Transaction::Sink transactionSink(const std::weak_ptr<Shared>& self)
    {
        return [self](nlohmann::json event, nlohmann::json traceHeader) {
            const std::shared_ptr<Shared> shared = self.lock();
            if (!shared)
                return;
            {
                std::lock_guard lock(shared->mutex);
                // The client's contexts replace the event's own, of which only "trace" is carried
                // over.
                nlohmann::json contexts = shared->scope.contexts;
                contexts["trace"] = event["contexts"]["trace"];
                event["contexts"] = std::move(contexts);
                // Only the listed fields are taken from the base event; whatever else it holds,
                // such as the level asked for here, must not overwrite the transaction's own
                // values.
                const nlohmann::json base = sentry::baseEvent(shared->scope, "info");
                for (const char* key : {"event_id", "platform", "release", "environment", "server_name", "sdk", "tags"})
                    if (base.contains(key))
                        event[key] = base[key];
                traceHeader["public_key"] = shared->publicKey;
                traceHeader["release"] = shared->scope.release;
                traceHeader["environment"] = shared->scope.environment;
                // Sent as text: a rate of 1.0 becomes "1.000000".
                traceHeader["sample_rate"] = std::to_string(shared->options.tracesSampleRate);
                traceHeader["sampled"] = "true";
            }
            PendingEvent pending;
            pending.itemType = "transaction";
            pending.payload = std::move(event);
            pending.extraHeader = {{"trace", std::move(traceHeader)}};
            shared->submit(std::move(pending));
        };
    }

    std::string publicKey;
};

namespace {
CrashReporter* g_process = nullptr;
}  // namespace

// Such a client has its own secret filter and is never `g_process`, so its tags do not touch the
// process's crash context.
CrashReporter::CrashReporter(CrashReporterOptions options, QObject* parent)
    : QObject(parent), _shared(std::make_shared<Shared>())
{
    setUp(std::move(options));
}

// setUp() is not called, so `_transport` stays null and isEnabled() is false. Secrets given to
// this client still go to the process's filter and so count after init() too.
CrashReporter::CrashReporter(DisabledTag) : _shared(std::make_shared<Shared>())
{
    _shared->scrubber = processSecretScrubber();
}

CrashReporter::CrashReporter(ProcessTag, CrashReporterOptions options) : _shared(std::make_shared<Shared>())
{
    // Must come before setUp(), which adds the secrets to the filter and hands it to the
    // transport.
    _shared->scrubber = processSecretScrubber();
    setUp(std::move(options));
}

std::shared_ptr<SecretScrubber> CrashReporter::processSecretScrubber()
{
    static const std::shared_ptr<SecretScrubber> scrubber = std::make_shared<SecretScrubber>();
    return scrubber;
}

void CrashReporter::setUp(CrashReporterOptions options)
{
    // Done before the DSN checks, so the filter knows the secrets even when reporting ends up
    // disabled.
    _shared->scrubber->addSecrets(options.secrets);
    if (options.release.isEmpty())
        options.release = QStringLiteral("zelbo-kiosk@") + QLatin1String(ZELBO_VERSION);
    if (options.queueDirectory.isEmpty())
        options.queueDirectory = QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                                     .filePath(QStringLiteral("crash-reports"));
    _shared->options = options;

    if (options.dsn.trimmed().isEmpty()) {
        log::line("⚠️  Crash reporting disabled: no DSN (set ZELBO_SENTRY_DSN or --sentry-dsn=)");
        return;
    }
    QString error;
    const std::optional<SentryDsn> dsn = SentryDsn::parse(options.dsn, &error);
    if (!dsn) {
        log::line(QStringLiteral("❌ Crash reporting disabled: invalid DSN (%1)").arg(error));
        return;
    }
    _shared->publicKey = dsn->publicKey.toStdString();
    _shared->scope.release = options.release.toStdString();
    _shared->scope.environment = options.environment.toStdString();
    _shared->scope.contexts = sentry::runtimeContexts();
    // The start is turned into whole milliseconds first: 1700000000.25 s becomes 1700000000250 ms,
    // which keeps the fraction in the text.
    _shared->scope.contexts["app"]["app_start_time"] =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(processStartSeconds() * 1000), Qt::UTC)
            .toString(Qt::ISODateWithMs)
            .toStdString();

    _thread = new QThread(this);
    _thread->setObjectName(QStringLiteral("crash-reporting"));
    // Created without a parent, since Qt does not move an object with a parent to another thread.
    // Its deletion is therefore tied to the thread's finished() signal below.
    _transport = new EnvelopeTransport(*dsn, options, _shared->scrubber);
    _transport->moveToThread(_thread);
    _shared->transport = _transport;
    connect(_thread, &QThread::finished, _transport, &QObject::deleteLater);
    connect(_transport, &EnvelopeTransport::idle, this, &CrashReporter::queueIdle, Qt::QueuedConnection);
    connect(_transport, &EnvelopeTransport::flushed, this, &CrashReporter::flushed, Qt::QueuedConnection);
    _thread->start(QThread::LowPriority);
    // Queued, so that it runs on the worker once its event loop is up, not on the thread that
    // builds the client.
    QMetaObject::invokeMethod(_transport, &EnvelopeTransport::start, Qt::QueuedConnection);

    // Backdated to the process start, so it covers the time before this client existed. It does
    // not pass through startTransaction(), so the sample rate cannot drop it.
    _appStart = Transaction::start(QStringLiteral("application start"), QStringLiteral("app.start.cold"),
                                   _shared->transactionSink(_shared), processStartSeconds());
    log::line(QStringLiteral("✅ Crash reporting enabled (%1, project %2)").arg(dsn->host, dsn->projectId));
}

CrashReporter::~CrashReporter()
{
    // The thread object is a child and is deleted after this body, and Qt aborts when a running
    // QThread is destroyed; hence the wait. A disabled client has no thread.
    if (_thread) {
        _thread->quit();
        _thread->wait();
    }
}

// The options of a later call are ignored.
CrashReporter& CrashReporter::init(const CrashReporterOptions& options)
{
    if (g_process)
        return *g_process;
    g_process = new CrashReporter(ProcessTag{}, options);  // never deleted: a crash can come at any moment until exit
    if (g_process->isEnabled() && options.installCrashHandler)
        g_process->refreshCrashContext();
    return *g_process;
}

// A reference taken before init() stays with the disabled client, so callers should ask again
// instead of keeping an early one.
CrashReporter& CrashReporter::instance()
{
    if (g_process)
        return *g_process;
    static CrashReporter* disabled = new CrashReporter(DisabledTag{});
    return *disabled;
}

// The first call installs the crash handler, later ones only replace the saved context. The scope
// is copied under the lock, while building the JSON and writing the file happen outside it, so
// that other threads do not wait for the disk.
void CrashReporter::refreshCrashContext()
{
    sentry::EventScope scope;
    {
        std::lock_guard lock(_shared->mutex);
        scope = _shared->scope;
    }
    // Collected at the first call and reused, so a tag change does not scan the modules again.
    static const std::map<std::string, std::string> buildIds = loadedModuleBuildIds();
    const std::string context =
        crashContext(sentry::baseEvent(scope, "fatal"), appExecutablePath(), buildIds).dump();
    if (crash_handler::installed())
        crash_handler::updateContext(context);
    else
        crash_handler::install(_shared->options.queueDirectory, context);
}

// The event is built and the stack taken here, because the worker's own stack would say nothing
// about the error. Breadcrumbs are copied under the same lock as the scope, so both belong to one
// moment.
void CrashReporter::captureException(const std::exception& error, bool handled)
{
    if (!isEnabled())
        return;
    nlohmann::json event;
    {
        std::lock_guard lock(_shared->mutex);
        event = sentry::baseEvent(_shared->scope, "error");
        if (!_shared->breadcrumbs.empty())
            event["breadcrumbs"] = {{"values", nlohmann::json(_shared->breadcrumbs)}};
    }
    event["exception"] = {{"values", nlohmann::json::array({sentry::exceptionValue(
                              sentry::exceptionTypeName(error), error.what(),
                              handled ? "generic" : "qt.event_loop", handled)})}};
    PendingEvent pending;
    pending.payload = std::move(event);
    // Where it was thrown tells more than where it was caught; the catch site is the fallback.
    pending.stack = throw_stacks::stackOf(error);
    if (pending.stack.empty())
        pending.stack = captureStackAddresses(1);
    // The memory map and executable of this process are read on the worker: this thread only walks its stack.
    _shared->submit(std::move(pending));
}

void CrashReporter::captureException(const std::exception_ptr& error, bool handled)
{
    // Rethrowing a null exception_ptr is undefined, so it is turned away first.
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        captureException(e, handled);
    } catch (...) {
        // Something like `throw 42` has no what(); a fixed text stands in, so that the event is
        // still sent.
        captureException(std::runtime_error("unknown exception (not a std::exception)"), handled);
    }
}

// The log line is written even when the client is disabled; only the event depends on isEnabled().
void CrashReporter::captureUnhandledException(const std::exception_ptr& error)
{
    log::line("❌ Unhandled exception in the event loop: " + log::describe(error));
    captureException(error, false);
}

void CrashReporter::captureMessage(const QString& message, const QString& level)
{
    captureMessage(message, level, QVariantMap());
}

void CrashReporter::captureMessage(const QString& message, const QString& level, const QVariantMap& extra)
{
    if (!isEnabled())
        return;
    nlohmann::json event;
    {
        std::lock_guard lock(_shared->mutex);
        event = sentry::baseEvent(_shared->scope, level.toStdString());
        if (!_shared->breadcrumbs.empty())
            event["breadcrumbs"] = {{"values", nlohmann::json(_shared->breadcrumbs)}};
    }
    event["message"] = {{"formatted", message.toStdString()}};
    // Qt's JSON types and nlohmann's do not convert into each other, so the map crosses over as
    // text. An empty map leaves "extra" out.
    if (!extra.isEmpty())
        event["extra"] = nlohmann::json::parse(QJsonDocument(QJsonObject::fromVariantMap(extra)).toJson().toStdString());
    PendingEvent pending;
    pending.payload = std::move(event);
    _shared->submit(std::move(pending));
}

void CrashReporter::addBreadcrumb(const QString& category, const QString& message)
{
    if (!isEnabled())
        return;
    // Scrubbed before it is stored, and built before the lock is taken. The 51st breadcrumb pushes
    // out the oldest.
    nlohmann::json crumb = {{"timestamp", sentry::nowSeconds()},
                            {"category", category.toStdString()},
                            {"message", _shared->scrubber->scrub(message.toStdString())},
                            {"level", "info"}};
    std::lock_guard lock(_shared->mutex);
    _shared->breadcrumbs.push_back(std::move(crumb));
    if (_shared->breadcrumbs.size() > 50)
        _shared->breadcrumbs.pop_front();
}

void CrashReporter::addSecret(const QString& value)
{
    // Comes before the loop below, which would otherwise scrub with the old set. It works on a
    // disabled client too.
    _shared->scrubber->addSecret(value);
    // Breadcrumbs kept so far were scrubbed with the secrets known then.
    std::lock_guard lock(_shared->mutex);
    for (nlohmann::json& crumb : _shared->breadcrumbs)
        _shared->scrubber->scrubJson(crumb);
}

void CrashReporter::setTag(const QString& key, const QString& value)
{
    if (!isEnabled())
        return;
    {
        // This block must end before refreshCrashContext(), which takes the same non-recursive
        // mutex.
        std::lock_guard lock(_shared->mutex);
        _shared->scope.tags[key.toStdString()] = _shared->scrubber->scrub(value.toStdString());
    }
    // The crash files belong to the process, so the tags of a separately built client must not end
    // up in them.
    if (this == g_process && crash_handler::installed())
        refreshCrashContext();
}

Transaction CrashReporter::startTransaction(const QString& name, const QString& op)
{
    if (!isEnabled())
        return {};
    const double rate = _shared->options.tracesSampleRate;
    // The draw lies in [0, 1): a rate of 0.25 keeps draws below 0.25, 0 keeps none, and 1.0 skips
    // the draw.
    if (rate < 1.0 && QRandomGenerator::global()->generateDouble() >= rate)
        return {};
    return Transaction::start(name, op, _shared->transactionSink(_shared));
}

void CrashReporter::trackFirstFrame(QQuickWindow* window)
{
    if (!window || _appStart.isFinished())
        return;
    const Transaction start = _appStart;
    // The window may emit frameSwapped on its render thread; with `this` as context the lambda
    // runs on the client's thread, and the connection goes away with the client.
    connect(window, &QQuickWindow::frameSwapped, this, [start] { start.finish(); }, Qt::SingleShotConnection);
}

void CrashReporter::trackPageShown(const QString& pageName, QQuickWindow* window)
{
    const Transaction page = startTransaction(pageName, QStringLiteral("ui.load"));
    if (!page.isRecording())
        return;
    // Without a window no frame will come, so the transaction ends at once instead of staying
    // open.
    if (!window) {
        page.finish();
        return;
    }
    connect(window, &QQuickWindow::frameSwapped, this, [page] { page.finish(); }, Qt::SingleShotConnection);
    window->update();  // a page that draws nothing new would otherwise wait for an unrelated frame
}

// Posted behind the events this thread has already submitted, so they reach the transport first. A
// disabled client also answers through the event loop, never from inside the call, so a caller may
// connect to flushed() afterwards.
void CrashReporter::flush()
{
    if (_transport)
        QMetaObject::invokeMethod(_transport, &EnvelopeTransport::flush, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(this, [this] { emit flushed(0); }, Qt::QueuedConnection);
}

}  // namespace zelbo
