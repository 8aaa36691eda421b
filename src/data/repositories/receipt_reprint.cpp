/*
 * Reads the last stored order back from the database and sends it to the printer as a duplicate,
 * turning each ending into a ReprintOutcome whose text() is the operator's message. Control runs
 * one way: printer check, database read, order check, print; the first step that cannot go on ends
 * the coroutine with its own kind. The read and the print have separate handlers, while unreadable
 * TEF data is absorbed in storedTef and does not stop the print.
 */
#include "data/repositories/receipt_reprint.h"

#include "core/log.h"
#include "data/repositories/order_rows.h"

#include <nlohmann/json.hpp>

namespace zelbo {
namespace {

std::string text(const QString& value) { return value.toStdString(); }

// The stored TEF data of an order; an empty one (no card lines, no customer copy) when it cannot be read.
TefTransacaoData storedTef(const OrderModel& order)
{
    if (order.tefData().isEmpty())
        return {};
    try {
        return TefTransacaoData::fromJson(nlohmann::json::parse(order.tefData().toStdString()));
    } catch (const std::exception& error) {
        log::line("⚠️  TEF data of order " + log::clip(order.orderNumber()) + " unreadable (" + log::describe(error)
                  + "): its copy is printed without it");
        return {};
    }
}

}  // namespace

QString ReprintOutcome::text() const
{
    switch (kind) {
    case Kind::printed:
        return QStringLiteral("Printed again: order #") + orderNumber;
    case Kind::noOrder:
        return QStringLiteral("No order yet");
    case Kind::notConfigured:
        return QStringLiteral("Printer not configured");
    // Leaves the switch so that the function returns on every path; without a default label the
    // compiler can still warn about a Kind that has no case.
    case Kind::failed:
        break;
    }
    return QStringLiteral("Reprint failed: ") + reason;
}

QCoro::Task<ReprintOutcome> reprintLastReceipt(std::shared_ptr<db::AppDatabase> database,
                                               std::shared_ptr<ReceiptPrinterService> printer,
                                               std::optional<QString> storeName)
{
    if (!printer) {
        log::line("⚠️  Receipt not printed again: no printer configured");
        co_return ReprintOutcome{ReprintOutcome::Kind::notConfigured, {}, {}};
    }
    std::optional<OrderModel> order;
    try {
        // The task is named before it is awaited, which keeps temporaries out of the co_await
        // expression, as in product_repository.cpp.
        auto reading = database->getLastOrder();
        const std::optional<db::StoredOrder> stored = co_await reading;
        if (stored)
            order = orderFromRows(stored->order, stored->items);
    } catch (...) {
        const std::string reason = log::describe(std::current_exception());
        log::line("Receipt reprint failed: " + reason);
        co_return ReprintOutcome{ReprintOutcome::Kind::failed, {}, QString::fromStdString(reason)};
    }
    if (!order) {
        log::line("⚠️  Receipt not printed again: no order yet");
        co_return ReprintOutcome{ReprintOutcome::Kind::noOrder, {}, {}};
    }
    try {
        // `order` lives in the coroutine's frame, so it outlasts the awaited print and the log
        // line below can still read its number.
        auto printing = printer->printOrderReceipt(*order, std::move(storeName), storedTef(*order), ReceiptCopy::duplicate);
        co_await printing;
    } catch (...) {
        const std::string reason = log::describe(std::current_exception());
        log::line("Receipt reprint failed: " + reason);
        co_return ReprintOutcome{ReprintOutcome::Kind::failed, {}, QString::fromStdString(reason)};
    }
    log::line("✅ Receipt of order " + text(order->orderNumber()) + " printed again (SEGUNDA VIA)");
    co_return ReprintOutcome{ReprintOutcome::Kind::printed, order->orderNumber(), {}};
}

}  // namespace zelbo
