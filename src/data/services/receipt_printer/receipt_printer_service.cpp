/*
 * Packs each page into a job that owns all its data and passes it to the shared printer worker.
 * fromConfig() decides whether a printer exists at all; after that both print methods follow one
 * path: build the job, queue it through run(), await its end. Failures inside the job come back
 * through that await.
 */
#include "data/services/receipt_printer/receipt_printer_service.h"

#include "data/services/receipt_printer/receipt_layout.h"

#include <utility>

namespace zelbo {

ReceiptPrinterService::ReceiptPrinterService(std::shared_ptr<BematechPrinterCommand> command,
                                             QString printerPort, std::shared_ptr<PrinterWorker> worker)
    : _command(std::move(command)), _printerPort(std::move(printerPort)), _worker(std::move(worker))
{
}

std::shared_ptr<ReceiptPrinterService> ReceiptPrinterService::fromConfig(
    const std::optional<db::ZelboConfigData>& config, std::shared_ptr<PrinterWorker> worker,
    BematechPrinterCommand::Pause pause)
{
    // The order matters: the row and then the port are checked for presence before either is
    // dereferenced.
    if (!config || !config->printerPort || config->printerPort->isEmpty())
        return nullptr;
    return std::make_shared<ReceiptPrinterService>(std::make_shared<BematechPrinterCommand>(std::move(pause)),
                                                   *config->printerPort, std::move(worker));
}

QCoro::Task<void> ReceiptPrinterService::printOrderReceipt(OrderModel order, std::optional<QString> storeName,
                                                           TefTransacaoData tef, ReceiptCopy copy)
{
    // The job owns its copies: it runs on the printer thread, after this frame may be gone.
    auto job = [port = _printerPort.toStdString(), order = std::move(order), storeName = std::move(storeName),
                tef = std::move(tef), copy](PrinterCommand& printer) {
        printReceipt(printer, port, order, storeName, tef, copy);
    };
    // Nothing suspends before this call, so receipts queue in the order this method is called. The
    // entry shares ownership of the command set, which therefore lasts until the job has run.
    auto printing = _worker->run(_command, std::move(job));
    co_await printing;
}

QCoro::Task<void> ReceiptPrinterService::printTestPage(QString now)
{
    auto job = [port = _printerPort.toStdString(), now = std::move(now)](PrinterCommand& printer) {
        // Qualified because the plain name would find this member function instead of the
        // layout's.
        zelbo::printTestPage(printer, port, now);
    };
    auto printing = _worker->run(_command, std::move(job));
    co_await printing;
}

}  // namespace zelbo
