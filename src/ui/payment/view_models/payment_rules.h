#pragma once
// The fixed rules of one payment: the texts shown to the customer (Portuguese without accents, in
// every language), the TEF request's "tipo" and "valor", and the customer text of each failure.

#include "domain/models/payment_method.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <optional>

namespace zelbo::payment_texts {

inline const QString starting = QStringLiteral("Iniciando pagamento...");
inline const QString pixWaiting = QStringLiteral("Siga as instrucoes no pinpad...");
inline const QString cardWaiting = QStringLiteral("Aproxime o cartao ou insira no leitor...");
inline const QString creatingOrder = QStringLiteral("Criando pedido...");
inline const QString tefNotConfigured = QStringLiteral("TEF nao configurado. Verifique a configuracao do zelbo.");
inline const QString replyTimeout = QStringLiteral("Tempo esgotado aguardando o pagamento. Tente novamente.");
inline const QString unreachable = QStringLiteral("Servico TEF indisponivel. Verifique a conexao.");
inline const QString busy = QStringLiteral("TEF ocupado. Aguarde a operacao anterior finalizar.");
inline const QString invalidReply = QStringLiteral("Resposta TEF invalida. Tente novamente.");
inline const QString communicationPrefix = QStringLiteral("Erro de comunicacao: ");
inline const QString unexpectedPrefix = QStringLiteral("Erro inesperado: ");
// The error of a simulated payment.
inline const QString simulatedRefusal = QStringLiteral("Pagamento simulado recusado. Nenhuma cobranca foi feita.");

}  // namespace zelbo::payment_texts

namespace zelbo {

// "credito", "debito" or "pix".
QString tefTipoFor(PaymentMethodType method);

// The status shown while the TEF service works: the PIX text for PIX, the card text otherwise.
QString waitingStatusFor(PaymentMethodType method);

// The amount in whole centavos: reais times 100 in double precision, rounded to the nearest integer
// with halves away from zero, without correcting the product (1.005 gives 100, 19.99 gives 1999).
// Throws ZelboException for an amount that is not a finite number of centavos a request can carry.
std::int64_t paymentAmountInCentavos(double reais);

// The customer text for a failure of the payment: the busy text for HTTP 409 (tested first), then
// the time-out, unreachable and communication texts of the TEF client's failures, and
// "Erro inesperado: " with the failure's text for everything else.
QString paymentErrorMessage(const std::exception_ptr& error);

}  // namespace zelbo
