/*
 * Gives QML integer handles in place of transactions and spans, which stay in two maps here until
 * they are finished. Registering the singleton comes before the engine loads; hooking the root
 * window comes after, because it looks through the loaded root objects.
 */
#include "data/services/crash_reporting/crash_reporting_qml.h"

#include "data/services/crash_reporting/crash_reporter.h"

#include <QQmlApplicationEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqml.h>

namespace zelbo {

CrashReportingQml::CrashReportingQml(CrashReporter* reporter, QObject* parent)
    : QObject(parent), _reporter(reporter)
{
}

// Looked up at each call, so a bridge made before init() moves to the process's client once that
// exists.
CrashReporter& CrashReportingQml::reporter() const
{
    return _reporter ? *_reporter : CrashReporter::instance();
}

void CrashReportingQml::pageShown(const QString& pageName, QQuickItem* page)
{
    // Recorded apart from the timing, so navigation still shows in later events when the page's
    // transaction is not sampled.
    reporter().addBreadcrumb(QStringLiteral("navigation"), pageName);
    reporter().trackPageShown(pageName, page ? page->window() : nullptr);
}

void CrashReportingQml::addBreadcrumb(const QString& category, const QString& message)
{
    reporter().addBreadcrumb(category, message);
}

int CrashReportingQml::startTransaction(const QString& name, const QString& op)
{
    const Transaction transaction = reporter().startTransaction(name, op);
    if (!transaction.isRecording())
        return 0;
    // Both maps draw from this one counter, so a handle belongs to just one of them; counting from
    // 1 keeps 0 free for "nothing started".
    const int handle = _nextHandle++;
    _transactions.insert(handle, transaction);
    return handle;
}

int CrashReportingQml::startChild(int parent, const QString& op, const QString& description)
{
    // An unknown parent, 0 included, leaves this default span in place; a span that is not
    // recording gets no handle.
    Span child;
    if (_transactions.contains(parent))
        child = _transactions.value(parent).startChild(op, description);
    else if (_spans.contains(parent))
        child = _spans.value(parent).startChild(op, description);
    if (!child.isRecording())
        return 0;
    const int handle = _nextHandle++;
    _spans.insert(handle, child);
    return handle;
}

void CrashReportingQml::finish(int handle, const QString& status)
{
    // take() removes the entry, so finishing a handle twice, or finishing 0, does nothing.
    if (_transactions.contains(handle))
        _transactions.take(handle).finish(status);
    else if (_spans.contains(handle))
        _spans.take(handle).finish(status);
}

void registerCrashReportingQml()
{
    // Never deleted, because QML uses the instance without owning it and it has to outlive the
    // engine.
    static CrashReportingQml* bridge = new CrashReportingQml();
    qmlRegisterSingletonInstance("Zelbo.CrashReporting", 1, 0, "CrashReporting", bridge);
}

void instrumentRootWindow(QQmlApplicationEngine& engine)
{
    // Bound once for the warnings handler below, so init() has to run earlier or warnings go to
    // the disabled client.
    CrashReporter& reporter = CrashReporter::instance();
    for (QObject* root : engine.rootObjects()) {
        if (auto* window = qobject_cast<QQuickWindow*>(root)) {
            reporter.trackFirstFrame(window);
            break;
        }
    }
    QObject::connect(&engine, &QQmlEngine::warnings, &reporter, [&reporter](const QList<QQmlError>& warnings) {
        for (const QQmlError& warning : warnings)
            reporter.addBreadcrumb(QStringLiteral("qml.warning"), warning.toString());
    });
}

}  // namespace zelbo
