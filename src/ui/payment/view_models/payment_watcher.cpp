#include "ui/payment/view_models/payment_watcher.h"

#include "core/log.h"
#include "core/money.h"
#include "domain/models/payment_method.h"
#include "ui/payment/view_models/payment_rules.h"
#include "ui/payment/view_models/payment_view_model.h"
#include "ui/payment/view_models/payment_view_model_provider.h"
#include "utils/local_config.h"

#include <QVariantMap>

namespace zelbo {

bool paymentSimulationEnabled()
{
    return getConfigValueTyped<bool>(QString::fromLatin1(paymentSimulationFlag)) == true;
}

PaymentWatcher::PaymentWatcher(QObject* parent) : EntryWatcher(parent) {}

PaymentWatcher::~PaymentWatcher()
{
    QObject::disconnect(_flowConnection);
}

void PaymentWatcher::setAmount(double amount)
{
    if (amount == _amount)
        return;
    _amount = amount;
    Q_EMIT keyChanged();
    resubscribe();
}

void PaymentWatcher::setLanguageCode(const QString& languageCode)
{
    if (languageCode == _languageCode)
        return;
    _languageCode = languageCode;
    Q_EMIT keyChanged();
    resubscribe();
}

QString PaymentWatcher::formattedAmount() const
{
    return formatMoney(_amount);
}

QVariantList PaymentWatcher::methods() const
{
    QVariantList out;
    for (const PaymentMethod& method : PaymentMethod::offered()) {
        out.append(QVariantMap{
            {QStringLiteral("id"), method.id()},
            {QStringLiteral("type"), paymentMethodTypeText(method.type())},
            {QStringLiteral("enabled"), method.enabled()},
        });
    }
    return out;
}

QString PaymentWatcher::selectedMethod() const
{
    if (const auto* processing = std::get_if<PaymentProcessing>(&_shown))
        return paymentMethodTypeText(processing->selectedMethod);
    return {};
}

QString PaymentWatcher::statusMessage() const
{
    if (const auto* processing = std::get_if<PaymentProcessing>(&_shown))
        return processing->statusMessage;
    return {};
}

bool PaymentWatcher::hasOrderNumber() const
{
    const auto* success = std::get_if<PaymentSuccess>(&_shown);
    return success && success->orderNumber.has_value();
}

QString PaymentWatcher::orderNumberText() const
{
    const auto* success = std::get_if<PaymentSuccess>(&_shown);
    if (!success || !success->orderNumber)
        return {};
    return QStringLiteral("#") + *success->orderNumber;
}

QString PaymentWatcher::errorMessage() const
{
    if (const auto* error = std::get_if<PaymentError>(&_shown))
        return error->errorMessage;
    return {};
}

void PaymentWatcher::selectMethod(const QString& methodId)
{
    if (_simulationEnabled) {
        if (!std::holds_alternative<PaymentIdle>(_shown)) {
            log::line(QStringLiteral("⚠️  Payment method ignored: the simulated payment is not at the method choice"));
            return;
        }
        for (const PaymentMethod& method : PaymentMethod::offered()) {
            if (method.id() == methodId) {
                log::line(QStringLiteral("Simulated payment started: ") + methodId
                    + QStringLiteral(" (no TEF request, no order)"));
                _simulation = PaymentProcessing{method.type(), _amount, waitingStatusFor(method.type())};
                _refresh();
                return;
            }
        }
        log::line(QStringLiteral("❌ Unknown payment method: ") + methodId);
        return;
    }
    if (!_flow) {
        log::line(QStringLiteral("⚠️  Payment method ignored: no payment flow on this page"));
        return;
    }
    _flow->selectPaymentMethodById(methodId);
}

void PaymentWatcher::tryAgain()
{
    if (_simulation) {
        if (!std::holds_alternative<PaymentError>(*_simulation)) {
            log::line(QStringLiteral("⚠️  Try again ignored: the simulated payment did not fail"));
            return;
        }
        _simulation.reset();
        _refresh();
        return;
    }
    if (_flow)
        _flow->reset();
}

void PaymentWatcher::simulateSuccess()
{
    _endSimulation(PaymentSuccess{_amount, std::nullopt}, "success");
}

void PaymentWatcher::simulateError()
{
    _endSimulation(PaymentError{payment_texts::simulatedRefusal}, "error");
}

bool PaymentWatcher::_endSimulation(PaymentState outcome, const char* button)
{
    if (!_simulation || !std::holds_alternative<PaymentProcessing>(*_simulation)) {
        log::line(QStringLiteral("⚠️  Simulated ") + QLatin1String(button)
            + QStringLiteral(" ignored: no simulated payment is waiting"));
        return false;
    }
    log::line(QStringLiteral("Simulated payment ended: ") + QLatin1String(button));
    _simulation = std::move(outcome);
    _refresh();
    return true;
}

void PaymentWatcher::componentComplete()
{
    // Read once: a page keeps the mode it opened with, so a payment never changes kind halfway.
    const bool enabled = paymentSimulationEnabled();
    if (enabled != _simulationEnabled) {
        _simulationEnabled = enabled;
        Q_EMIT simulationEnabledChanged();
    }
    EntryWatcher::componentComplete();
}

Subscription PaymentWatcher::subscribe(ProviderContainer& container)
{
    _attach(nullptr);
    _simulation.reset();
    if (_languageCode.isEmpty()) {
        _refresh();
        return {};
    }
    const auto provider = paymentViewModelProvider({_amount, _languageCode});
    auto subscription = container.listen(provider, [this, provider]() {
        // Read the entry back on the next turn of the loop, never from inside its own computation.
        QMetaObject::invokeMethod(
            this,
            [this, provider]() {
                if (this->container() && this->container()->exists(provider))
                    _attach(this->container()->read(provider));
            },
            Qt::QueuedConnection);
    });
    std::shared_ptr<PaymentViewModel> flow = container.read(provider);
    if (flow && !flow->isIdle()) {
        // The page of the same key that just closed may not have released its flow yet (pages go
        // at the end of their transition): a new page always starts at the method choice. A
        // payment still running there finishes on its own.
        log::line(QStringLiteral("Payment page opened while the previous flow is ") + flow->stateKind()
            + QStringLiteral(": starting a new one"));
        container.invalidate(provider);
        flow = container.read(provider);
    }
    _attach(std::move(flow));
    return subscription;
}

void PaymentWatcher::_attach(std::shared_ptr<PaymentViewModel> flow)
{
    if (flow != _flow) {
        QObject::disconnect(_flowConnection);
        _flow = std::move(flow);
        if (_flow)
            _flowConnection = connect(_flow.get(), &PaymentViewModel::stateChanged, this, &PaymentWatcher::_refresh);
    }
    _refresh();
}

void PaymentWatcher::_refresh()
{
    PaymentState next = _simulation ? *_simulation : (_flow ? _flow->state() : PaymentState{PaymentIdle{}});
    const bool wasSimulated = _shownSimulated;
    _shownSimulated = _simulation.has_value();
    if (next == _shown && wasSimulated == _shownSimulated)
        return;
    _shown = std::move(next);
    Q_EMIT flowChanged();
}

}  // namespace zelbo
