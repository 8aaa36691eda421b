// The TEF client against the simulator: replies, failures, headers and the two time limits.
#include "data/services/tef/tef_client.h"
#include "tef/tef_test_support.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace zelbo {
namespace {

using namespace std::chrono_literals;
using test::awaitCall;
using test::httpErrorOf;
using test::formatErrorOf;

// The amount is in hundredths: 3870 comes back from the simulator as "38,70".
const TefPagamentoRequest creditPayment{QStringLiteral("credito"), 3870};

// GoogleTest builds a new fixture for each test, so every test has a simulator of its own: a
// scenario set in one does not reach the next, and the recorded requests start from none.
class TefClientTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to call a
    // simulator that is not there.
    void SetUp() override { ASSERT_TRUE(simulator.isRunning()); }

    // Both limits default to ten seconds, far above what a local reply needs, so only tests that
    // shorten one of them can run into it. The first bounds the connecting, the second the wait
    // for the reply.
    TefClient makeClient(std::chrono::milliseconds connectLimit = 10s, std::chrono::milliseconds replyLimit = 10s)
    {
        return TefClient(simulator.baseUrl(), QString::fromLatin1(test::TefSimulator::apiKey), connectLimit,
            replyLimit);
    }

    test::TefSimulator simulator;
};

TEST_F(TefClientTest, ApprovedPaymentCarriesCardDataAndVoucher)
{
    auto client = std::make_unique<TefClient>(simulator.baseUrl(), QString::fromLatin1(test::TefSimulator::apiKey));
    const auto outcome = awaitCall(client->pagamento(creditPayment));
    // The value is dereferenced below, so its absence has to end the test here, with the error
    // that the call ended with.
    ASSERT_TRUE(outcome.value.has_value()) << test::describeOutcomeError(outcome.error);
    const TefPagamentoResponse& reply = *outcome.value;
    EXPECT_TRUE(reply.sucesso);
    EXPECT_TRUE(reply.confirmada);
    EXPECT_TRUE(reply.sequencial.has_value());
    ASSERT_TRUE(reply.tef.has_value());
    EXPECT_TRUE(reply.tef->isAprovada());
    EXPECT_EQ(reply.tef->valorTotal, QStringLiteral("38,70"));
    // The masked card number keeps the first six and the last four digits, as in
    // "123456******7890"; a full number would fail the pattern.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{6}\\*{6}\\d{4}$")).match(*reply.tef->panMascarado).hasMatch());
    // The cardholder's receipt is a text of several lines, and their CR LF breaks must survive the
    // reading of the JSON.
    EXPECT_TRUE(reply.tef->comprovanteDiferenciadoPortador->contains(QStringLiteral("\r\n")));
}

TEST_F(TefClientTest, PixPaymentHasNoCardData)
{
    TefClient client = makeClient();
    const auto outcome = awaitCall(client.pagamento({QStringLiteral("pix"), 1999}));
    ASSERT_TRUE(outcome.value.has_value()) << test::describeOutcomeError(outcome.error);
    ASSERT_TRUE(outcome.value->tef.has_value());
    EXPECT_EQ(outcome.value->tef->nomeBandeira, QStringLiteral("PIX"));
    EXPECT_EQ(outcome.value->tef->valorTotal, QStringLiteral("19,99"));
    // The approved result is there, but the card number is an empty optional rather than an empty
    // string.
    EXPECT_FALSE(outcome.value->tef->panMascarado.has_value());
}

