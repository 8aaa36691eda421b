#pragma once
// The QML side of the payment screen: watches the payment flow of one (amount, language code) and
// shows its state, or the state of a simulated payment when the kiosk runs with the
// "show-payment-simulation" flag.

#include "core/provider_scope.h"
#include "ui/payment/view_models/payment_state.h"

#include <QMetaObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace zelbo {

class PaymentViewModel;

namespace payment_texts {
// The error of a simulated payment (Portuguese without accents, like the flow's own texts).
inline const QString simulatedRefusal = QStringLiteral("Pagamento simulado recusado. Nenhuma cobranca foi feita.");
}  // namespace payment_texts

// The local flag that turns on the simulated payments.
inline constexpr const char* paymentSimulationFlag = "show-payment-simulation";
// True only when the flag holds exactly true; unset, false or another kind of value count as off.
bool paymentSimulationEnabled();

// Holds paymentViewModelProvider((amount, languageCode)) for as long as its page lives, so the flow
// is discarded when the page closes (a payment still running finishes on its own). Everything the
// payment page shows comes from here, already formatted.
//
// Simulation: when the flag is on at the page's creation, a tapped method starts a simulated
// payment instead of a TEF one. It shows the waiting view of the method until simulateSuccess()
// or simulateError(); it never reaches the TEF service, records, publishes or prints nothing and
// never touches the cart. Its success view carries no order number, and `simulated` is true so the
// page can say that nothing was recorded. Lives on the UI thread.
class PaymentWatcher : public EntryWatcher {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double amount READ amount WRITE setAmount NOTIFY keyChanged)
    Q_PROPERTY(QString languageCode READ languageCode WRITE setLanguageCode NOTIFY keyChanged)
    // "R$ " and the amount with two decimals.
    Q_PROPERTY(QString formattedAmount READ formattedAmount NOTIFY keyChanged)
    // The offered methods, in order, as maps {id, type, enabled}; type is "credit_card",
    // "debit_card" or "pix".
    Q_PROPERTY(QVariantList methods READ methods CONSTANT)
    // Read once, when the page is complete.
    Q_PROPERTY(bool simulationEnabled READ simulationEnabled NOTIFY simulationEnabledChanged)
    // "idle", "processing", "success" or "error".
    Q_PROPERTY(QString stateKind READ stateKind NOTIFY flowChanged)
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY flowChanged)
    // The method of the payment being waited for ("credit_card", "debit_card", "pix"); empty otherwise.
    Q_PROPERTY(QString selectedMethod READ selectedMethod NOTIFY flowChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY flowChanged)
    Q_PROPERTY(bool hasOrderNumber READ hasOrderNumber NOTIFY flowChanged)
    // "#" and the order number after an approval that recorded an order; empty otherwise.
    Q_PROPERTY(QString orderNumberText READ orderNumberText NOTIFY flowChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY flowChanged)
    // The state shown is a simulated payment's.
    Q_PROPERTY(bool simulated READ simulated NOTIFY flowChanged)
    // False while a payment is being waited for: the customer cannot leave a payment the pinpad runs.
    Q_PROPERTY(bool backEnabled READ backEnabled NOTIFY flowChanged)

public:
    explicit PaymentWatcher(QObject* parent = nullptr);
    ~PaymentWatcher() override;

    double amount() const { return _amount; }
    void setAmount(double amount);
    const QString& languageCode() const { return _languageCode; }
    void setLanguageCode(const QString& languageCode);
    QString formattedAmount() const;
    QVariantList methods() const;
    bool simulationEnabled() const { return _simulationEnabled; }

    // What the page shows: the simulated payment's state while there is one, else the flow's.
    const PaymentState& shown() const { return _shown; }
    QString stateKind() const { return paymentStateKind(_shown); }
    bool isProcessing() const { return std::holds_alternative<PaymentProcessing>(_shown); }
    QString selectedMethod() const;
    QString statusMessage() const;
    bool hasOrderNumber() const;
    QString orderNumberText() const;
    QString errorMessage() const;
    bool simulated() const { return _shownSimulated; }
    bool backEnabled() const { return !isProcessing(); }

    // The flow watched (null before the page is complete or without a container).
    PaymentViewModel* flow() const { return _flow.get(); }

    // A method card was tapped: starts the payment (or the simulated one) with that method.
    Q_INVOKABLE void selectMethod(const QString& methodId);
    // The error view's try-again button: back to the method choice with the same amount.
    Q_INVOKABLE void tryAgain();
    // The simulation buttons: end the simulated payment being waited for as approved / refused.
    // Ignored, with a log line, when no simulated payment is waiting (a real one is never touched).
    Q_INVOKABLE void simulateSuccess();
    Q_INVOKABLE void simulateError();

    void componentComplete() override;

signals:
    void keyChanged();
    void simulationEnabledChanged();
    // The state shown changed.
    void flowChanged();

protected:
    Subscription subscribe(ProviderContainer& container) override;

private:
    void _attach(std::shared_ptr<PaymentViewModel> flow);
    void _refresh();
    // Ends the waiting simulated payment with `outcome`; false when none is waiting.
    bool _endSimulation(PaymentState outcome, const char* button);

    double _amount = 0.0;
    QString _languageCode;
    bool _simulationEnabled = false;
    std::shared_ptr<PaymentViewModel> _flow;
    QMetaObject::Connection _flowConnection;
    std::optional<PaymentState> _simulation;
    PaymentState _shown = PaymentIdle{};
    bool _shownSimulated = false;
};

}  // namespace zelbo
