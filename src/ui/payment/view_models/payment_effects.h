#pragma once
// What an approved payment sets off outside the payment screen: recording the order and printing
// its receipt. The flow reaches both through these functions, filled from the container. They also
// say whether payments are simulated (a developer switch), so the flow alone decides what a tap does.

#include "core/provider_container.h"
#include "data/services/crash_reporting/crash_reporter.h"
#include "data/repositories/order_repository_providers.h"
#include "data/repositories/payment_journal_providers.h"
#include "data/services/receipt_printer/receipt_printer_providers.h"
#include "data/services/tef/tef_models.h"
#include "domain/models/cart_item.h"
#include "domain/models/order_models.h"
#include "domain/models/payment_method.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace zelbo {

// Prints one receipt: the order, the store name (absent when unknown) and the transaction.
using PrintOrderReceipt =
    std::function<QCoro::Task<void>(OrderModel order, std::optional<QString> storeName, TefTransacaoData tef)>;

// The two services the payment flow hands an approved payment to.
struct PaymentEffects {
    // Stores and publishes the order for the cart's lines and yields it (the order repository's
    // createOrderFromCart); a failure is the flow's to log.
    std::function<QCoro::Task<OrderModel>(QList<CartItem> lines, PaymentMethodType method, QString storeId,
        QString zelboId, TefTransacaoData tef)>
        createOrderFromCart;
    // The receipt printer of the moment, or an empty function when none is configured.
    std::function<QCoro::Task<PrintOrderReceipt>()> receiptPrinter;
    // Sends an error event with extra data to the crash-report server (an approved payment whose
    // order could not be recorded); empty: nothing is sent.
    std::function<void(const QString& message, const QVariantMap& extra)> reportError;
    // Where a payment under way is written down before the TEF service is asked, so that a kiosk
    // that dies before its order is recorded reports it at the next start; none: not written.
    std::shared_ptr<PaymentJournal> journal;
    // Payments are simulated: a tapped method waits for simulateSuccess() or simulateError() instead
    // of asking the TEF service, and nothing is journalled, recorded, printed or taken from the cart.
    bool simulated = false;
};

// The local flag that turns on the simulated payments.
inline constexpr const char* paymentSimulationFlag = "show-payment-simulation";
// True only when the flag holds exactly true; unset, false or another kind of value count as off.
bool paymentSimulationEnabled();

// The effects the payment flows use. Its functions look their services up in the container when
// they are called, so this entry watches nothing and a running payment is never rebuilt by it.
inline const Provider<PaymentEffects> paymentEffectsProvider{"paymentEffectsProvider", [](Ref& ref) {
    ProviderContainer* container = &ref.container();
    PaymentEffects effects;
    effects.createOrderFromCart = [container](QList<CartItem> lines, PaymentMethodType method, QString storeId,
                                              QString zelboId, TefTransacaoData tef) -> QCoro::Task<OrderModel> {
        Subscription hold = container->listen(orderRepositoryProvider);  // kept alive during the call
        auto repository = container->read(orderRepositoryProvider);
        auto task = repository->createOrderFromCart(lines, method, storeId, zelboId, tef);
        co_return co_await task;
    };
    effects.receiptPrinter = [container]() -> QCoro::Task<PrintOrderReceipt> {
        auto lookup = container->future(receiptPrinterProvider);
        std::shared_ptr<ReceiptPrinterService> printer = co_await lookup;
        if (!printer)
            co_return PrintOrderReceipt{};
        co_return [printer](OrderModel order, std::optional<QString> storeName,
                            TefTransacaoData tef) -> QCoro::Task<void> {
            auto job = printer->printOrderReceipt(order, storeName, tef);
            co_await job;
        };
    };
    effects.reportError = [](const QString& message, const QVariantMap& extra) {
        CrashReporter::instance().captureMessage(message, QStringLiteral("error"), extra);
    };
    effects.journal = ref.read(paymentJournalProvider);
    return effects;
}};

}  // namespace zelbo