TEST_F(TefClientTest, EveryRequestSendsTheKeyAndJsonContentType)
{
    TefClient client = makeClient();
    // Each call is awaited before the next begins, so the simulator records them in this order,
    // which the table below relies on.
    const auto paid = awaitCall(client.pagamento(creditPayment));
    ASSERT_TRUE(paid.value.has_value()) << test::describeOutcomeError(paid.error);
    const auto initialised = awaitCall(client.init(TefInitRequest::forTerminal(QStringLiteral("kiosk-1"))));
    ASSERT_TRUE(initialised.value.has_value()) << test::describeOutcomeError(initialised.error);
    const auto status = awaitCall(client.status());
    ASSERT_TRUE(status.value.has_value()) << test::describeOutcomeError(status.error);
    const auto health = awaitCall(client.health());
    ASSERT_TRUE(health.value.has_value()) << test::describeOutcomeError(health.error);

    const QJsonArray requests = simulator.requests();
    // Fatal, since the loop below reads four entries; an extra request, such as a repeated one,
    // fails here too.
    ASSERT_EQ(requests.size(), 4);
    // Bodies are compared as text, so the order of the members and the spacing count as well. The
    // payment above sets only type and amount, so "A vista" is a default of the request. A GET is
    // expected to carry no body.
    const char* const expected[][3] = {
        {"POST", "/pagamento", R"({"tipo":"credito","valor":3870,"formaPagamento":"A vista"})"},
        {"POST", "/init", R"({"textoPinpad":"TEF Brivantor","versaoAC":"1.0.0","nomeEstabelecimento":"Brivantor",)"
                          R"("loja":"01","terminal":"kiosk-1"})"},
        {"GET", "/status", ""},
        {"GET", "/health", ""},
    };
    for (int i = 0; i < 4; ++i) {
        const QJsonObject request = requests[i].toObject();
        const QJsonObject headers = request[QStringLiteral("headers")].toObject();
        EXPECT_EQ(request[QStringLiteral("method")].toString(), QString::fromLatin1(expected[i][0]));
        EXPECT_EQ(request[QStringLiteral("path")].toString(), QString::fromLatin1(expected[i][1]));
        EXPECT_EQ(request[QStringLiteral("body")].toString(), QString::fromLatin1(expected[i][2]));
        EXPECT_EQ(headers[QStringLiteral("X-API-Key")].toString(), QString::fromLatin1(test::TefSimulator::apiKey));
        // Expected on the two GET requests as well, although they have no body.
        EXPECT_EQ(headers[QStringLiteral("Content-Type")].toString(), QStringLiteral("application/json"));
    }
}

TEST_F(TefClientTest, InitStatusAndHealthReadTheirReplies)
{
    TefClient client = makeClient();
    const auto init = awaitCall(client.init(TefInitRequest::forTerminal(QStringLiteral("kiosk-1"))));
    ASSERT_TRUE(init.value.has_value());
    EXPECT_TRUE(init.value->sucesso);

    // Set after init has been answered, so it shapes only the two calls that follow.
    simulator.setScenario({{QStringLiteral("healthStatus"), QStringLiteral("OK")},
        {QStringLiteral("statusText"), QStringLiteral("em transacao")}});
    const auto health = awaitCall(client.health());
    ASSERT_TRUE(health.value.has_value());
    EXPECT_EQ(health.value->status, QStringLiteral("OK"));
    // The text "OK" in capitals is handed on unchanged, yet it does not count as healthy: isOk()
    // is stricter than a comparison that ignores case.
    EXPECT_FALSE(health.value->isOk());
    const auto status = awaitCall(client.status());
    ASSERT_TRUE(status.value.has_value());
    EXPECT_EQ(status.value->status, QStringLiteral("em transacao"));
}

TEST_F(TefClientTest, BaseUrlWithTrailingSlashStillReachesThePaths)
{
    QUrl base = simulator.baseUrl();
    // A client that simply appended "/health" to this address would ask for "//health".
    base.setPath(QStringLiteral("/"));
    TefClient client(base, QString::fromLatin1(test::TefSimulator::apiKey));
    const auto health = awaitCall(client.health());
    ASSERT_TRUE(health.value.has_value());
    EXPECT_TRUE(health.value->isOk());
}

// One payment reply that can be read. The scenario goes to the simulator, and `check` then
// examines what the client made of the answer.
struct ReadableScenario {
    const char* name;
    QJsonObject scenario;
    // Returns void because the ASSERT macros leave their function with a plain return; a failed
    // one ends the check, not the whole program.
    std::function<void(const TefPagamentoResponse&)> check;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ReadableScenario& c, std::ostream* out)
{
    *out << c.name;
}

// Built on the fixture above, so each case also gets a fresh simulator and makeClient().
class TefPaymentScenarios : public TefClientTest, public testing::WithParamInterface<ReadableScenario> {};

