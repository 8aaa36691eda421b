#pragma once
// The customer receipt and the operator's test page, line by line, in the printer's commands.

#include "data/services/tef/tef_models.h"
#include "domain/models/order_models.h"
#include "printer/printer_command.h"

#include <QString>

#include <optional>
#include <string>

namespace zelbo {

// The header printed when the store has no readable name.
inline constexpr const char16_t* defaultReceiptHeader = u"BRIVANTOR";

// An amount as the receipt prints it: two decimals, a point, no grouping; "NaN" when not a number.
QString receiptAmount(double value);

// The printed name of a stored payment method ("credit" -> "Credito", ...); other texts unchanged.
QString receiptPaymentMethod(const QString& paymentMethod);

// Which print of an order's receipt: the one printed at the sale, or a copy printed again later,
// marked with duplicateReceiptMark (centred, bold) on a line of its own above the order number.
enum class ReceiptCopy { original, duplicate };

// The mark of a receipt printed again.
inline constexpr const char16_t* duplicateReceiptMark = u"SEGUNDA VIA";

// Prints one whole receipt on `port`: opens it, writes every line, cuts, and closes it. A failing
// step skips the rest, closes the port (ignoring a failure of the close) and is rethrown.
// Blocks for as long as the printer takes, plus the pause before the cut.
void printReceipt(PrinterCommand& printer, const std::string& port, const OrderModel& order,
                  const std::optional<QString>& storeName, const TefTransacaoData& tef,
                  ReceiptCopy copy = ReceiptCopy::original);

// Prints the test page on `port`: centred, a bold title, `now` (the time as the operator reads it),
// the port, "Test OK", then the cut. Opens and closes the port as printReceipt does; a failing close
// after the cut is ignored (the page went out).
void printTestPage(PrinterCommand& printer, const std::string& port, const QString& now);

}  // namespace zelbo
