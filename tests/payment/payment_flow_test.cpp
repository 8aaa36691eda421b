// The payment flow against the TEF simulator: every reply the service can give ends in the state
// and text the customer must see, and only an approved payment records an order.
#include "domain/fixtures.h"
#include "payment/payment_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QJsonObject>
#include <QTest>

namespace zelbo {
namespace {

using test::line;
using test::productPriced;

// These texts are compared letter for letter with the published states, so a change of wording in
// the Portuguese messages has to be repeated here.
constexpr const char* starting = "Iniciando pagamento...";
constexpr const char* cardWaiting = "Aproxime o cartao ou insira no leitor...";
constexpr const char* pixWaiting = "Siga as instrucoes no pinpad...";
constexpr const char* creatingOrder = "Criando pedido...";

// Picks the method from the offered list instead of building one, so a type that is no longer
// offered fails the test through the exception.
PaymentMethod methodOf(PaymentMethodType type)
{
    for (const PaymentMethod& method : PaymentMethod::offered())
        if (method.type() == type)
            return method;
    throw std::logic_error("no such method");
}

class PaymentFlow : public test::PaymentFixture {
protected:
    // A cart of 3 x 12.90 = 38.70, the total the payment is opened with.
    std::shared_ptr<CartViewModel> fillCart()
    {
        // cart() and flow() both default to the language "pt", so the payment works on the cart
        // that is filled here.
        auto lines = cart();
        lines->addItem(line("line-1", productPriced(12.9), 3, QStringLiteral("sem cebola")));
        return lines;
    }
};

// One way of paying, with the "tipo" its request must carry and the text shown while the customer
// is at the reader.
struct ApprovedCase {
    const char* name;
    PaymentMethodType method;
    const char* tipo;
    const char* waitingStatus;
};

// Without this, GoogleTest would show the parameter as raw bytes in its output.
void PrintTo(const ApprovedCase& c, std::ostream* out)
{
    *out << c.name;
}

class ApprovedPayment : public PaymentFlow, public testing::WithParamInterface<ApprovedCase> {};

TEST_P(ApprovedPayment, RecordsTheOrderEmptiesTheCartAndPrints)
{
    const ApprovedCase& c = GetParam();
    auto lines = fillCart();
    // The lines are copied before paying because an approved payment empties the cart, and the
    // recorded order is compared with them later.
    const QList<CartItem> cartLines = lines->state().items();
    const test::Flow payment = flow(38.7);

    payment->selectPaymentMethod(methodOf(c.method));
    waitForEnd(payment);

    // Comparing the whole list also catches a state that is missing, repeated or out of order,
    // which a look at the final state would not.
    const std::vector<PaymentState> expected = {
        PaymentProcessing{c.method, 38.7, starting},
        PaymentProcessing{c.method, 38.7, c.waitingStatus},
        PaymentProcessing{c.method, 38.7, creatingOrder},
        PaymentSuccess{38.7, QStringLiteral("kiosk-1-7hQx_2Kp-a")},
    };
    EXPECT_EQ(*payment.states, expected);
    // The body is compared as text, so member order and number format count too. The amount
    // travels as whole centavos: 38.70 becomes 3870.
    EXPECT_EQ(paymentBodies(),
        std::vector<QString>{QStringLiteral(R"({"tipo":"%1","valor":3870,"formaPagamento":"A vista"})").arg(c.tipo)});

    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].lines, cartLines);
    EXPECT_EQ(recorded[0].method, c.method);
    EXPECT_EQ(recorded[0].storeId, "store-1");
    EXPECT_EQ(recorded[0].zelboId, "kiosk-1");
    EXPECT_TRUE(recorded[0].tef.isAprovada());
    EXPECT_TRUE(recorded[0].tef.nsuTransacao.has_value());
    EXPECT_TRUE(lines->isEmpty());

