// Reading and writing the TEF records: exact request bodies, strict reply types, the stored form.
#include "data/services/tef/tef_errors.h"
#include "data/services/tef/tef_models.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <string>

namespace zelbo {
namespace {

using nlohmann::json;

// The bodies are compared as dumped text, so key order, spacing and number form all count. These
// keys are not in alphabetical order, and a plain nlohmann::json object sorts its keys, so
// toJson() has to return a form that keeps insertion order.
TEST(TefRequests, BodiesCarryTheKeysInOrderAndTheAmountAsAnInteger)
{
    EXPECT_EQ(TefInitRequest::forTerminal(QStringLiteral("kiosk-7")).toJson().dump(),
        R"({"textoPinpad":"TEF Brivantor","versaoAC":"1.0.0","nomeEstabelecimento":"Brivantor",)"
        R"("loja":"01","terminal":"kiosk-7"})");
    // The extra parentheses around the braced value are needed: the preprocessor does not group by
    // braces, so its comma would split the macro arguments. The amount 3870 must come out without
    // quotes or a decimal point.
    EXPECT_EQ((TefPagamentoRequest{QStringLiteral("credito"), 3870}).toJson().dump(),
        R"({"tipo":"credito","valor":3870,"formaPagamento":"A vista"})");
}

// A reply with every transaction text filled in, shared by the reading test and the stored-form
// test. It also carries members the reader has to skip ("extra", "outroCampo"), and "sequencial"
// twice: as the number 42 at the top and as the text "42" inside "tef". The \r\n in the receipts
// are JSON escapes here, because a raw string leaves them for the JSON parser to decode.
const char* const approvedReply = R"({
  "sucesso": true, "mensagem": "Transacao aprovada", "coleta": false, "confirmada": true, "sequencial": 42,
  "respostaLib": {"codigoRetorno": 0, "tef": {
    "resultadoTransacao": "0", "mensagemResultado": "TRANSACAO APROVADA", "nsuTransacao": "000123456",
    "codigoAutorizacao": "A1B2C3", "nomeBandeira": "MASTERCARD", "tipoCartao": "CREDITO",
    "formaPagamento": "A VISTA", "cnpjCredenciadora": "01.234.567/0001-95", "valorTotal": "38,70",
    "panMascarado": "516292******1234", "nomeProvedor": "REDE", "nomeProduto": "CREDITO A VISTA",
    "dataHoraTransacao": "16/12/2026 08:15:42", "sequencial": "42",
    "comprovanteDiferenciadoLoja": "VIA LOJA\r\nNSU 000123456\r\n",
    "comprovanteDiferenciadoPortador": "VIA CLIENTE\r\nNSU 000123456\r\n", "extra": 1}},
  "outroCampo": [1, 2]
})";

TEST(TefPagamentoResponse, ReadsAFullApprovedReply)
{
    const auto response = TefPagamentoResponse::fromJson(json::parse(approvedReply));
    EXPECT_TRUE(response.sucesso);
    EXPECT_EQ(response.mensagem, QStringLiteral("Transacao aprovada"));
    EXPECT_TRUE(response.confirmada);
    // Comparing an optional with a plain value is false when it is empty, so this checks presence
    // and value together.
    EXPECT_EQ(response.sequencial, 42);
    // Fatal on purpose: the next line dereferences the optional.
    ASSERT_TRUE(response.tef.has_value());
    const TefTransacaoData& tef = *response.tef;
    EXPECT_TRUE(tef.isAprovada());
    EXPECT_EQ(tef.nsuTransacao, QStringLiteral("000123456"));
    // The transaction's own number stays text, unlike the integer of the same name one level up.
    EXPECT_EQ(tef.sequencial, QStringLiteral("42"));
    EXPECT_EQ(tef.comprovanteDiferenciadoPortador, QStringLiteral("VIA CLIENTE\r\nNSU 000123456\r\n"));
}

// One row of the reply table. A row with a check must parse and then satisfy it; a row without one
// must be refused, so a single table holds both the accepted and the rejected forms.
struct ReplyCase {
    const char* name;
    const char* body;
    // Checks a readable reply; null means the reply must be unreadable.
    std::function<void(const TefPagamentoResponse&)> check;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ReplyCase& c, std::ostream* out)
{
    *out << c.name;
}

class TefPagamentoReplies : public testing::TestWithParam<ReplyCase> {};

TEST_P(TefPagamentoReplies, ReadOrRefused)
{
    const ReplyCase& c = GetParam();
    // The body is parsed inside the expectation, so it has to be valid JSON: a syntax error would
    // raise the JSON library's own exception type and fail the case. The refusal under test is of
    // the shape, not of the syntax.
    if (!c.check) {
        EXPECT_THROW(TefPagamentoResponse::fromJson(json::parse(c.body)), TefFormatError);
        // Without this return the empty std::function below would be called, which throws
        // std::bad_function_call.
        return;
    }
    c.check(TefPagamentoResponse::fromJson(json::parse(c.body)));
}

