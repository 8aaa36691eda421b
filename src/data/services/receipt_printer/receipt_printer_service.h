#pragma once
// Prints customer receipts and the operator's test page on the configured thermal printer, away from
// the user-interface loop.

#include "data/database/tables/zelbo_config_table.h"
#include "data/services/receipt_printer/printer_worker.h"
#include "data/services/receipt_printer/receipt_layout.h"
#include "data/services/tef/tef_models.h"
#include "domain/models/order_models.h"
#include "printer/brands/bematech_printer_command.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zelbo {

// The receipt printer of the kiosk: its command set and its port, both fixed at creation. Pages run
// on the printer worker, one job at a time, so they never interleave with other printer output and the
// pause before the cut never holds up the screen. Call from the UI thread.
class ReceiptPrinterService {
public:
    ReceiptPrinterService(std::shared_ptr<BematechPrinterCommand> command, QString printerPort,
                          std::shared_ptr<PrinterWorker> worker);

    // The service for the configuration row's printer port, or nothing when there is no row or the
    // port is absent or empty. The port is taken exactly as stored and not probed.
    static std::shared_ptr<ReceiptPrinterService> fromConfig(const std::optional<db::ZelboConfigData>& config,
                                                             std::shared_ptr<PrinterWorker> worker,
                                                             BematechPrinterCommand::Pause pause = {});

    const QString& printerPort() const { return _printerPort; }

    // Prints one receipt: completes once it is written and the port closed, or fails with the error
    // of the step that failed (the port is closed then too). A duplicate is marked as such.
    QCoro::Task<void> printOrderReceipt(OrderModel order, std::optional<QString> storeName, TefTransacaoData tef,
                                        ReceiptCopy copy = ReceiptCopy::original);
    // Prints the operator's test page, `now` being the time printed on it; completes or fails as
    // printOrderReceipt does.
    QCoro::Task<void> printTestPage(QString now);

private:
    std::shared_ptr<BematechPrinterCommand> _command;
    QString _printerPort;
    std::shared_ptr<PrinterWorker> _worker;
};

}  // namespace zelbo
