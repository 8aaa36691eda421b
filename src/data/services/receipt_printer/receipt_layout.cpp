/*
 * Turns an order and its card payment data into printer commands, and frames them with opening and
 * closing the port. printReceipt() opens the port and hands over to printBody(), which writes from
 * header to cut and calls the item and customer copy helpers on the way. printTestPage() writes
 * its fixed page itself. Bold and centring are printer modes that stay on until switched off, so
 * each block ends the ones it started. Errors travel up as exceptions, and the port is closed
 * before they leave.
 */
#include "data/services/receipt_printer/receipt_layout.h"

#include "core/money.h"

#include <cmath>
#include <string_view>

namespace zelbo {

namespace {

// Views the string's own buffer without copying, so the result is valid only while `text` lives
// unchanged. The length counts UTF-16 units: a character outside the basic plane counts as two.
std::u16string_view units(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// A text followed by its line feed.
void printLine(PrinterCommand& printer, const QString& text)
{
    printer.printText(units(text));
    printer.lineFeed();
}

// The label is read as Latin-1, so keep it to plain ASCII; UTF-8 accents would come out as two
// characters.
void printLabelled(PrinterCommand& printer, const char* label, const std::optional<QString>& value)
{
    // Only an absent value drops the line; an empty one prints the label alone.
    if (value)
        printLine(printer, QLatin1String(label) + *value);
}

// Two units of "Suco" at 7.50 print "2x Suco" and then "   R$ 15.00". The amount is unit price
// times quantity; options are listed by name and add nothing to it here.
void printItem(PrinterCommand& printer, const OrderItemModel& item)
{
    printLine(printer, QString::number(item.quantity()) + QStringLiteral("x ") + item.productName());
    const double lineAmount = item.unitPrice() * static_cast<double>(item.quantity());
    printLine(printer, QStringLiteral("   R$ ") + receiptAmount(lineAmount));
    for (const OrderItemOptionModel& option : item.options())
        printLine(printer, QStringLiteral("   + ") + option.optionName() + QStringLiteral(": ")
                               + option.optionItemName());
    // Absent and empty notes both print nothing, unlike printLabelled(), where an empty value
    // still prints its label.
    if (item.observations() && !item.observations()->isEmpty()) {
        printer.write({0x1B, 0x0F});  // condensed characters on
        printLine(printer, QStringLiteral("   Obs: ") + *item.observations());
        printer.write({0x1B, 0x50});  // back to normal characters
    }
}

// Empty pieces are kept, so blank lines in the copy survive: "A\r\n\r\nB" prints three lines, the
// middle one blank, and a closing CR LF adds one more blank line.
void printCustomerCopy(PrinterCommand& printer, const QString& copy)
{
    printer.horizontalLine();
    printer.center();
    printer.enableBold();
    printLine(printer, QStringLiteral("COMPROVANTE TEF - VIA CLIENTE"));
    printer.disableBold();
    printer.cancelCenter();
    printer.lineFeed();
    // Split at CR LF pairs only: a lone CR or LF goes out as it is.
    for (const QString& piece : copy.split(QStringLiteral("\r\n")))
        printLine(printer, piece);
}

void printBody(PrinterCommand& printer, const OrderModel& order, const std::optional<QString>& storeName,
               const TefTransacaoData& tef, ReceiptCopy copy)
{
    printer.initialize();
    printer.center();
    printer.enableBold();
    // Only an absent name falls back to the default header; an empty one prints a blank line.
    printLine(printer, storeName ? *storeName : QString::fromUtf16(defaultReceiptHeader));
    printer.disableBold();
    printLine(printer, QStringLiteral("CUPOM NAO FISCAL"));
    printer.cancelCenter();
    printer.horizontalLine();

    if (copy == ReceiptCopy::duplicate) {
        printer.center();
        printer.enableBold();
        printLine(printer, QString::fromUtf16(duplicateReceiptMark));
        printer.disableBold();
        printer.cancelCenter();
    }
    printLine(printer, QStringLiteral("Pedido: #") + order.orderNumber());
    // Converted to the machine's time zone: an order created at 15:30 UTC prints 12:30 on a kiosk
    // at UTC-3.
    printLine(printer, QStringLiteral("Data: ")
                           + order.createdAt().toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    printer.horizontalLine();

    for (const OrderItemModel& item : order.items())
        printItem(printer, item);
    printer.horizontalLine();

    printer.enableBold();
    // The order's stored total, not a sum of the item lines above.
    printLine(printer, QStringLiteral("TOTAL: R$ ") + receiptAmount(order.totalAmount()));
    printer.disableBold();
    printer.lineFeed();

    printLine(printer, QStringLiteral("Pagamento: ") + receiptPaymentMethod(order.paymentMethod()));
    printLabelled(printer, "Bandeira: ", tef.nomeBandeira);
    printLabelled(printer, "NSU: ", tef.nsuTransacao);
    printLabelled(printer, "Aut: ", tef.codigoAutorizacao);
    printer.horizontalLine();

    printer.center();
    printLine(printer, QStringLiteral("Obrigado pela preferencia!"));
    printLine(printer, QStringLiteral("Retire seu pedido no balcao."));
    printer.cancelCenter();
    printer.lineFeed();

    // The store's copy of the TEF receipt is never printed.
    if (tef.comprovanteDiferenciadoPortador)
        printCustomerCopy(printer, *tef.comprovanteDiferenciadoPortador);

    // Cut last, so the customer copy stays on the same strip as the receipt.
    printer.cutPaper();
}

// Must not throw: it runs inside catch handlers, where a second exception would replace the one
// about to be rethrown.
void closeQuietly(PrinterCommand& printer)
{
    try {
        printer.closePrinterPort();
    } catch (...) {
        // A failed close changes nothing for the customer: the receipt is out or already failed.
    }
}

}  // namespace

QString receiptAmount(double value)
{
    // NaN and the infinities have no decimals to format, so they are answered before
    // formatAmount().
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return formatAmount(value);
}

// The match is exact and case-sensitive: "pix" becomes "PIX", while "Pix" is printed as stored.
QString receiptPaymentMethod(const QString& paymentMethod)
{
    if (paymentMethod == QLatin1String("credit"))
        return QStringLiteral("Credito");
    if (paymentMethod == QLatin1String("debit"))
        return QStringLiteral("Debito");
    if (paymentMethod == QLatin1String("pix"))
        return QStringLiteral("PIX");
    return paymentMethod;
}

void printReceipt(PrinterCommand& printer, const std::string& port, const OrderModel& order,
                  const std::optional<QString>& storeName, const TefTransacaoData& tef, ReceiptCopy copy)
{
    try {
        // Inside the try, so a failed open is also followed by a close attempt before the error
        // goes on.
        printer.openPrinterPort(port);
        printBody(printer, order, storeName, tef, copy);
    } catch (...) {
        closeQuietly(printer);
        throw;
    }
    closeQuietly(printer);
}

void printTestPage(PrinterCommand& printer, const std::string& port, const QString& now)
{
    // Outside the try: when the open fails, the error leaves at once with no close attempt, unlike
    // in printReceipt().
    printer.openPrinterPort(port);
    try {
        printer.initialize();
        printer.center();
        printer.enableBold();
        printer.printText(u"=== PRINTER TEST ===");
        printer.lineFeed();
        printer.disableBold();
        // `now` is printed as given; the caller chooses its format.
        printLine(printer, QStringLiteral("Date: ") + now);
        printLine(printer, QStringLiteral("Port: ") + QString::fromStdString(port));
        printer.lineFeed();
        printer.printText(u"Test OK");
        printer.lineFeed();
        printer.cancelCenter();
        printer.lineFeed();
        printer.cutPaper();
    } catch (...) {
        closeQuietly(printer);
        throw;
    }
    closeQuietly(printer);
}

}  // namespace zelbo