// The number cases mark the edges of a signed 64-bit integer. 9007199254740993 is 2^53 + 1, which
// a double would round to ...992, so it shows that no floating-point step is involved.
// 18446744073709551615 is 2^64 - 1, above the signed maximum, and is refused instead of wrapping
// to -1. 42.0 is refused although it is whole, because the parser types it as a float. Case names
// become test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TefPagamentoReplies,
    testing::Values(
        ReplyCase{"NoConfirmadaReadsFalse", R"({"sucesso":true,"mensagem":"ok"})",
            [](const TefPagamentoResponse& r) {
                // A missing flag falls back to false, while a missing number stays absent, so it
                // cannot be mistaken for a real value.
                EXPECT_FALSE(r.confirmada);
                EXPECT_FALSE(r.sequencial.has_value());
            }},
        ReplyCase{"NullOptionalsReadAbsent",
            R"({"sucesso":true,"mensagem":"ok","confirmada":null,"sequencial":null,"coleta":null,"respostaLib":null})",
            [](const TefPagamentoResponse& r) {
                // For the optional members null means the same as leaving them out. The required
                // "mensagem" is stricter: the MensagemNull case below expects a refusal.
                EXPECT_FALSE(r.confirmada);
                EXPECT_FALSE(r.tef.has_value());
            }},
        ReplyCase{"NoRespostaLibHasNoTransaction", R"({"sucesso":true,"mensagem":"ok","confirmada":true})",
            [](const TefPagamentoResponse& r) { EXPECT_FALSE(r.tef.has_value()); }},
        ReplyCase{"RespostaLibWithoutTefHasNoTransaction",
            R"({"sucesso":true,"mensagem":"ok","respostaLib":{"codigoRetorno":0}})",
            [](const TefPagamentoResponse& r) { EXPECT_FALSE(r.tef.has_value()); }},
        ReplyCase{"MissingResultIsNotApprovedAndHasNoMessage",
            R"({"sucesso":true,"mensagem":"ok","respostaLib":{"tef":{"nsuTransacao":"1"}}})",
            [](const TefPagamentoResponse& r) {
                // A fatal assertion only returns from this lambda, which is why it has to return
                // void. It guards the dereferences that follow.
                ASSERT_TRUE(r.tef.has_value());
                EXPECT_FALSE(r.tef->isAprovada());
                // A null QString equals an empty one, so this accepts either form; what matters is
                // that a missing text reads as empty instead of making the reply unreadable.
                EXPECT_EQ(r.tef->resultadoTransacao, QString());
                EXPECT_EQ(r.tef->mensagemResultado, QString());
            }},
        ReplyCase{"RefusalKeepsItsMessage",
            R"({"sucesso":true,"mensagem":"Transacao negada","respostaLib":{"tef":{"resultadoTransacao":"51",)"
            R"("mensagemResultado":"SALDO INSUFICIENTE"}}})",
            [](const TefPagamentoResponse& r) {
                // "sucesso" is true here although the card was declined. Whether money was
                // approved has to be read from the transaction's result code, here "51", and not
                // from the outer flag.
                ASSERT_TRUE(r.tef.has_value());
                EXPECT_FALSE(r.tef->isAprovada());
                EXPECT_EQ(r.tef->mensagemResultado, QStringLiteral("SALDO INSUFICIENTE"));
            }},
        ReplyCase{"SucessoFalseKeepsTheServiceMessage",
            R"({"sucesso":false,"mensagem":"Operacao cancelada pelo usuario"})",
            [](const TefPagamentoResponse& r) {
                // An unsuccessful reply is still a readable one: it yields an object with its
                // message, not an exception.
                EXPECT_FALSE(r.sucesso);
                EXPECT_EQ(r.mensagem, QStringLiteral("Operacao cancelada pelo usuario"));
            }},
        ReplyCase{"LargeSequencialFits", R"({"sucesso":true,"mensagem":"ok","sequencial":9007199254740993})",
            [](const TefPagamentoResponse& r) { EXPECT_EQ(r.sequencial, 9007199254740993LL); }},
        ReplyCase{"NegativeSequencialFits", R"({"sucesso":true,"mensagem":"ok","sequencial":-1})",
            [](const TefPagamentoResponse& r) { EXPECT_EQ(r.sequencial, -1); }},
        ReplyCase{"TransactionMemberAsNumber",
            R"({"sucesso":true,"mensagem":"ok","respostaLib":{"tef":{"resultadoTransacao":"0","valorTotal":1000}}})",
            nullptr},
        ReplyCase{"ResultCodeAsNumber",
            R"({"sucesso":true,"mensagem":"ok","respostaLib":{"tef":{"resultadoTransacao":0}}})", nullptr},
        ReplyCase{"TransactionMemberAsObject",
            R"({"sucesso":true,"mensagem":"ok","respostaLib":{"tef":{"panMascarado":{}}}})", nullptr},
        ReplyCase{"SequencialAsText", R"({"sucesso":true,"mensagem":"ok","sequencial":"42"})", nullptr},
        ReplyCase{"SequencialAsFraction", R"({"sucesso":true,"mensagem":"ok","sequencial":42.5})", nullptr},
        ReplyCase{"SequencialWrittenAsFloat", R"({"sucesso":true,"mensagem":"ok","sequencial":42.0})", nullptr},
        ReplyCase{"SequencialBeyondRange", R"({"sucesso":true,"mensagem":"ok","sequencial":18446744073709551615})",
            nullptr},
        ReplyCase{"ConfirmadaAsText", R"({"sucesso":true,"mensagem":"ok","confirmada":"true"})", nullptr},
        ReplyCase{"ColetaAsNumber", R"({"sucesso":true,"mensagem":"ok","coleta":0})", nullptr},
        ReplyCase{"RespostaLibAsText", R"({"sucesso":true,"mensagem":"ok","respostaLib":"tef"})", nullptr},
        ReplyCase{"TefAsArray", R"({"sucesso":true,"mensagem":"ok","respostaLib":{"tef":[]}})", nullptr},
        ReplyCase{"SucessoMissing", R"({"mensagem":"ok"})", nullptr},
        ReplyCase{"SucessoAsText", R"({"sucesso":"true","mensagem":"ok"})", nullptr},
        ReplyCase{"SucessoAsNumber", R"({"sucesso":1,"mensagem":"ok"})", nullptr},
        ReplyCase{"MensagemNull", R"({"sucesso":true,"mensagem":null})", nullptr},
        ReplyCase{"NotAnObject", R"([{"sucesso":true,"mensagem":"ok"}])", nullptr}),
    [](const testing::TestParamInfo<ReplyCase>& caseInfo) { return std::string(caseInfo.param.name); });

