#pragma once
// What screens reach of the crash-reporting client: the root window hook and a QML singleton.

#include "data/services/crash_reporting/performance.h"

#include <QHash>
#include <QObject>
#include <QString>

class QQmlApplicationEngine;
class QQuickItem;

namespace zelbo {

class CrashReporter;

// QML singleton "CrashReporting" (import Zelbo.CrashReporting): page timings, breadcrumbs and
// transactions by handle, so that QML never holds a C++ object.
class CrashReportingQml : public QObject {
    Q_OBJECT
public:
    // Reports through `reporter`, or through the process's client when none is given.
    explicit CrashReportingQml(CrashReporter* reporter = nullptr, QObject* parent = nullptr);

    // Times a page from now to its window's next frame (call when the navigation stack shows it).
    Q_INVOKABLE void pageShown(const QString& pageName, QQuickItem* page);
    Q_INVOKABLE void addBreadcrumb(const QString& category, const QString& message);
    // Starts a transaction and returns its handle (0 when tracing is off).
    Q_INVOKABLE int startTransaction(const QString& name, const QString& op);
    // Starts a span under a transaction or span handle and returns its handle.
    Q_INVOKABLE int startChild(int parent, const QString& op, const QString& description = {});
    // Finishes a transaction or span; the handle is released.
    Q_INVOKABLE void finish(int handle, const QString& status = QStringLiteral("ok"));

private:
    CrashReporter& reporter() const;

    CrashReporter* _reporter;
    QHash<int, Transaction> _transactions;
    QHash<int, Span> _spans;
    int _nextHandle = 1;
};

// Root wrapper of the screen tree: registers the QML singleton; call before the engine loads.
void registerCrashReportingQml();

// After the engine loaded the root window: times start-up to its first frame and keeps QML warnings as breadcrumbs.
void instrumentRootWindow(QQmlApplicationEngine& engine);

}  // namespace zelbo
