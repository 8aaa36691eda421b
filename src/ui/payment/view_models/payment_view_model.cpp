/*
 * Carries a payment from the customer's tap to its outcome in a detached coroutine, showing
 * progress through one state value that views follow by stateChanged(). A tap raises the run
 * number and starts _pay, which gets the TEF client, opens the journal, asks for the payment, has
 * _createOrder record the sale and starts the receipt. States published under an old run number
 * are dropped. If recording an approved payment fails, it still ends in PaymentSuccess, without an
 * order number. Simulated payments take a separate path that changes the state and writes log
 * lines.
 */
#include "ui/payment/view_models/payment_view_model.h"

#include "core/log.h"
#include "core/money.h"
#include "core/provider_container.h"
#include "core/shared_qobject.h"
#include "data/database/database_providers.h"
#include "data/services/branding/branding_source.h"
#include "data/services/crash_reporting/crash_reporter.h"
#include "data/services/tef/tef_providers.h"
#include "ui/cart/view_models/cart_view_model.h"
#include "ui/payment/view_models/payment_rules.h"
#include "utils/local_config.h"

#include <QVariantMap>

namespace zelbo {

bool paymentSimulationEnabled()
{
    return getConfigValueTyped<bool>(QString::fromLatin1(paymentSimulationFlag)) == true;
}

namespace {

// The trace status of a payment that ended in PaymentError.
QString traceStatusFor(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& httpError) {
        // Only the status code counts here, before the kind is looked at, while
        // paymentErrorMessage also asks for badStatus before it shows the busy text.
        if (httpError.statusCode() == 409)
            return QStringLiteral("resource_exhausted");
        switch (httpError.kind()) {
        case HttpErrorKind::replyTimeout:
            return QStringLiteral("deadline_exceeded");
        case HttpErrorKind::connectionError:
        case HttpErrorKind::connectionTimeout:
            return QStringLiteral("unavailable");
        case HttpErrorKind::cancelled:
            return QStringLiteral("cancelled");
        // Takes in badStatus with codes other than 409, so an HTTP 500 is traced as unknown.
        // Exceptions that are not an HttpError become internal_error below.
        default:
            return QStringLiteral("unknown");
        }
    } catch (...) {
        return QStringLiteral("internal_error");
    }
}

// The kind of failure a payment's log line names.
QString failureKindOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& httpError) {
        QString kind = httpErrorKindName(httpError.kind());
        // The code follows the kind after a space, as in " 500"; without a status code the kind
        // stands alone.
        if (httpError.statusCode())
            kind += QLatin1Char(' ') + QString::number(*httpError.statusCode());
        return kind;
    } catch (const TefFormatError&) {
        return QStringLiteral("unreadable reply");
    } catch (...) {
        return QStringLiteral("error");
    }
}

