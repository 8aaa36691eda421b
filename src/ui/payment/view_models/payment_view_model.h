#pragma once
// One payment of the cart's total: method choice, the TEF payment, the order and its receipt.

#include "data/services/tef/tef_models.h"
#include "domain/models/order_models.h"
#include "domain/models/payment_method.h"
#include "ui/payment/view_models/payment_effects.h"
#include "ui/payment/view_models/payment_state.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zelbo {

class CartViewModel;
class ProviderContainer;

// Runs the payment flow of one amount and publishes its PaymentState; signals fire only when the
// state really changed. Lives on the event loop's thread and is always owned by a shared_ptr (see
// create()): a running payment keeps its view model alive, so a payment that the TEF service
// approves after its screen was closed still gets its order recorded and its receipt printed.
class PaymentViewModel : public QObject, public std::enable_shared_from_this<PaymentViewModel> {
    Q_OBJECT

public:
    // A flow at PaymentIdle for `amount` (reais). The container supplies the TEF client and the
    // kiosk configuration and must outlive every payment started here; `cart` is the cart of
    // `languageCode`, read when the order is recorded and emptied once it is.
    static std::shared_ptr<PaymentViewModel> create(double amount, QString languageCode,
        ProviderContainer& container, std::shared_ptr<CartViewModel> cart, PaymentEffects effects);
    ~PaymentViewModel() override;

    const PaymentState& state() const { return _state; }

    double amount() const { return _amount; }
    const QString& languageCode() const { return _languageCode; }

    // Credit card, debit card and PIX, all enabled, in that order.
    QList<PaymentMethod> getAvailablePaymentMethods() const;

    // "idle", "processing", "success" or "error".
    QString stateKind() const { return paymentStateKind(_state); }
    bool isIdle() const { return std::holds_alternative<PaymentIdle>(_state); }
    bool isProcessing() const { return std::holds_alternative<PaymentProcessing>(_state); }
    bool isSuccess() const { return std::holds_alternative<PaymentSuccess>(_state); }
    bool isError() const { return std::holds_alternative<PaymentError>(_state); }

    // Whether this flow's payments are simulated (see PaymentEffects::simulated).
    bool simulated() const { return _effects.simulated; }

    // Starts paying with the method's type and returns at once; the outcome arrives as state changes.
    // Ignored (with a log line) while a payment runs or after it succeeded. A simulated payment
    // starts only from the method choice and waits for simulateSuccess() or simulateError().
    void selectPaymentMethod(const PaymentMethod& method);
    // The same for the method card with that id; false when no offered method has it.
    bool selectPaymentMethodById(const QString& methodId);
    // Back to PaymentIdle from PaymentError (the try-again button). Ignored, with a log line, while a
    // payment runs or after it was approved.
    void reset();
    // End the simulated payment being waited for as approved (no order number) or refused. Ignored,
    // with a log line, when no simulated payment is waiting: a real payment is never touched.
    bool simulateSuccess();
    bool simulateError();

signals:
    // The published state changed.
    void stateChanged();

private:
    PaymentViewModel(double amount, QString languageCode, ProviderContainer& container,
        std::shared_ptr<CartViewModel> cart, PaymentEffects effects);

    // The whole payment; `self` keeps this object alive until the payment has ended.
    QCoro::Task<void> _pay(std::shared_ptr<PaymentViewModel> self, PaymentMethodType method, std::uint64_t run);
    // Records the order of an approved payment and empties the cart; nothing on any failure (logged).
    QCoro::Task<std::optional<OrderModel>> _createOrder(PaymentMethodType method, TefTransacaoData tef);
    // Logs and reports an approved payment whose order could not be recorded.
    void _reportUnrecordedPayment(PaymentMethodType method, const TefTransacaoData& tef,
        const std::exception_ptr& failure) const;
    // Logs a payment that ended without approval: method, amount, the kind of failure and the
    // service's message (never card data).
    void _logFailedPayment(PaymentMethodType method, const QString& kind, const QString& message) const;
    // A reply to "/pagamento" that answered 2xx but could not be read may hide an approved charge
    // with no order: the shop must hear of it (log and crash-report event).
    void _reportUnreadablePayment(PaymentMethodType method, const QString& failure) const;
    // The payment ended one way or the other: nothing is left to report at the next start.
    void _closeJournal() const;
    // Prints the receipt of a recorded order; runs on its own, touches no view model, logs failures.
    static QCoro::Task<void> _printReceipt(ProviderContainer* container,
        std::function<QCoro::Task<PrintOrderReceipt>()> receiptPrinter, OrderModel order, TefTransacaoData tef);
    // Starts the simulated payment of `method`; nothing leaves the flow.
    void _simulate(const PaymentMethod& method);
    // Ends the waiting simulated payment with `outcome`; false when none is waiting.
    bool _endSimulation(PaymentState outcome, const char* button);
    // Publishes `next` if payment `run` is still the one the screen follows.
    void _publish(PaymentState next, std::uint64_t run);
    void _publish(PaymentState next);

    double _amount;
    QString _languageCode;
    ProviderContainer* _container;
    std::shared_ptr<CartViewModel> _cart;
    PaymentEffects _effects;
    PaymentState _state = PaymentIdle{};
    std::uint64_t _run = 0;
};

}  // namespace zelbo
