/*
 * Mirrors the state of one payment flow into the properties QML reads. Changing the amount or
 * language code resubscribes, and subscribe() passes the flow it gets to _attach(), which connects
 * its stateChanged to _refresh(). That copies the flow's state into _shown, and the view, message
 * and order number getters read this copy, not the flow. Button calls go straight to the flow, and
 * what they change comes back through stateChanged.
 */
#include "ui/payment/view_models/payment_watcher.h"

#include "core/log.h"
#include "core/money.h"
#include "domain/models/payment_method.h"
#include "ui/payment/view_models/payment_rules.h"
#include "ui/payment/view_models/payment_view_model.h"
#include "ui/payment/view_models/payment_view_model_provider.h"

#include <QVariantMap>

namespace zelbo {

namespace {
// Numbers the payment pages, so that each has a flow of its own.
std::uint64_t nextPaymentPage = 0;
}  // namespace

// The first page gets 1 and the next 2, so two pages with the same amount and language code still
// have different keys.
PaymentWatcher::PaymentWatcher(QObject* parent) : EntryWatcher(parent), _page(++nextPaymentPage) {}

PaymentWatcher::~PaymentWatcher()
{
    // A running payment can keep the flow alive past this object, so its signal is cut before
    // _shown and the other members are destroyed.
    QObject::disconnect(_flowConnection);
}

void PaymentWatcher::setAmount(double amount)
{
    if (amount == _amount)
        return;
    _amount = amount;
    emit amountChanged();
    // The amount is part of the flow's key, so a new amount needs another flow.
    resubscribe();
}

void PaymentWatcher::setLanguageCode(const QString& languageCode)
{
    if (languageCode == _languageCode)
        return;
    _languageCode = languageCode;
    emit languageCodeChanged();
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

bool PaymentWatcher::simulationEnabled() const
{
    return _flow && _flow->simulated();
}

PaymentWatcher::View PaymentWatcher::view() const
{
    if (std::holds_alternative<PaymentProcessing>(_shown))
        return View::Processing;
    if (std::holds_alternative<PaymentSuccess>(_shown))
        return View::Success;
    if (std::holds_alternative<PaymentError>(_shown))
        return View::Error;
    return View::Idle;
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
    // An approval without a number has already returned empty above; number 42 shows as "#42".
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
    if (!_flow) {
        log::line(QStringLiteral("⚠️  Payment method ignored: no payment flow on this page"));
        return;
    }
    _flow->selectPaymentMethodById(methodId);
}

void PaymentWatcher::tryAgain()
{
    if (_flow)
        _flow->reset();
}

void PaymentWatcher::simulateSuccess()
{
    if (_flow)
        _flow->simulateSuccess();
}

void PaymentWatcher::simulateError()
{
    if (_flow)
        _flow->simulateError();
}

Subscription PaymentWatcher::subscribe(ProviderContainer& container)
{
    // Lets go of the old flow first, so the page falls back to idle even when the language code is
    // empty and no new flow follows.
    _attach(nullptr);
    if (_languageCode.isEmpty())
        return {};
    return listenAndTake(container, paymentViewModelProvider({_amount, _languageCode, _page}),
        [this](std::shared_ptr<PaymentViewModel> flow) { _attach(std::move(flow)); });
}

void PaymentWatcher::_attach(std::shared_ptr<PaymentViewModel> flow)
{
    if (flow != _flow) {
        // The old flow may live on with a running payment; without this its changes would still
        // call _refresh().
        QObject::disconnect(_flowConnection);
        _flow = std::move(flow);
        if (_flow)
            _flowConnection = connect(_flow.get(), &PaymentViewModel::stateChanged, this, &PaymentWatcher::_refresh);
    }
    _refresh();
}

void PaymentWatcher::_refresh()
{
    PaymentState next = _flow ? _flow->state() : PaymentState{PaymentIdle{}};
    const bool simulation = simulationEnabled();
    // Both are compared because a new flow can alter the flag alone: going from no flow to an idle
    // simulated one leaves the state at PaymentIdle, yet the page must hear of it.
    if (next == _shown && simulation == _shownSimulationEnabled)
        return;
    _shown = std::move(next);
    _shownSimulationEnabled = simulation;
    emit contentChanged();
}

}  // namespace zelbo