// The initialisation reply shares the outer shape with the payment reply but is checked less
// deeply. A numeric "valorTotal" passes here, while the TransactionMemberAsNumber case above makes
// the payment reader refuse the same kind of member.
TEST(TefResponse, InitReplyRequiresAnObjectRespostaLibButIgnoresItsContent)
{
    const auto response = TefResponse::fromJson(json::parse(
        R"({"sucesso":true,"mensagem":"Terminal ok","respostaLib":{"tef":{"valorTotal":5}}})"));
    // Compares the whole value at once, so both the flag and the message must match.
    EXPECT_EQ(response, (TefResponse{true, QStringLiteral("Terminal ok")}));
    // The content may be anything, but a "respostaLib" that is present as a number is still
    // refused.
    EXPECT_THROW(TefResponse::fromJson(json::parse(R"({"sucesso":true,"mensagem":"x","respostaLib":5})")),
        TefFormatError);
}

TEST(TefFormatError, NamesTheOffendingMember)
{
    // Written as try and catch because the text of the exception is under test, which EXPECT_THROW
    // does not give access to.
    try {
        TefPagamentoResponse::fromJson(json::parse(
            R"({"sucesso":true,"mensagem":"ok","respostaLib":{"tef":{"valorTotal":1000}}})"));
        // Reached only when the reply was accepted. An exception of another type passes the
        // handler below and is reported by the test framework.
        FAIL() << "expected a format failure";
    } catch (const TefFormatError& error) {
        // The message gives the full dotted path from the top of the reply, not just the last
        // member name, and the type that was expected.
        EXPECT_STREQ(error.what(), "Invalid TEF reply: \"respostaLib.tef.valorTotal\" must be a string");
    }
}

// The code is compared as text, not as a number: "00" and " 0" would both convert to zero, yet
// neither counts as approved. An empty code, which is what a missing result reads as, is not
// approved either.
TEST(TefTransacaoData, ApprovedOnlyForTheExactCodeZero)
{
    // The element type is spelled out because nested braces alone give the loop nothing to deduce
    // a pair from.
    for (const auto& [code, approved] : std::initializer_list<std::pair<const char*, bool>>{
             {"0", true}, {"00", false}, {" 0", false}, {"", false}, {"5", false}}) {
        TefTransacaoData data;
        data.resultadoTransacao = QString::fromLatin1(code);
        // The quotes around the code make the empty and the space-led cases visible in a failure
        // message.
        EXPECT_EQ(data.isAprovada(), approved) << "code '" << code << "'";
    }
}

