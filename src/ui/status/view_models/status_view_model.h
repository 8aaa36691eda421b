#pragma once
// The service status page: checks the printer, the TEF service, NATS, the back-office API and the
// object store, prints a test page, takes the kiosk out of service and back, and prints the last
// order's receipt again.

#include "core/provider_container.h"
#include "core/shared_qobject.h"
#include "data/services/out_of_service/out_of_service_service.h"
#include "data/services/receipt_printer/printer_worker.h"
#include "data/services/receipt_printer/receipt_printer_providers.h"
#include "printer/brands/bematech_printer_command.h"
#include "ui/status/view_models/status_state.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <vector>

namespace zelbo {

// Holds the StatusState and publishes a new one on every change (stateChanged). Services come from the
// container, read when a check runs (never watched). Lives on the event loop's thread; checks still
// running when it goes publish nothing.
class StatusViewModel : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Limits of the API check, for connecting and for the answer.
        std::chrono::milliseconds apiTimeout{5000};
        // The pause before the test page's cut (empty: the printer's real pause).
        BematechPrinterCommand::Pause printerPause;
    };

    // The longest failure text a card shows whole; longer ones are cut and end in "...".
    static constexpr int maxErrorLength = 80;
    // What the test-print result reads while the page is being printed.
    static constexpr const char* printingText = "Printing...";
    // What the reprint result reads while the copy is being printed.
    static constexpr const char* reprintingText = "Printing the copy...";

    StatusViewModel(ProviderContainer& container, std::shared_ptr<PrinterWorker> printerWorker,
                    Options options, QObject* parent = nullptr);
    StatusViewModel(ProviderContainer& container, std::shared_ptr<PrinterWorker> printerWorker,
                    QObject* parent = nullptr)
        : StatusViewModel(container, std::move(printerWorker), Options{}, parent)
    {
    }

    const StatusState& state() const { return _state; }

    // Reads the interrupted sales again, resets the cards (and the test print's outcome) from the
    // configuration row and runs the five checks side by side; completes when all have finished.
    // Without a row every card is "not configured".
    QCoro::Task<> checkAll();
    // The operator has checked the interrupted sales on the TEF terminal: they are forgotten.
    void clearInterruptedSales();
    // Prints the test page on the configured port and records the outcome in printerTestResult.
    // Does nothing while a test page is being printed.
    QCoro::Task<> testPrinter();
    // Takes the kiosk out of service (the welcome page takes no new order) or back into service;
    // the flag is saved and survives a restart. The state follows the flag, whoever changes it.
    void setOutOfService(bool on);
    // Prints the receipt of the last order again, marked as a copy, and records the outcome in
    // reprintResult (ReprintOutcome::text). Does nothing while a copy is being printed.
    QCoro::Task<> reprintLastReceipt();

    // The short text of a failure on a card: an HTTP client's own message (or its kind's name), any
    // other failure's text form cut to 80 characters followed by "...".
    static QString _formatError(const std::exception_ptr& error);

signals:
    void stateChanged();

private:
    QCoro::Task<> _checkPrinter();
    QCoro::Task<> _checkTef();
    QCoro::Task<> _checkNats();
    QCoro::Task<> _checkApi(QString apiBaseUrl);
    QCoro::Task<> _checkMinio(QString bucket);

    // Replaces one card of the current state.
    void _setCard(std::optional<ServiceState> StatusState::Changes::*card, ServiceState value);
    void _publish(StatusState next);
    // The interrupted sales the payment journal keeps, as the page shows them.
    std::vector<QString> _readInterruptedSales() const;

    ProviderContainer* _container;
    std::shared_ptr<PrinterWorker> _printerWorker;
    Options _options;
    std::shared_ptr<OutOfServiceService> _outOfService;
    StatusState _state;
};

// The status page's view model: made when the page first reads it, dropped when the page closes, so
// every opening starts with every card "not configured".
inline const Provider<std::shared_ptr<StatusViewModel>> statusViewModelProvider{
    "statusViewModelProvider",
    [](Ref& ref) {
        return makeSharedQObject<StatusViewModel>(ref.container(), ref.read(printerWorkerProvider));
    },
    Lifetime::AutoDispose};

}  // namespace zelbo
