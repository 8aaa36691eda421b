/*
 * Converts a payment's inputs and failures into fixed values: the request's type word and whole
 * centavos on the way out, and the customer's text while waiting or after a failure. The functions
 * keep no state and depend only on their arguments. A method or amount that cannot be converted
 * throws instead of yielding a substitute.
 */
#include "ui/payment/view_models/payment_rules.h"

#include "core/errors.h"
#include "core/log.h"
#include "data/services/tef/tef_errors.h"


#include <cmath>
#include <string>

namespace zelbo {

QString tefTipoFor(PaymentMethodType method)
{
    switch (method) {
    case PaymentMethodType::creditCard:
        return QStringLiteral("credito");
    case PaymentMethodType::debitCard:
        return QStringLiteral("debito");
    case PaymentMethodType::pix:
        return QStringLiteral("pix");
    }
    // Reached only by a value that none of the cases above names.
    throw ProgrammingError("unknown payment method type");
}

QString waitingStatusFor(PaymentMethodType method)
{
    return method == PaymentMethodType::pix ? payment_texts::pixWaiting : payment_texts::cardWaiting;
}

std::int64_t paymentAmountInCentavos(double reais)
{
    const double centavos = reais * 100.0;
    // llround has no defined result outside the integer range; 2^53 keeps every centavo exact.
    constexpr double limit = 9007199254740992.0;
    // The product is tested, so a finite amount that overflows to infinity when multiplied is
    // refused too; a negative amount within the limit passes.
    if (!std::isfinite(centavos) || std::fabs(centavos) >= limit)
        throw ZelboException("Invalid payment amount: " + std::to_string(reais));
    return static_cast<std::int64_t>(std::llround(centavos));
}

QString paymentErrorMessage(const std::exception_ptr& error)
{
    // Rethrowing lets the handlers select on the stored type; the pointer must not be null.
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& httpError) {
        if (httpError.kind() == HttpErrorKind::badStatus && httpError.statusCode() == 409)
            return payment_texts::busy;
        switch (httpError.kind()) {
        case HttpErrorKind::replyTimeout:
            return payment_texts::replyTimeout;
        case HttpErrorKind::connectionError:
        case HttpErrorKind::connectionTimeout:
            return payment_texts::unreachable;
        case HttpErrorKind::badStatus:
        case HttpErrorKind::invalidUrl:
        case HttpErrorKind::cancelled:
        case HttpErrorKind::other:
            break;
        }
        // With an empty message the customer reads "Erro de comunicacao: null".
        const QString description = httpError.message();
        return payment_texts::communicationPrefix + (description.isEmpty() ? QStringLiteral("null") : description);
    } catch (...) {
        return payment_texts::unexpectedPrefix + QString::fromStdString(log::describe(std::current_exception()));
    }
}

}  // namespace zelbo
