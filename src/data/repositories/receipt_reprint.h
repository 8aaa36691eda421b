#pragma once
// The last order's receipt printed again, for the status page: read back from the database and
// printed as a copy marked "SEGUNDA VIA".

#include "data/database/app_database.h"
#include "data/services/receipt_printer/receipt_printer_service.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zelbo {

// How a reprint ended.
struct ReprintOutcome {
    enum class Kind { printed, noOrder, notConfigured, failed };

    Kind kind = Kind::failed;
    // The order printed again (printed only).
    QString orderNumber;
    // Why it failed (failed only).
    QString reason;

    // As the operator reads it: "Printed again: order #<number>", "No order yet", "Printer not
    // configured" or "Reprint failed: <reason>".
    QString text() const;

    bool operator==(const ReprintOutcome&) const = default;
};

// Prints the receipt of the order recorded last once more, as the sale printed it (the same lines,
// TEF data and customer copy) with the duplicate mark above the order number. `printer` null means
// no printer is configured; nothing is read then. TEF data that can no longer be read leaves its
// lines out (with a log line) rather than the copy. Logs the outcome; never throws.
QCoro::Task<ReprintOutcome> reprintLastReceipt(std::shared_ptr<db::AppDatabase> database,
                                               std::shared_ptr<ReceiptPrinterService> printer,
                                               std::optional<QString> storeName);

}  // namespace zelbo