TEST_P(TefPaymentScenarios, ReplyIsReadAsTheServiceMeantIt)
{
    // Must come before the call, as the simulator answers by the scenario it holds at that time.
    simulator.setScenario(GetParam().scenario);
    TefClient client = makeClient();
    const auto outcome = awaitCall(client.pagamento(creditPayment));
    ASSERT_TRUE(outcome.value.has_value()) << test::describeOutcomeError(outcome.error);
    GetParam().check(*outcome.value);
}

// The last argument turns `name` into part of the test's name, so names must be unique within the
// list and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TefPaymentScenarios,
    testing::Values(
        ReadableScenario{"ApprovedUnconfirmed", {{"scenario", "approved-unconfirmed"}},
            [](const TefPagamentoResponse& r) {
                EXPECT_TRUE(r.sucesso);
                // Approval and confirmation are separate facts: here the payment is approved while
                // `confirmada` is false.
                EXPECT_FALSE(r.confirmada);
                ASSERT_TRUE(r.tef.has_value());
                EXPECT_TRUE(r.tef->isAprovada());
            }},
        ReadableScenario{"RefusedWithMessage", {{"scenario", "refused"}, {"message", "SALDO INSUFICIENTE"}},
            [](const TefPagamentoResponse& r) {
                // A refusal is still a successful exchange: `sucesso` is true, and only
                // isAprovada() tells that nothing was paid. Code that looked at `sucesso` alone
                // would take this for a payment.
                EXPECT_TRUE(r.sucesso);
                ASSERT_TRUE(r.tef.has_value());
                EXPECT_FALSE(r.tef->isAprovada());
                EXPECT_EQ(r.tef->mensagemResultado, QStringLiteral("SALDO INSUFICIENTE"));
                EXPECT_FALSE(r.tef->comprovanteDiferenciadoPortador.has_value());
            }},
        ReadableScenario{"SucessoFalse", {{"scenario", "failed"}, {"message", "Operacao cancelada no pinpad"}},
            [](const TefPagamentoResponse& r) {
                EXPECT_FALSE(r.sucesso);
                EXPECT_EQ(r.mensagem, QStringLiteral("Operacao cancelada no pinpad"));
                // With `sucesso` false there is no result to read, and the reason is in the
                // top-level `mensagem`, not in `mensagemResultado`.
                EXPECT_FALSE(r.tef.has_value());
            }},
        ReadableScenario{"NoRespostaLib", {{"scenario", "no-resposta-lib"}},
            [](const TefPagamentoResponse& r) {
                // Success without a result is read, not rejected: `tef` stays empty, and it is
                // left to the caller to see that no approval came.
                EXPECT_TRUE(r.sucesso);
                EXPECT_FALSE(r.tef.has_value());
            }},
        ReadableScenario{"RespostaLibWithoutTef", {{"scenario", "no-tef"}},
            [](const TefPagamentoResponse& r) {
                // Reads the same as the case before, although here the outer object is present and
                // only the inner one is lacking.
                EXPECT_TRUE(r.sucesso);
                EXPECT_FALSE(r.tef.has_value());
            }}),
    [](const testing::TestParamInfo<ReadableScenario>& caseInfo) { return std::string(caseInfo.param.name); });

// One payment that must end in an error. An empty `kind` asks for a format failure, in which case
// `statusCode` is not looked at.
struct FailingScenario {
    const char* name;
    QJsonObject scenario;
    // Expected HTTP failure kind and status; none means a format failure.
    std::optional<HttpErrorKind> kind;
    // Empty for an HTTP failure means that the error must carry no status at all, as when the
    // connection drops before a reply.
    std::optional<int> statusCode;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const FailingScenario& c, std::ostream* out)
{
    *out << c.name;
}

class TefFailingScenarios : public TefClientTest, public testing::WithParamInterface<FailingScenario> {};