// The result code and its message are written even when empty. The other members appear only once
// they have been given a value, so a fresh object yields two keys and no more.
TEST(TefTransacaoData, JsonFormOfResultOnlyHasExactlyTwoKeys)
{
    TefTransacaoData data;
    EXPECT_EQ(data.toJsonText(), QStringLiteral(R"({"resultadoTransacao":"","mensagemResultado":""})"));
    data.resultadoTransacao = QStringLiteral("0");
    data.mensagemResultado = QStringLiteral("APROVADA");
    EXPECT_EQ(data.toJsonText(), QStringLiteral(R"({"resultadoTransacao":"0","mensagemResultado":"APROVADA"})"));
}

// Parsing into nlohmann::json already loses the order in which members arrived, so the order of
// the stored text can only come from toJsonText() itself.
TEST(TefTransacaoData, JsonFormFollowsTheTableOrderAndRoundTrips)
{
    // The service sends its members in any order; the stored form has a fixed one.
    const auto data = *TefPagamentoResponse::fromJson(json::parse(approvedReply)).tef;
    const QString text = data.toJsonText();
    // Inside the raw strings \r\n is a backslash and a letter, so this also checks that the
    // receipts' line breaks are escaped again when written.
    EXPECT_EQ(text,
        QStringLiteral(R"({"resultadoTransacao":"0","mensagemResultado":"TRANSACAO APROVADA",)"
                       R"("nsuTransacao":"000123456","codigoAutorizacao":"A1B2C3","nomeBandeira":"MASTERCARD",)"
                       R"("tipoCartao":"CREDITO","formaPagamento":"A VISTA","cnpjCredenciadora":"01.234.567/0001-95",)"
                       R"("valorTotal":"38,70","panMascarado":"516292******1234","nomeProvedor":"REDE",)"
                       R"("nomeProduto":"CREDITO A VISTA","dataHoraTransacao":"16/12/2026 08:15:42",)"
                       R"("sequencial":"42","comprovanteDiferenciadoLoja":"VIA LOJA\r\nNSU 000123456\r\n",)"
                       R"("comprovanteDiferenciadoPortador":"VIA CLIENTE\r\nNSU 000123456\r\n"})"));
    // Reading the stored text back must give an equal object. toStdString() produces UTF-8, the
    // encoding the JSON parser expects.
    EXPECT_EQ(TefTransacaoData::fromJson(json::parse(text.toStdString())), data);
}

TEST(TefTransacaoData, PresentEmptyAndAccentedTextsSurviveTheJsonForm)
{
    TefTransacaoData data;
    data.panMascarado = QString();  // present but empty: kept, unlike an absent member
    // Letters outside ASCII show that text passes unharmed through the QString, UTF-8 and JSON
    // steps.
    data.nomeProduto = QStringLiteral("CRÉDITO À VISTA");
    const QString text = data.toJsonText();
    EXPECT_EQ(text, QStringLiteral(R"({"resultadoTransacao":"","mensagemResultado":"",)"
                                   R"("panMascarado":"","nomeProduto":"CRÉDITO À VISTA"})"));
    EXPECT_EQ(TefTransacaoData::fromJson(json::parse(text.toStdString())), data);
}

// Health is judged by the exact, case-sensitive text "ok". Any other text is a valid reply that is
// simply not ok, while a missing or mistyped status makes the reply unreadable.
TEST(TefHealthAndStatus, ReadTheStatusStrictly)
{
    EXPECT_TRUE(TefHealthResponse::fromJson(json::parse(R"({"status":"ok"})")).isOk());
    EXPECT_FALSE(TefHealthResponse::fromJson(json::parse(R"({"status":"OK"})")).isOk());
    EXPECT_FALSE(TefHealthResponse::fromJson(json::parse(R"({"status":"degraded"})")).isOk());
    // The status reply keeps whatever text it is given and ignores members it does not know.
    EXPECT_EQ(TefStatusResponse::fromJson(json::parse(R"({"status":"pronto","x":1})")).status,
        QStringLiteral("pronto"));
    // Missing, null, wrong type, and a top level that is a bare string. The last is valid JSON, so
    // the refusal has to come from the shape check and not from the parser.
    for (const char* body : {R"({})", R"({"status":null})", R"({"status":1})", R"("ok")"}) {
        EXPECT_THROW(TefHealthResponse::fromJson(json::parse(body)), TefFormatError) << body;
        EXPECT_THROW(TefStatusResponse::fromJson(json::parse(body)), TefFormatError) << body;
    }
}

}  // namespace
}  // namespace zelbo
