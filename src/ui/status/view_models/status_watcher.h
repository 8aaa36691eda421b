#pragma once
// The status page's hold on statusViewModelProvider: the five cards, the test-print outcome, the
// out-of-service switch and the reprint of the last receipt.

#include "core/provider_scope.h"
#include "ui/status/view_models/status_card.h"
#include "ui/status/view_models/status_view_model.h"

#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace zelbo {

// Watches the view model for as long as its page lives; the cards are updated in place.
class StatusWatcher : public EntryWatcher {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zelbo::StatusCard* printer READ printer CONSTANT)
    Q_PROPERTY(zelbo::StatusCard* tef READ tef CONSTANT)
    Q_PROPERTY(zelbo::StatusCard* nats READ nats CONSTANT)
    Q_PROPERTY(zelbo::StatusCard* api READ api CONSTANT)
    Q_PROPERTY(zelbo::StatusCard* minio READ minio CONSTANT)
    // The test print's outcome ("" when none); "Printing..." while the page is being printed.
    Q_PROPERTY(QString printerTestResult READ printerTestResult NOTIFY contentChanged)
    Q_PROPERTY(bool isPrinting READ isPrinting NOTIFY contentChanged)
    // A finished test print whose outcome says "failed" (shown in red).
    Q_PROPERTY(bool printerTestFailed READ printerTestFailed NOTIFY contentChanged)
    // One line per sale the kiosk stopped in the middle of, to check on the TEF terminal. A plain
    // list of texts: the lines have no identity, no focus and no pictures to keep across a change.
    Q_PROPERTY(QStringList interruptedSales READ interruptedSales NOTIFY contentChanged)
    // The printer card carries the test button unless the printer is not configured.
    Q_PROPERTY(bool canTestPrinter READ canTestPrinter NOTIFY contentChanged)
    // The kiosk takes no new order: its welcome page says it is out of service.
    Q_PROPERTY(bool outOfService READ outOfService NOTIFY contentChanged)
    // The outcome of the last "Reprint last receipt" ("" when none); the reprinting text while it runs.
    Q_PROPERTY(QString reprintResult READ reprintResult NOTIFY contentChanged)
    Q_PROPERTY(bool isReprinting READ isReprinting NOTIFY contentChanged)
    // A finished reprint that failed (shown in red).
    Q_PROPERTY(bool reprintFailed READ reprintFailed NOTIFY contentChanged)

public:
    explicit StatusWatcher(QObject* parent = nullptr);

    StatusCard* printer() { return &_printer; }
    StatusCard* tef() { return &_tef; }
    StatusCard* nats() { return &_nats; }
    StatusCard* api() { return &_api; }
    StatusCard* minio() { return &_minio; }
    QString printerTestResult() const;
    bool isPrinting() const;
    bool printerTestFailed() const;
    bool canTestPrinter() const;
    bool outOfService() const;
    QString reprintResult() const;
    bool isReprinting() const;
    bool reprintFailed() const;
    const QStringList& interruptedSales() const { return _interruptedSales; }
    // The view model being watched (null before the page is complete).
    StatusViewModel* viewModel() const { return _viewModel.get(); }

    Q_INVOKABLE void checkAll();
    Q_INVOKABLE void testPrinter();
    Q_INVOKABLE void clearInterruptedSales();
    Q_INVOKABLE void setOutOfService(bool on);
    Q_INVOKABLE void reprintLastReceipt();

signals:
    void contentChanged();

protected:
    Subscription subscribe(ProviderContainer& container) override;

private:
    void _take(std::shared_ptr<StatusViewModel> viewModel);
    void _refresh();

    std::shared_ptr<StatusViewModel> _viewModel;
    QMetaObject::Connection _stateConnection;
    StatusCard _printer;
    StatusCard _tef;
    StatusCard _nats;
    StatusCard _api;
    StatusCard _minio;
    QStringList _interruptedSales;
};

}  // namespace zelbo