TEST_P(TefFailingScenarios, EndTheCallWithTheMatchingFailure)
{
    // The reference stays valid for the whole test, since GoogleTest owns the parameter.
    const FailingScenario& c = GetParam();
    simulator.setScenario(c.scenario);
    TefClient client = makeClient();
    const auto outcome = awaitCall(client.pagamento(creditPayment));
    ASSERT_FALSE(outcome.value.has_value());
    // However the call ended, the payment reached the service once.
    EXPECT_EQ(simulator.requests().size(), 1);
    // A reply that arrived but cannot be read has a different error type, so the checks on kind
    // and status below do not apply to it.
    if (!c.kind) {
        EXPECT_TRUE(formatErrorOf(outcome.error).has_value()) << test::describeOutcomeError(outcome.error);
        return;
    }
    const auto error = httpErrorOf(outcome.error);
    ASSERT_TRUE(error.has_value()) << test::describeOutcomeError(outcome.error);
    EXPECT_EQ(error->kind(), *c.kind) << error->what();
    // Both sides are optionals: 409 must match 409, and an empty expectation fails if the error
    // does carry a status.
    EXPECT_EQ(error->statusCode(), c.statusCode);
    EXPECT_FALSE(error->message().isEmpty());
}

// Three groups: replies with a status other than success, a 302 among them, which is reported and
// not followed; a connection lost without a reply, which has no status; and replies whose body is
// not the expected JSON object. The last case of that group is valid JSON with a member of the
// wrong type.
INSTANTIATE_TEST_SUITE_P(Cases, TefFailingScenarios,
    testing::Values(
        FailingScenario{"Busy409", {{"scenario", "busy"}}, HttpErrorKind::badStatus, 409},
        FailingScenario{"ServerError503", {{"scenario", "http-error"}, {"code", 503}}, HttpErrorKind::badStatus, 503},
        FailingScenario{"BadRequest400", {{"scenario", "http-error"}, {"code", 400}}, HttpErrorKind::badStatus, 400},
        FailingScenario{"Redirect302", {{"scenario", "http-error"}, {"code", 302}}, HttpErrorKind::badStatus, 302},
        FailingScenario{"ConnectionDroppedAfterRequest", {{"scenario", "drop"}}, HttpErrorKind::other, {}},
        FailingScenario{"MalformedJson", {{"scenario", "malformed"}}, {}, {}},
        FailingScenario{"HtmlBody", {{"scenario", "not-json"}}, {}, {}},
        FailingScenario{"JsonArray", {{"scenario", "not-object"}}, {}, {}},
        FailingScenario{"WrongMemberType", {{"scenario", "wrong-types"}}, {}, {}}),
    [](const testing::TestParamInfo<FailingScenario>& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(TefClientTest, APaymentWhoseConnectionDropsIsNeverSentAgain)
{
    // Qt's HTTP layer resends a request whose connection closed before the reply began, at a
    // moment that depends on timing: several rounds give it the chance.
    simulator.setScenario({{"scenario", "drop"}});
    // One client serves all the rounds, so whatever it keeps between calls takes part in the test
    // too.
    TefClient client = makeClient();
    for (int round = 1; round <= 5; ++round) {
        const auto error = httpErrorOf(awaitCall(client.pagamento(creditPayment)).error);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), HttpErrorKind::other) << error->what();
        // The record grows over the rounds: after round 3 it must hold 3 requests, and a single
        // resend would make it 4.
        EXPECT_EQ(simulator.requests().size(), round);
    }
}

TEST_F(TefClientTest, BusyStatusCarriesItsCodeOnEveryCall)
{
    // The failure kinds do not depend on the path.
    simulator.setScenario({{"scenario", "busy"}, {"paths", QJsonArray{"/init", "/status", "/health"}}});
    TefClient client = makeClient();
    // The elements of a braced list are evaluated from left to right, so the three calls run one
    // after another and the loop sees only their finished errors.
    for (auto outcomeError : {awaitCall(client.init(TefInitRequest::forTerminal(QStringLiteral("k")))).error,
             awaitCall(client.status()).error, awaitCall(client.health()).error}) {
        const auto error = httpErrorOf(outcomeError);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->statusCode(), 409);
    }
}

TEST_F(TefClientTest, WrongApiKeyIsABadStatus)
{
    // The simulator compares the key, so a wrong one is answered with 401 and reaches the caller
    // as an ordinary bad status.
    TefClient client(simulator.baseUrl(), QStringLiteral("00000"));
    const auto error = httpErrorOf(awaitCall(client.health()).error);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), HttpErrorKind::badStatus);
    EXPECT_EQ(error->statusCode(), 401);
}

