#pragma once
// The status page's hold on statusViewModelProvider: the five cards and the test-print outcome.

#include "core/provider_scope.h"
#include "ui/status/view_models/status_view_model.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace zelbo {

// Each card is a map: "status" ("notConfigured", "checking", "ok", "error"), "message" ("" when
// none), "hasMessage", "details" (the address, or "Not configured" when there is none).
class StatusWatcher : public EntryWatcher {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap printer READ printer NOTIFY viewStateChanged)
    Q_PROPERTY(QVariantMap tef READ tef NOTIFY viewStateChanged)
    Q_PROPERTY(QVariantMap nats READ nats NOTIFY viewStateChanged)
    Q_PROPERTY(QVariantMap api READ api NOTIFY viewStateChanged)
    Q_PROPERTY(QVariantMap minio READ minio NOTIFY viewStateChanged)
    // The test print's outcome ("" when none); "Printing..." while the page is being printed.
    Q_PROPERTY(QString printerTestResult READ printerTestResult NOTIFY viewStateChanged)
    Q_PROPERTY(bool isPrinting READ isPrinting NOTIFY viewStateChanged)
    // A finished test print whose outcome says "failed" (shown in red).
    Q_PROPERTY(bool printerTestFailed READ printerTestFailed NOTIFY viewStateChanged)
    // One line per sale the kiosk stopped in the middle of, to check on the TEF terminal.
    Q_PROPERTY(QStringList interruptedSales READ interruptedSales NOTIFY viewStateChanged)
    // The printer card carries the test button unless the printer is not configured.
    Q_PROPERTY(bool canTestPrinter READ canTestPrinter NOTIFY viewStateChanged)

public:
    explicit StatusWatcher(QObject* parent = nullptr);

    QVariantMap printer() const { return _card(&StatusState::printer); }
    QVariantMap tef() const { return _card(&StatusState::tef); }
    QVariantMap nats() const { return _card(&StatusState::nats); }
    QVariantMap api() const { return _card(&StatusState::api); }
    QVariantMap minio() const { return _card(&StatusState::minio); }
    QString printerTestResult() const;
    bool isPrinting() const;
    bool printerTestFailed() const;
    bool canTestPrinter() const;
    QStringList interruptedSales() const;

    Q_INVOKABLE void checkAll();
    Q_INVOKABLE void testPrinter();
    Q_INVOKABLE void clearInterruptedSales();

signals:
    void viewStateChanged();

protected:
    Subscription subscribe(ProviderContainer& container) override;

private:
    QVariantMap _card(ServiceState StatusState::*card) const;
    void _take(std::shared_ptr<StatusViewModel> viewModel);

    std::shared_ptr<StatusViewModel> _viewModel;
    QMetaObject::Connection _stateConnection;
};

}  // namespace zelbo