    // waitForEnd() returns as soon as success is shown, when the receipt may still be printing, so
    // its end is awaited separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return printsFinished == 1; }, 5000));
    ASSERT_EQ(printsStarted.size(), 1u);
    EXPECT_EQ(printsStarted[0].orderNumber, "kiosk-1-7hQx_2Kp-a");
    EXPECT_EQ(printsStarted[0].storeName, QStringLiteral("Lanchonete Central"));
    EXPECT_EQ(printsStarted[0].tef, recorded[0].tef);
    // A normal sale logs nothing. The message after << is built only when the check fails, so
    // front() is not called on an empty list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits. Both cards share one waiting text, while Pix has its own.
INSTANTIATE_TEST_SUITE_P(Methods, ApprovedPayment,
    testing::Values(ApprovedCase{"Credit", PaymentMethodType::creditCard, "credito", cardWaiting},
        ApprovedCase{"Debit", PaymentMethodType::debitCard, "debito", cardWaiting},
        ApprovedCase{"Pix", PaymentMethodType::pix, "pix", pixWaiting}),
    [](const testing::TestParamInfo<ApprovedCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(PaymentFlow, AMethodCardStartsThePaymentOfItsId)
{
    fillCart();
    const test::Flow payment = flow(38.7);
    const QList<PaymentMethod> methods = payment->getAvailablePaymentMethods();
    ASSERT_EQ(methods.size(), 3);
    EXPECT_EQ(methods[2].id(), "pix");

    EXPECT_TRUE(payment->selectPaymentMethodById(QStringLiteral("pix")));
    // No event loop has run since the call, so the first state must have been published before
    // selectPaymentMethodById() returned.
    EXPECT_EQ(payment.states->front(), PaymentState(PaymentProcessing{PaymentMethodType::pix, 38.7, starting}))
        << "the first state is shown before anything is awaited";
    waitForEnd(payment);
    EXPECT_EQ(payment->state(), PaymentState(PaymentSuccess{38.7, QStringLiteral("kiosk-1-7hQx_2Kp-a")}));

    // An id outside the offered list is answered with false and a log line, even though this
    // payment is already approved.
    EXPECT_FALSE(payment->selectPaymentMethodById(QStringLiteral("cash")));
    EXPECT_TRUE(log.contains("❌ Unknown payment method: cash"));
}

TEST_F(PaymentFlow, UnconfirmedApprovalIsLoggedAndStillRecorded)
{
    // The service approves but reports confirmada=false. The customer has paid, so the sale must
    // still succeed and record its order; the single warning is the only trace of the difference.
    simulator.setScenario({{"scenario", "approved-unconfirmed"}});
    fillCart();
    const test::Flow payment = flow(38.7);
    payment->selectPaymentMethod(methodOf(PaymentMethodType::creditCard));
    waitForEnd(payment);

    EXPECT_EQ(payment->state(), PaymentState(PaymentSuccess{38.7, QStringLiteral("kiosk-1-7hQx_2Kp-a")}));
    EXPECT_EQ(recorded.size(), 1u);
    EXPECT_EQ(log.lines(), std::vector<std::string>{
        "WARNING: Transaction approved but server did not confirm (confirmada=false). sequencial=1"});
}

TEST_F(PaymentFlow, NoTefClientFailsWithoutAnyRequest)
{
    // Has to be cleared before the payment starts, because the client provider reads it when it
    // runs.
    tefConfigured = false;
    fillCart();
    const test::Flow payment = flow(38.7);
    payment->selectPaymentMethod(methodOf(PaymentMethodType::pix));
    waitForEnd(payment);

    // There is no waiting text here: without a client the flow goes from the starting text
    // straight to the error, so nobody is asked to present a card.
    const std::vector<PaymentState> expected = {
        PaymentProcessing{PaymentMethodType::pix, 38.7, starting},
        PaymentError{QStringLiteral("TEF nao configurado. Verifique a configuracao do zelbo.")},
    };
    EXPECT_EQ(*payment.states, expected);
    // Looks at requests to every path, not only "/pagamento".
    EXPECT_TRUE(simulator.requests().isEmpty());
    EXPECT_TRUE(recorded.empty());
}

// How the test reaches the service.
enum class Target { simulator, closedPort, silentListener };

// One way a payment can fail, with the text for the customer and the trace for the shop. The
// members with defaults come last so that most rows can leave them out.
struct FailureCase {
    const char* name;
    QJsonObject scenario;
    const char* errorMessage;
    // The log line that leaves a trace of the failure, after "❌ Payment failed: debit_card, R$ 38.70, "
    // ('*' stands for any text).
    const char* logged;
    // A 2xx reply that cannot be read: the card may have been charged, so the shop is told.
    bool mayHaveCharged = false;
    // The scenario is used only with the simulator; the other two targets point the client at a
    // different address.
    Target target = Target::simulator;
    // Lowered in the rows where the reply comes late or not at all, so they do not wait for the
    // full default.
    std::chrono::milliseconds replyLimit = TefClient::defaultReplyTimeout;
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class FailedPayment : public PaymentFlow, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailedPayment, ShowsTheTextAndRecordsNothing)
{
    const FailureCase& c = GetParam();
    // Declared outside the switch because the listener has to stay open until the payment has
    // ended. Inside the case it would be gone before the client tried to connect.
    std::optional<test::SilentListener> silent;
    // Address and limits are set before the flow exists, since the client takes them over when it
    // is built.
    switch (c.target) {
    case Target::simulator:
        simulator.setScenario(c.scenario);
        break;
    case Target::closedPort:
        tefUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(test::closedPort()));
        break;
    case Target::silentListener:
        silent.emplace();
        ASSERT_TRUE(silent->isReady());
        tefUrl = silent->url();
        // This row ends by running into the connection limit, so a short one keeps the test quick.
        // The value appears again in the row's expected log text.
        connectLimit = std::chrono::milliseconds(300);
        break;
    }
    replyLimit = c.replyLimit;
    auto lines = fillCart();
    // A copy of the whole cart state, to show later that a failed payment leaves the customer's
    // cart exactly as it was.
    const CartState before = lines->state();
    const test::Flow payment = flow(38.7);

    payment->selectPaymentMethod(methodOf(PaymentMethodType::debitCard));
    waitForEnd(payment);

    // Every row expects the waiting text, even those that never connect, because it is published
    // before the outcome of the request is known.
    const std::vector<PaymentState> expected = {
        PaymentProcessing{PaymentMethodType::debitCard, 38.7, starting},
        PaymentProcessing{PaymentMethodType::debitCard, 38.7, cardWaiting},
        PaymentError{QString::fromUtf8(c.errorMessage)},
    };
    EXPECT_EQ(*payment.states, expected);
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(lines->state(), before);
    EXPECT_TRUE(printsStarted.empty());

    const std::string logged = std::string("❌ Payment failed: debit_card, R$ 38.70, ") + c.logged;
    // Only the first '*' is a wildcard. For "not approved (result *): SALDO INSUFICIENTE" the head
    // ends at "(result " and the tail is "): SALDO INSUFICIENTE", so any result code between them
    // matches.
    const std::size_t star = logged.find('*');
    const std::vector<std::string> logLines = log.lines();
    // Exactly one line may match: a failure logged twice is as wrong here as one not logged.
    EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                            [&](const std::string& line) {
                                if (star == std::string::npos)
                                    return line == logged;
                                const std::string head = logged.substr(0, star);
                                const std::string tail = logged.substr(star + 1);
                                // The length check comes first so that head and tail cannot
                                // overlap in a short line and the subtraction below cannot wrap
                                // around. A row ending in '*' has an empty tail, which matches any
                                // ending.
                                return line.rfind(head, 0) == 0 && line.size() >= head.size() + tail.size()
                                       && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
                            }),
              1)
        << log.text();
    // Checked in both directions: a plain refusal or a timeout must not send the shop to the
    // terminal for a possible charge.
    EXPECT_EQ(log.containsPrefix("❌ Unreadable TEF payment reply: the card may have been charged without an order "
                                 "(amount R$ 38.70, debit_card); check the TEF terminal"),
              c.mayHaveCharged);
    // Fatal on a wrong count, because front() below needs an element.
    ASSERT_EQ(reported.size(), c.mayHaveCharged ? 1u : 0u);
    if (c.mayHaveCharged) {
        EXPECT_EQ(reported.front().first, QStringLiteral("Unreadable TEF payment reply"));
        // The event carries the amount in centavos, 3870 for R$ 38.70, like the request itself.
        EXPECT_EQ(reported.front().second.value(QStringLiteral("valor_centavos")).toLongLong(), 3870);
        EXPECT_EQ(reported.front().second.value(QStringLiteral("payment_method")).toString(), QStringLiteral("debit_card"));
    }
}