TEST_F(TefClientTest, SecondPaymentWhileOneRunsIsRefusedAsBusy)
{
    // The client does not queue payments: the service refuses the overlap.
    simulator.setScenario({{"scenario", "approved"}, {"delay", 1.0}});
    TefClient client = makeClient();
    // Starts the first payment without waiting for it. The delay of one second keeps it open at
    // the service while the second is made, which is what produces the overlap.
    auto first = test::captureOutcome(client.pagamento(creditPayment));
    const auto second = awaitCall(client.pagamento(creditPayment));
    const auto firstOutcome = QCoro::waitFor(std::move(first));
    // Which of the two reaches the service first is up to the network.
    const bool firstWon = firstOutcome.value.has_value();
    // The checks also hold if the rule breaks: with two successes the loser has no HTTP error, and
    // with two failures the winner has no value, so either way the test fails.
    const auto& winner = firstWon ? firstOutcome : second;
    const auto& loser = firstWon ? second : firstOutcome;
    ASSERT_TRUE(winner.value.has_value()) << test::describeOutcomeError(winner.error);
    EXPECT_TRUE(winner.value->tef->isAprovada());
    const auto error = httpErrorOf(loser.error);
    ASSERT_TRUE(error.has_value()) << test::describeOutcomeError(loser.error);
    EXPECT_EQ(error->statusCode(), 409);
}

TEST_F(TefClientTest, ServiceThatNeverAnswersEndsWithAReplyTimeout)
{
    simulator.setScenario({{"scenario", "hang"}});
    // Only the reply limit is short. The connection is made at once, so the 300 ms in the message
    // can come from that limit alone.
    TefClient client = makeClient(10s, 300ms);
    const auto error = httpErrorOf(awaitCall(client.pagamento(creditPayment)).error);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), HttpErrorKind::replyTimeout) << error->what();
    EXPECT_EQ(error->message(), QStringLiteral("No reply from the TEF service within 300 ms"));
}

TEST_F(TefClientTest, ConnectionLimitStopsOnceTheRequestIsSent)
{
    // A reply slower than the connection limit but within the reply limit is a success.
    simulator.setScenario({{"scenario", "approved"}, {"delay", 1.2}});
    // The reply takes 1.2 s, three times the connection limit of 400 ms. If that limit went on
    // running after the connection was made, the call would end at 400 ms.
    TefClient client = makeClient(400ms, 10s);
    const auto outcome = awaitCall(client.pagamento(creditPayment));
    ASSERT_TRUE(outcome.value.has_value()) << test::describeOutcomeError(outcome.error);
    EXPECT_TRUE(outcome.value->tef->isAprovada());
}

TEST(TefClientTransport, ListenerThatNeverCompletesTheConnectionEndsWithAConnectionTimeout)
{
    test::SilentListener listener;
    ASSERT_TRUE(listener.isReady());
    // The limits are the other way round from the reply timeout test: 300 ms to connect and ten
    // seconds for the reply, so the kind and the text show which one ended the call.
    TefClient client(listener.url(), QStringLiteral("12345"), 300ms, 10s);
    const auto error = httpErrorOf(awaitCall(client.health()).error);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), HttpErrorKind::connectionTimeout) << error->what();
    EXPECT_EQ(error->message(), QStringLiteral("No connection to the TEF service within 300 ms"));
}

TEST(TefClientTransport, RefusedConnectionIsAConnectionError)
{
    // Nothing listens on this port, so the system refuses the connection right away and no limit
    // comes into play.
    TefClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(test::closedPort())), QStringLiteral("12345"));
    const auto error = httpErrorOf(awaitCall(client.pagamento(creditPayment)).error);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), HttpErrorKind::connectionError) << error->what();
    // No HTTP reply was received, so there is no status to report.
    EXPECT_EQ(error->statusCode(), std::nullopt);
}

