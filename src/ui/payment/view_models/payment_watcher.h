#pragma once
// The QML side of the payment screen: watches the payment flow of its page and shows its state.

#include "core/provider_scope.h"
#include "ui/payment/view_models/payment_state.h"

#include <cstdint>

#include <QMetaObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace zelbo {

class PaymentViewModel;

// `PaymentWatcher { amount: page.amount; languageCode: page.languageCode }` holds the flow of its
// page (paymentViewModelProvider, keyed by the amount, the language code and the page's own number)
// for as long as the page lives, so the flow is discarded when the page closes (a payment still
// running finishes on its own) and a new page always starts at the method choice. Everything the
// payment page shows comes from here, already formatted.
//
// Simulation: a flow made while the "show-payment-simulation" flag is on simulates its payments
// (see PaymentEffects::simulated): the page shows the simulation buttons, and the success view says
// that nothing was recorded. Lives on the UI thread.
class PaymentWatcher : public EntryWatcher {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double amount READ amount WRITE setAmount NOTIFY amountChanged)
    Q_PROPERTY(QString languageCode READ languageCode WRITE setLanguageCode NOTIFY languageCodeChanged)
    // "R$ " and the amount with two decimals.
    Q_PROPERTY(QString formattedAmount READ formattedAmount NOTIFY amountChanged)
    // The offered methods, in order, as maps {id, type, enabled}; type is "credit_card",
    // "debit_card" or "pix". A fixed list.
    Q_PROPERTY(QVariantList methods READ methods CONSTANT)
    // The flow simulates its payments: the simulation buttons show.
    Q_PROPERTY(bool simulationEnabled READ simulationEnabled NOTIFY contentChanged)
    // Which view the page shows.
    Q_PROPERTY(View view READ view NOTIFY contentChanged)
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY contentChanged)
    // The method of the payment being waited for ("credit_card", "debit_card", "pix"); empty otherwise.
    Q_PROPERTY(QString selectedMethod READ selectedMethod NOTIFY contentChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY contentChanged)
    Q_PROPERTY(bool hasOrderNumber READ hasOrderNumber NOTIFY contentChanged)
    // "#" and the order number after an approval that recorded an order; empty otherwise.
    Q_PROPERTY(QString orderNumberText READ orderNumberText NOTIFY contentChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY contentChanged)
    // The state shown is a simulated payment's.
    Q_PROPERTY(bool simulated READ simulated NOTIFY contentChanged)
    // False while a payment is being waited for: the customer cannot leave a payment the pinpad runs.
    Q_PROPERTY(bool backEnabled READ backEnabled NOTIFY contentChanged)

public:
    // The method choice, a payment being waited for, the approval, the failure.
    enum class View { Idle, Processing, Success, Error };
    Q_ENUM(View)

    explicit PaymentWatcher(QObject* parent = nullptr);
    ~PaymentWatcher() override;

    double amount() const { return _amount; }
    void setAmount(double amount);
    const QString& languageCode() const { return _languageCode; }
    void setLanguageCode(const QString& languageCode);
    QString formattedAmount() const;
    QVariantList methods() const;
    bool simulationEnabled() const;

    // The flow's state (idle before the page is complete).
    const PaymentState& shown() const { return _shown; }
    View view() const;
    bool isProcessing() const { return std::holds_alternative<PaymentProcessing>(_shown); }
    QString selectedMethod() const;
    QString statusMessage() const;
    bool hasOrderNumber() const;
    QString orderNumberText() const;
    QString errorMessage() const;
    bool simulated() const { return simulationEnabled() && !std::holds_alternative<PaymentIdle>(_shown); }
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

signals:
    void amountChanged();
    void languageCodeChanged();
    void contentChanged();

protected:
    Subscription subscribe(ProviderContainer& container) override;

private:
    void _attach(std::shared_ptr<PaymentViewModel> flow);
    void _refresh();

    // This page's own number in the flow's key.
    const std::uint64_t _page;
    double _amount = 0.0;
    QString _languageCode;
    std::shared_ptr<PaymentViewModel> _flow;
    QMetaObject::Connection _flowConnection;
    PaymentState _shown = PaymentIdle{};
    // What simulationEnabled() said when the page last heard of a change.
    bool _shownSimulationEnabled = false;
};

}  // namespace zelbo