// Has to agree with the "300 ms" written in the expected log texts of SlowReply and NeverAnswers.
const std::chrono::milliseconds shortLimit{300};

// Refusals show the service's own message. Status 409 gives the busy text whether it comes from
// the busy scenario or as a plain HTTP error, while 500 falls through to the general communication
// text. The rows marked true are replies that arrived but could not be used: broken JSON, another
// content type, a member of the wrong type, or no transaction data. The last two rows tell a
// refused connection from one that is never made: the customer sees the same text, but the log
// differs.
INSTANTIATE_TEST_SUITE_P(Replies, FailedPayment,
    testing::Values(
        FailureCase{"RefusedWithMessage", {{"scenario", "refused"}, {"message", "SALDO INSUFICIENTE"}},
            "SALDO INSUFICIENTE", "not approved (result *): SALDO INSUFICIENTE"},
        FailureCase{"SucessoFalse", {{"scenario", "failed"}, {"message", "Operacao cancelada pelo cliente"}},
            "Operacao cancelada pelo cliente", "refused: Operacao cancelada pelo cliente"},
        FailureCase{"Busy", {{"scenario", "busy"}}, "TEF ocupado. Aguarde a operacao anterior finalizar.",
            "bad status 409: HTTP 409 Conflict"},
        FailureCase{"BusyComesBeforeOtherStatuses", {{"scenario", "http-error"}, {"code", 409}},
            "TEF ocupado. Aguarde a operacao anterior finalizar.", "bad status 409: HTTP 409 Conflict"},
        FailureCase{"ServerError", {{"scenario", "http-error"}, {"code", 500}},
            "Erro de comunicacao: HTTP 500 Internal Server Error",
            "bad status 500: HTTP 500 Internal Server Error"},
        FailureCase{"SlowReply", {{"scenario", "approved"}, {"delay", 5}},
            "Tempo esgotado aguardando o pagamento. Tente novamente.",
            "reply timeout: No reply from the TEF service within 300 ms", false, Target::simulator, shortLimit},
        FailureCase{"NeverAnswers", {{"scenario", "hang"}},
            "Tempo esgotado aguardando o pagamento. Tente novamente.",
            "reply timeout: No reply from the TEF service within 300 ms", false, Target::simulator, shortLimit},
        FailureCase{"MalformedJson", {{"scenario", "malformed"}},
            "Erro inesperado: Exception: Invalid TEF reply: body is not valid JSON",
            "unreadable reply: Exception: Invalid TEF reply: body is not valid JSON", true},
        FailureCase{"NotJson", {{"scenario", "not-json"}},
            "Erro inesperado: Exception: Invalid TEF reply: content type is not JSON (text/html)",
            "unreadable reply: Exception: Invalid TEF reply: content type is not JSON (text/html)", true},
        FailureCase{"WrongMemberType", {{"scenario", "wrong-types"}},
            "Erro inesperado: Exception: Invalid TEF reply: \"respostaLib.tef.valorTotal\" must be a string",
            "unreadable reply: Exception: Invalid TEF reply: \"respostaLib.tef.valorTotal\" must be a string", true},
        FailureCase{"NoRespostaLib", {{"scenario", "no-resposta-lib"}}, "Resposta TEF invalida. Tente novamente.",
            "reply without transaction data: *", true},
        FailureCase{"NoTransactionData", {{"scenario", "no-tef"}}, "Resposta TEF invalida. Tente novamente.",
            "reply without transaction data: *", true},
        FailureCase{"ClosedPort", {}, "Servico TEF indisponivel. Verifique a conexao.",
            "connection error: Connection refused", false, Target::closedPort},
        FailureCase{"NoConnection", {}, "Servico TEF indisponivel. Verifique a conexao.",
            "connection timeout: No connection to the TEF service within 300 ms", false, Target::silentListener}),
    [](const testing::TestParamInfo<FailureCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(PaymentFlow, SecondPaymentWhileOneRunsIsBusy)
{
    // The delay keeps the first payment open at the service while the second one is tried.
    simulator.setScenario({{"scenario", "approved"}, {"delay", 1}});
    fillCart();
    const test::Flow first = flow(38.7);
    // A different amount is a different provider entry, so this is a second view model with its
    // own state, and the guard against repeated taps in the first does not apply to it.
    const test::Flow second = flow(10.0);

    first->selectPaymentMethod(methodOf(PaymentMethodType::creditCard));
    // Waits until the first request has reached the simulator; otherwise the second might get
    // there first and the roles would be swapped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return paymentBodies().size() == 1; }, 5000));
    second->selectPaymentMethod(methodOf(PaymentMethodType::pix));
    waitForEnd(second);
    waitForEnd(first);

    EXPECT_EQ(second->state(), PaymentState(PaymentError{"TEF ocupado. Aguarde a operacao anterior finalizar."}));
    EXPECT_EQ(first->state(), PaymentState(PaymentSuccess{38.7, QStringLiteral("kiosk-1-7hQx_2Kp-a")}));
    // The second request was really sent, with 10.00 as 1000 centavos, so the busy answer came
    // from the service and not from a check in the kiosk.
    EXPECT_EQ(paymentBodies().back(), R"({"tipo":"pix","valor":1000,"formaPagamento":"A vista"})");
    EXPECT_EQ(recorded.size(), 1u);
}

TEST_F(PaymentFlow, TryAgainAfterARefusalPaysWithTheSameAmount)
{
    // "once" limits the refusal to a single payment, so the retry below is approved without
    // changing the scenario.
    simulator.setScenario({{"scenario", "refused"}, {"message", "SENHA INVALIDA"}, {"once", true}});
    auto lines = fillCart();
    const test::Flow payment = flow(38.7);
    payment->selectPaymentMethod(methodOf(PaymentMethodType::creditCard));
    waitForEnd(payment);
    ASSERT_EQ(payment->state(), PaymentState(PaymentError{"SENHA INVALIDA"}));
    // One line of quantity 3, still there after the refusal, so the customer can pay again without
    // refilling the cart.
    EXPECT_EQ(lines->state().items().size(), 1);

    // Forgets the states of the refused attempt, so the count below covers only the two resets.
    payment.states->clear();
    payment->reset();
    EXPECT_EQ(payment->state(), PaymentState(PaymentIdle{}));
    // The first reset went from error to idle and published one state; this one finds the flow
    // idle already and must publish none.
    payment->reset();
    EXPECT_EQ(payment.states->size(), 1u) << "a reset that changes nothing is not announced";
    EXPECT_EQ(payment->amount(), 38.7);

    payment->selectPaymentMethod(methodOf(PaymentMethodType::creditCard));
    waitForEnd(payment);
    EXPECT_EQ(payment->state(), PaymentState(PaymentSuccess{38.7, QStringLiteral("kiosk-1-7hQx_2Kp-a")}));
    // One request for the refusal and one for the retry.
    EXPECT_EQ(paymentBodies().size(), 2u);
    EXPECT_TRUE(lines->isEmpty());
}

// The try-again button belongs to the error view; a reset that reached a running or approved payment
// would show the method cards again over it and let a second charge start.
TEST_F(PaymentFlow, ResetLeavesARunningOrApprovedPaymentOnScreen)
{
    simulator.setScenario({{"scenario", "approved"}, {"delay", 1}});
    fillCart();
    const test::Flow payment = flow(38.7);
    payment->selectPaymentMethod(methodOf(PaymentMethodType::creditCard));
    // From here on the charge is under way at the service, the moment when a reset would do the
    // most harm.
    ASSERT_TRUE(QTest::qWaitFor([&] { return paymentBodies().size() == 1; }, 5000));

    payment->reset();
    EXPECT_TRUE(payment->isProcessing());
    // Had the reset worked, this call would start a second charge; the single request counted at
    // the end shows that it did not.
    payment->selectPaymentMethod(methodOf(PaymentMethodType::pix));
    waitForEnd(payment);
    EXPECT_EQ(payment->state(), PaymentState(PaymentSuccess{38.7, QStringLiteral("kiosk-1-7hQx_2Kp-a")}));

    // Approved is the other state that a reset must leave alone, and it gets a log text of its
    // own.
    payment->reset();
    EXPECT_TRUE(payment->isSuccess());
    EXPECT_EQ(paymentBodies().size(), 1u);
    EXPECT_EQ(recorded.size(), 1u);
    EXPECT_TRUE(log.contains("⚠️  Reset ignored: a payment is running"));
    EXPECT_TRUE(log.contains("⚠️  Reset ignored: a payment is approved"));
}

TEST_F(PaymentFlow, OnlyOnePaymentStartsFromRepeatedTaps)
{
    fillCart();
    const test::Flow payment = flow(38.7);
    payment->selectPaymentMethod(methodOf(PaymentMethodType::creditCard));
    // Comes before any event loop has run, so the first call must have marked the payment as
    // running before it returned.
    payment->selectPaymentMethod(methodOf(PaymentMethodType::pix));
    waitForEnd(payment);
    // The third tap meets an approved payment instead of a running one, which is refused with a
    // different log line.
    payment->selectPaymentMethod(methodOf(PaymentMethodType::pix));

    // Three taps, one charge and one order.
    EXPECT_EQ(paymentBodies().size(), 1u);
    EXPECT_TRUE(payment->isSuccess());
    EXPECT_EQ(recorded.size(), 1u);
    EXPECT_TRUE(log.contains("⚠️  Payment method ignored: a payment is already running"));
    EXPECT_TRUE(log.contains("⚠️  Payment method ignored: a payment is already approved"));
}

}  // namespace
}  // namespace zelbo