// A service that, asked to close, closes without saying so in its reply: it answers the first
// request of each connection with the body given and drops any later request on that connection
// unanswered, as a connection it closed behind the client's back would.
class ServiceClosingSilently {
public:
    // Everything runs in signal handlers on the test's own event loop, which turns while a call is
    // awaited; no thread is involved. The handlers capture `this`, so the object must stay where
    // it was built.
    explicit ServiceClosingSilently(QByteArray body)
        : _body(std::move(body))
    {
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied until
            // it returns null.
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                ++_connections;
                // State of this one connection. The handler below holds the shared pointers, so
                // they live as long as its link to the socket.
                auto answered = std::make_shared<bool>(false);
                auto received = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, answered, received] {
                    received->append(socket->readAll());
                    // TCP may deliver a request in pieces, so the bytes are collected until the
                    // blank line that ends the headers has arrived.
                    const qsizetype headerEnd = received->indexOf("\r\n\r\n");
                    if (headerEnd < 0)
                        return;
                    if (*answered) {
                        // abort() closes at once without a reply, so a client that reuses the
                        // connection sees its request fail.
                        socket->abort();
                        return;
                    }
                    const QRegularExpressionMatch length = QRegularExpression(
                        QStringLiteral("Content-Length: *(\\d+)"), QRegularExpression::CaseInsensitiveOption)
                                                               .match(QString::fromLatin1(received->left(headerEnd)));
                    // A request without the header, such as a GET, counts as having no body.
                    const qsizetype bodySize = length.hasMatch() ? length.captured(1).toLongLong() : 0;
                    // The 4 is the length of the blank line's "\r\n\r\n". With headers ending at
                    // byte 100 and a body of 20, the answer waits for 124 bytes; answering earlier
                    // would leave body bytes to be taken for a second request.
                    if (received->size() < headerEnd + 4 + bodySize)
                        return;
                    // Emptied so that the search for the next request's headers does not find the
                    // old ones.
                    received->clear();
                    *answered = true;
                    // The reply has no "Connection: close", and in HTTP/1.1 that means the
                    // connection may be reused, which is the trap set for the client.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                        + QByteArray::number(_body.size()) + "\r\n\r\n" + _body);
                });
                // Deleted later, not at once, because the signal can come from inside the socket's
                // own handler.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Without a port number the system picks a free one, which url() then reads from the
        // server.
        _server.listen(QHostAddress::LocalHost);
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort())); }
    int connections() const { return _connections; }

private:
    QByteArray _body;
    QTcpServer _server;
    int _connections = 0;
};

TEST(TefClientTransport, EveryCallGoesOnAConnectionOfItsOwn)
{
    // A request on a connection the service has closed would be sent again, which a payment's body
    // refuses: the call would fail although the service never saw it.
    ServiceClosingSilently service(R"({"sucesso":true,"mensagem":"ok"})");
    TefClient client(service.url(), QStringLiteral("12345"));
    for (int call = 1; call <= 3; ++call) {
        const auto outcome = awaitCall(client.init(TefInitRequest::forTerminal(QStringLiteral("kiosk-1"))));
        ASSERT_TRUE(outcome.value.has_value()) << "call " << call << ": " << test::describeOutcomeError(outcome.error);
    }
    // Three calls must mean three connections. Successful answers alone would not prove that the
    // client opens a new one each time, so the count is checked as well.
    EXPECT_EQ(service.connections(), 3);
}

TEST_F(TefClientTest, DroppingTheClientEndsARunningCallAsCancelled)
{
    simulator.setScenario({{"scenario", "hang"}});
    // Held by pointer so that the client can be destroyed while its call is still running.
    auto client = std::make_unique<TefClient>(simulator.baseUrl(), QString::fromLatin1(test::TefSimulator::apiKey));
    auto call = test::captureOutcome(client->pagamento(creditPayment));
    // Fires inside the event loop that the wait below runs, after the call has had 300 ms to get
    // under way. The capture by reference holds because `client` outlives that wait.
    QTimer::singleShot(300ms, [&client] { client.reset(); });
    const auto outcome = QCoro::waitFor(std::move(call));
    const auto error = httpErrorOf(outcome.error);
    ASSERT_TRUE(error.has_value()) << test::describeOutcomeError(outcome.error);
    // The waiting side must get an error of its own kind; a call left hanging, or one reported as
    // a timeout, would fail here.
    EXPECT_EQ(error->kind(), HttpErrorKind::cancelled);
}

}  // namespace
}  // namespace zelbo