// True only for a TefFormatError. _pay then sends a report besides the usual log line, because the
// card may have been charged although the reply could not be read.
bool isUnreadableReply(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TefFormatError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// Hands the object out in a shared_ptr, which selectPaymentMethod relies on when it calls
// shared_from_this(). The deleter replaces a plain delete when the last owner lets go, and that
// owner may be a _pay coroutine that is just ending.
std::shared_ptr<PaymentViewModel> PaymentViewModel::create(double amount, QString languageCode,
    ProviderContainer& container, std::shared_ptr<CartViewModel> cart, PaymentEffects effects)
{
    return std::shared_ptr<PaymentViewModel>(
        new PaymentViewModel(amount, std::move(languageCode), container, std::move(cart), std::move(effects)),
        DeleteLater{});
}

// The container is kept as a bare pointer, so it must outlive this object and any payment or
// receipt still running. The cart and the functions in effects may be empty; they are tested where
// they are used.
PaymentViewModel::PaymentViewModel(double amount, QString languageCode, ProviderContainer& container,
    std::shared_ptr<CartViewModel> cart, PaymentEffects effects)
    : _amount(amount)
    , _languageCode(std::move(languageCode))
    , _container(&container)
    , _cart(std::move(cart))
    , _effects(std::move(effects))
{
}

PaymentViewModel::~PaymentViewModel() = default;

QList<PaymentMethod> PaymentViewModel::getAvailablePaymentMethods() const
{
    return PaymentMethod::offered();
}

void PaymentViewModel::selectPaymentMethod(const PaymentMethod& method)
{
    // Decided before anything else, so a simulated tap neither raises _run nor reaches _pay.
    if (simulated()) {
        _simulate(method);
        return;
    }
    // A second tap before the screen redrew, or a tap after approval, must not start a second charge.
    if (isProcessing() || isSuccess()) {
        log::line(QStringLiteral("⚠️  Payment method ignored: a payment is already ") +
            (isProcessing() ? QStringLiteral("running") : QStringLiteral("approved")));
        return;
    }
    // With _run at 2 this payment becomes run 3; once reset() or another payment moves _run to 4,
    // states sent under 3 are dropped.
    const std::uint64_t run = ++_run;
    // QCoro starts a task's body at once, so PaymentProcessing is published before this call
    // returns and a second tap already finds isProcessing() true. Dropping the task object does
    // not stop the coroutine.
    auto task = _pay(shared_from_this(), method.type(), run);
    Q_UNUSED(task);  // runs on its own; _pay catches every failure
}

// Looks the id up among the offered methods and passes the match to selectPaymentMethod. True
// means only that the id is known: the tap itself may still be ignored, for example while a
// payment is running.
bool PaymentViewModel::selectPaymentMethodById(const QString& methodId)
{
    for (const PaymentMethod& method : getAvailablePaymentMethods()) {
        if (method.id() == methodId) {
            selectPaymentMethod(method);
            return true;
        }
    }
    log::line(QStringLiteral("❌ Unknown payment method: ") + methodId);
    return false;
}

void PaymentViewModel::reset()
{
    if (simulated()) {
        if (isIdle())
            return;
        // Idle has returned silently above, so what is refused and logged here is a simulated
        // payment that is waiting or has succeeded.
        if (!isError()) {
            log::line(QStringLiteral("⚠️  Try again ignored: the simulated payment did not fail"));
            return;
        }
        _publish(PaymentIdle{});
        return;
    }
    // Only a failed payment goes back to the choice: a running or approved one must stay on screen,
    // or a second charge could start over it.
    if (isProcessing() || isSuccess()) {
        log::line(QStringLiteral("⚠️  Reset ignored: a payment is ") +
            (isProcessing() ? QStringLiteral("running") : QStringLiteral("approved")));
        return;
    }
    // Cuts off whatever the failed run might still publish. When the state is idle already, the
    // publish below finds an equal state and sends no signal.
    ++_run;
    _publish(PaymentIdle{});
}

// Goes straight to the waiting text and stays there until simulateSuccess() or simulateError()
// ends it; no coroutine is started.
void PaymentViewModel::_simulate(const PaymentMethod& method)
{
    // Stricter than a real payment, which may start again directly from an error: here reset() has
    // to bring the state back to idle first.
    if (!isIdle()) {
        log::line(QStringLiteral("⚠️  Payment method ignored: the simulated payment is not at the method choice"));
        return;
    }
    log::line(QStringLiteral("Simulated payment started: ") + method.id() + QStringLiteral(" (no TEF request, no order)"));
    _publish(PaymentProcessing{method.type(), _amount, waitingStatusFor(method.type())});
}

bool PaymentViewModel::simulateSuccess()
{
    // Nothing is recorded in a simulation, so the order number is absent.
    return _endSimulation(PaymentSuccess{_amount, std::nullopt}, "success");
}

bool PaymentViewModel::simulateError()
{
    return _endSimulation(PaymentError{payment_texts::simulatedRefusal}, "error");
}

// Common end of both simulated outcomes. Unless simulation is on and a payment is waiting, it
// returns false and leaves the state alone, so a second press, or a press during a real payment,
// changes nothing.
bool PaymentViewModel::_endSimulation(PaymentState outcome, const char* button)
{
    if (!simulated() || !isProcessing()) {
        log::line(QStringLiteral("⚠️  Simulated ") + QLatin1String(button)
            + QStringLiteral(" ignored: no simulated payment is waiting"));
        return false;
    }
    log::line(QStringLiteral("Simulated payment ended: ") + QLatin1String(button));
    _publish(std::move(outcome));
    return true;
}

// Arguments are taken by value because the coroutine outlives the call that starts it. self is
// never read: it keeps the object alive across the waits, even when the view has let go of it.
QCoro::Task<void> PaymentViewModel::_pay(std::shared_ptr<PaymentViewModel> self, PaymentMethodType method,
    std::uint64_t run)
{
    Q_UNUSED(self);
    const Transaction trace = CrashReporter::instance().startTransaction(
        QStringLiteral("payment"), QStringLiteral("payment.flow"));
    const QString tipo = tefTipoFor(method);
    trace.setData(QStringLiteral("tipo"), tipo);
    _publish(PaymentProcessing{method, _amount, payment_texts::starting}, run);

    // Declared outside the try so that the handler can finish it. It is still a default Span when
    // the failure comes before the request.
    Span tefSpan;
    try {
        auto clientTask = _container->future(tefClientProvider);
        const std::shared_ptr<TefClient> client = co_await clientTask;
        // Nothing has been asked of the TEF service and no journal entry is open yet, so this exit
        // needs no _closeJournal().
        if (!client) {
            _logFailedPayment(method, QStringLiteral("not configured"), payment_texts::tefNotConfigured);
            _publish(PaymentError{payment_texts::tefNotConfigured}, run);
            trace.finish(QStringLiteral("failed_precondition"));
            co_return;
        }
        _publish(PaymentProcessing{method, _amount, waitingStatusFor(method)}, run);

        TefPagamentoRequest request;
        request.tipo = tipo;
        // Throws for an amount that cannot be sent. Standing before the journal and the request,
        // it keeps such an amount from reaching either; 19.99 becomes 1999.
        request.valor = paymentAmountInCentavos(_amount);
        // On disk before the pinpad is asked: if the kiosk dies from here until the order is
        // recorded, its next start reports the sale.
        if (_effects.journal)
            _effects.journal->open(PaymentAttempt::of(_amount, method, _cart ? _cart->state().items() : QList<CartItem>{}));
        trace.setData(QStringLiteral("valor"), QVariant::fromValue<qint64>(request.valor));
        tefSpan = trace.startChild(QStringLiteral("http.client"), QStringLiteral("POST /pagamento"));
        auto paymentTask = client->pagamento(request);
        const TefPagamentoResponse reply = co_await paymentTask;
        // Here ok says only that a reply came and was read; whether the payment was approved is
        // decided below.
        tefSpan.finish(QStringLiteral("ok"));

        // An order is made only after three checks in this order: sucesso, transaction data
        // present, isAprovada(). The data is optional, so it must be tested before it is read.
        if (!reply.sucesso) {
            _logFailedPayment(method, QStringLiteral("refused"), reply.mensagem);
            // Refused, so there is no sale for the next start to report.
            _closeJournal();
            _publish(PaymentError{reply.mensagem}, run);
            trace.finish(QStringLiteral("aborted"));
            co_return;
        }
        if (!reply.tef) {
            // A success without the transaction's data: whether the card was charged is unknown.
            _logFailedPayment(method, QStringLiteral("reply without transaction data"), reply.mensagem);
            _reportUnreadablePayment(method, QStringLiteral("reply without transaction data"));
            _closeJournal();
            _publish(PaymentError{payment_texts::invalidReply}, run);
            trace.finish(QStringLiteral("internal_error"));
            co_return;
        }
        const TefTransacaoData tef = *reply.tef;
        if (!tef.isAprovada()) {
            _logFailedPayment(method,
                QStringLiteral("not approved (result ")
                    + (tef.resultadoTransacao.isEmpty() ? QStringLiteral("none") : tef.resultadoTransacao)
                    + QLatin1Char(')'),
                tef.mensagemResultado);
            _closeJournal();
            // The text comes from the transaction's own result, not from reply.mensagem, because
            // the request as such succeeded.
            _publish(PaymentError{tef.mensagemResultado}, run);
            trace.finish(QStringLiteral("aborted"));
            co_return;
        }

        // A missing confirmation only leaves a warning in the log; the payment counts as approved
        // and the order is still made.
        if (!reply.confirmada) {
            log::line(
                QStringLiteral("WARNING: Transaction approved but server did not confirm (confirmada=false). sequencial=")
                + (reply.sequencial ? QString::number(*reply.sequencial) : QStringLiteral("null")));
        }
        // Comes before the order is attempted, since recording waits on other services and the
        // kiosk could stop during that wait.
        if (_effects.journal)
            _effects.journal->approved(tef);
        _publish(PaymentProcessing{method, _amount, payment_texts::creatingOrder}, run);

        // Recording includes the order's publication to the back office.
        const Span orderSpan = trace.startChild(QStringLiteral("order.record"), QStringLiteral("createOrderFromCart"));
        // _createOrder keeps its failures to itself and yields nullopt, so trouble with the order
        // does not land in the handler below and show an approved payment as failed.
        auto orderTask = _createOrder(method, tef);
        const std::optional<OrderModel> order = co_await orderTask;
        // Recorded, or its failure reported already (see _createOrder).
        _closeJournal();
        orderSpan.finish(order ? QStringLiteral("ok") : QStringLiteral("internal_error"));

        _publish(PaymentSuccess{_amount, order ? std::optional<QString>(order->orderNumber()) : std::nullopt}, run);
        trace.finish(QStringLiteral("ok"));
        if (order) {
            auto receipt = _printReceipt(_container, _effects.receiptPrinter, *order, tef);
            Q_UNUSED(receipt);  // not awaited: the success view must not wait for the printer
        }
    } catch (...) {
        // Kept in a variable because the trace, the log, the report and the customer's text are
        // all derived from the same failure.
        const std::exception_ptr error = std::current_exception();
        const QString status = traceStatusFor(error);
        const QString description = QString::fromStdString(log::describe(error));
        _logFailedPayment(method, failureKindOf(error), description);
        if (isUnreadableReply(error))
            _reportUnreadablePayment(method, description);
        _closeJournal();
        tefSpan.finish(status);
        _publish(PaymentError{paymentErrorMessage(error)}, run);
        trace.finish(status);
    }
}

// Records the sale and yields the order, or nullopt when there is none. Exceptions are handled
// inside, because the caller has an approved payment in hand and must go on to the success view.
QCoro::Task<std::optional<OrderModel>> PaymentViewModel::_createOrder(PaymentMethodType method, TefTransacaoData tef)
{
    try {
        // Copied before the first wait, so a change to the cart in the meantime does not alter the
        // lines being recorded.
        const QList<CartItem> lines = _cart ? _cart->state().items() : QList<CartItem>{};
        if (lines.isEmpty())
            co_return std::nullopt;
        auto configTask = _container->future(zelboConfigProvider);
        const std::optional<db::ZelboConfigData> config = co_await configTask;
        if (!config)
            co_return std::nullopt;
        // Thrown so that the handler below logs and reports a missing recorder just like a failed
        // recording.
        if (!_effects.createOrderFromCart)
            throw ZelboException("Order recording is not available");
        auto createTask = _effects.createOrderFromCart(lines, method, config->storeId, config->zelboId, tef);
        OrderModel order = co_await createTask;
        // Done only once the order exists, so a failed recording leaves the lines in the cart.
        // _cart cannot be null here: without a cart the list is empty and the coroutine has
        // already returned.
        _cart->clearCart();
        co_return order;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        log::line("Error creating order: " + log::describe(failure));
        _reportUnrecordedPayment(method, tef, failure);
    }
    co_return std::nullopt;
}

void PaymentViewModel::_reportUnrecordedPayment(PaymentMethodType method, const TefTransacaoData& tef,
    const std::exception_ptr& failure) const
{
    // The customer has paid: the shop must be able to find the sale from the TEF transaction. Only
    // identifiers and the amount leave the kiosk, never card data (masked card number, receipts).
    const QString none = QStringLiteral("none");
    log::line(QStringLiteral("❌ Approved payment not recorded: amount ") + formatMoney(_amount) + QStringLiteral(", ")
        + paymentMethodTypeText(method) + QStringLiteral(", nsu ") + tef.nsuTransacao.value_or(none)
        + QStringLiteral(", authorization ") + tef.codigoAutorizacao.value_or(none) + QStringLiteral(", sequencial ")
        + tef.sequencial.value_or(none));
    // The log line above is written either way; only the remote report depends on this function.
    if (!_effects.reportError)
        return;
    // The amount goes out in both units, for example 19.99 and 1999. _pay has already converted
    // the same _amount, so the conversion does not throw at this point.
    QVariantMap extra{
        {QStringLiteral("amount"), _amount},
        {QStringLiteral("valor_centavos"), QVariant::fromValue<qint64>(paymentAmountInCentavos(_amount))},
        {QStringLiteral("payment_method"), paymentMethodTypeText(method)},
        {QStringLiteral("failure"), QString::fromStdString(log::describe(failure))},
    };
    // Absent fields are left out of the report, whereas the log line shows them as none.
    const auto add = [&extra](const char* key, const std::optional<QString>& value) {
        if (value)
            extra.insert(QString::fromLatin1(key), *value);
    };
    add("nsu_transacao", tef.nsuTransacao);
    add("codigo_autorizacao", tef.codigoAutorizacao);
    add("sequencial", tef.sequencial);
    add("data_hora_transacao", tef.dataHoraTransacao);
    add("nome_bandeira", tef.nomeBandeira);
    _effects.reportError(QStringLiteral("Approved payment not recorded"), extra);
}

// Does nothing without a journal. The handler in _pay also calls it when no entry was opened, as
// when the client lookup throws.
void PaymentViewModel::_closeJournal() const
{
    if (_effects.journal)
        _effects.journal->close();
}

// Writes method, amount, kind and message in that order. The kind is a short cause such as
// "refused" or "not configured", or what failureKindOf makes of an exception.
void PaymentViewModel::_logFailedPayment(PaymentMethodType method, const QString& kind, const QString& message) const
{
    log::line("❌ Payment failed: " + paymentMethodTypeText(method).toStdString() + ", "
              + formatMoney(_amount).toStdString() + ", " + kind.toStdString() + ": " + log::clip(message));
}

// For replies that leave the outcome unknown: a TefFormatError, or a success without transaction
// data. Unlike _reportUnrecordedPayment it has no transaction identifiers to send, only the
// amount, the method and the failure.
void PaymentViewModel::_reportUnreadablePayment(PaymentMethodType method, const QString& failure) const
{
    log::line("❌ Unreadable TEF payment reply: the card may have been charged without an order (amount "
              + formatMoney(_amount).toStdString() + ", " + paymentMethodTypeText(method).toStdString()
              + "); check the TEF terminal");
    if (!_effects.reportError)
        return;
    _effects.reportError(QStringLiteral("Unreadable TEF payment reply"),
        QVariantMap{
            {QStringLiteral("amount"), _amount},
            {QStringLiteral("valor_centavos"), QVariant::fromValue<qint64>(paymentAmountInCentavos(_amount))},
            {QStringLiteral("payment_method"), paymentMethodTypeText(method)},
            {QStringLiteral("failure"), QString::fromStdString(log::clip(failure))},
        });
}

// Uses its arguments and no member of the object, so printing can go on after the view model is
// gone. The container is passed as a pointer and must still exist by then.
QCoro::Task<void> PaymentViewModel::_printReceipt(ProviderContainer* container,
    std::function<QCoro::Task<PrintOrderReceipt>()> receiptPrinter, OrderModel order, TefTransacaoData tef)
{
    try {
        if (!receiptPrinter)
            co_return;
        auto printerTask = receiptPrinter();
        const PrintOrderReceipt print = co_await printerTask;
        // Empty when no printer is configured, which is no failure. Calling an empty std::function
        // would throw and be logged as one.
        if (!print)
            co_return;
        auto configTask = container->future(zelboConfigProvider);
        const std::optional<db::ZelboConfigData> config = co_await configTask;
        // Without a configuration the name is absent and the receipt is printed all the same.
        const std::optional<QString> storeName =
            config ? storeNameFromConfiguration(config->storeConfiguration) : std::nullopt;
        auto printTask = print(order, storeName, tef);
        co_await printTask;
    } catch (...) {
        // The failure ends here: nobody awaits this task, and the customer already sees the
        // payment as approved.
        log::line("Receipt printing failed: " + log::describe(std::current_exception()));
    }
}

void PaymentViewModel::_publish(PaymentState next, std::uint64_t run)
{
    // A payment the screen no longer follows (reset) still runs to its end, but shows nothing.
    if (run == _run)
        _publish(std::move(next));
}

void PaymentViewModel::_publish(PaymentState next)
{
    // Repeating the current state sends no signal, so views are not woken for nothing.
    if (next == _state)
        return;
    // Stored before the signal goes out, so a slot that reads the state back finds the new one.
    _state = std::move(next);
    emit stateChanged();
}

}  // namespace zelbo
