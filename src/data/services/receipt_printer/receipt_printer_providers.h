#pragma once
// Container entries of the printer: its worker thread and the receipt printer service.

#include "core/provider_container.h"
#include "data/database/database_providers.h"
#include "data/services/receipt_printer/printer_worker.h"
#include "data/services/receipt_printer/receipt_printer_service.h"

#include <memory>

namespace zelbo {

// The one printer thread of the process: receipts and test pages queue on it, so they never mix.
inline const Provider<std::shared_ptr<PrinterWorker>> printerWorkerProvider{
    "printerWorkerProvider", [](Ref&) { return std::make_shared<PrinterWorker>(); }};

// The receipt printer, or nothing while no printer port is configured. Rebuilt with the configuration.
inline const FutureProvider<std::shared_ptr<ReceiptPrinterService>> receiptPrinterProvider{
    "receiptPrinterProvider", [](Ref ref) -> QCoro::Task<std::shared_ptr<ReceiptPrinterService>> {
        std::shared_ptr<PrinterWorker> worker = ref.watch(printerWorkerProvider);
        auto configRead = ref.watchFuture(zelboConfigProvider);
        const auto config = co_await configRead;
        co_return ReceiptPrinterService::fromConfig(config, std::move(worker));
    }};

}  // namespace zelbo
