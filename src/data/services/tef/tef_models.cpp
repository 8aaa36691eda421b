/*
 * Turns request records into JSON bodies and parsed JSON replies into typed records. Reading
 * starts with a check that the value is an object, then takes members through small helpers that
 * treat null as absent and throw TefFormatError on a wrong type. The first bad member ends the
 * reading, so a caller gets a whole record or none. A payment reply reuses the reader of the plain
 * reply and descends through respostaLib to tef, where one table of fields drives both reading and
 * writing.
 */
#include "data/services/tef/tef_models.h"

#include "data/services/tef/tef_errors.h"

#include <array>
#include <limits>
#include <string>

namespace zelbo {
namespace {

using nlohmann::json;

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

[[noreturn]] void failMember(const std::string& path, const char* expected)
{
    throw TefFormatError("Invalid TEF reply: \"" + path + "\" must be " + expected);
}

void requireObject(const json& value, const std::string& what)
{
    if (!value.is_object())
        throw TefFormatError("Invalid TEF reply: " + what + " is not a JSON object");
}

// An empty prefix stands for the top level: "tef" under "respostaLib" gives "respostaLib.tef",
// while "sucesso" alone stays "sucesso".
std::string joinPath(const std::string& prefix, const char* key)
{
    return prefix.empty() ? std::string(key) : prefix + "." + key;
}

// A member that is absent or null counts as absent everywhere in the service's replies.
const json* member(const json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    // Points into the caller's document, so it must not be used after that document is changed or
    // destroyed.
    return &*it;
}

std::optional<QString> optionalString(const json& object, const char* key, const std::string& prefix = {})
{
    const json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        failMember(joinPath(prefix, key), "a string");
    return fromUtf8(value->get_ref<const std::string&>());
}

QString requiredString(const json& object, const char* key)
{
    // Checking presence first means the optional dereferenced below holds a value; a wrong type
    // still throws inside optionalString. An empty string passes.
    if (!member(object, key))
        throw TefFormatError(std::string("Invalid TEF reply: missing \"") + key + "\"");
    return *optionalString(object, key);
}

std::optional<bool> optionalBool(const json& object, const char* key, const std::string& prefix = {})
{
    const json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        failMember(joinPath(prefix, key), "a boolean");
    return value->get<bool>();
}

bool requiredBool(const json& object, const char* key)
{
    if (!member(object, key))
        throw TefFormatError(std::string("Invalid TEF reply: missing \"") + key + "\"");
    return *optionalBool(object, key);
}

std::optional<std::int64_t> optionalInteger(const json& object, const char* key)
{
    const json* value = member(object, key);
    if (!value)
        return std::nullopt;
    // The JSON parser stores non-negative integers as unsigned and negative ones as signed, and
    // is_number_integer() is true for both. So -1 is taken here and 42 in the branch below; 5.0 is
    // a float and fails.
    if (value->is_number_integer() && !value->is_number_unsigned())
        return value->get<std::int64_t>();
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        // Compared as unsigned before the cast, because a larger number would turn negative:
        // 9223372036854775807 is accepted, 9223372036854775808 falls through to the failure.
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(number);
    }
    failMember(key, "an integer");
}

// Yields null for an absent member but throws for one of another type, so callers need to test
// only for null.
const json* optionalObject(const json& object, const char* key, const std::string& prefix = {})
{
    const json* value = member(object, key);
    if (value && !value->is_object())
        failMember(joinPath(prefix, key), "an object");
    return value;
}

// Ties a JSON key to the record member that holds it, so that reading and writing can loop over
// one list and cannot disagree about a key.
struct OptionalTextField {
    const char* key;
    std::optional<QString> TefTransacaoData::*field;
};

// The optional members in the order of their JSON form.
constexpr std::array<OptionalTextField, 14> transacaoOptionalFields{{
    {"nsuTransacao", &TefTransacaoData::nsuTransacao},
    {"codigoAutorizacao", &TefTransacaoData::codigoAutorizacao},
    {"nomeBandeira", &TefTransacaoData::nomeBandeira},
    {"tipoCartao", &TefTransacaoData::tipoCartao},
    {"formaPagamento", &TefTransacaoData::formaPagamento},
    {"cnpjCredenciadora", &TefTransacaoData::cnpjCredenciadora},
    {"valorTotal", &TefTransacaoData::valorTotal},
    {"panMascarado", &TefTransacaoData::panMascarado},
    {"nomeProvedor", &TefTransacaoData::nomeProvedor},
    {"nomeProduto", &TefTransacaoData::nomeProduto},
    {"dataHoraTransacao", &TefTransacaoData::dataHoraTransacao},
    {"sequencial", &TefTransacaoData::sequencial},
    {"comprovanteDiferenciadoLoja", &TefTransacaoData::comprovanteDiferenciadoLoja},
    {"comprovanteDiferenciadoPortador", &TefTransacaoData::comprovanteDiferenciadoPortador},
}};

// Serves error messages only; members are looked up by their bare key in the object passed in.
const std::string transacaoPath = "respostaLib.tef";

}  // namespace

TefInitRequest TefInitRequest::forTerminal(QString terminal)
{
    TefInitRequest request;
    request.terminal = std::move(terminal);
    return request;
}

nlohmann::ordered_json TefInitRequest::toJson() const
{
    // The ordered type keeps keys in the order of insertion, so the assignments below fix the
    // order in the sent text.
    nlohmann::ordered_json body;
    body["textoPinpad"] = textoPinpad.toStdString();
    body["versaoAC"] = versaoAC.toStdString();
    body["nomeEstabelecimento"] = nomeEstabelecimento.toStdString();
    body["loja"] = loja.toStdString();
    body["terminal"] = terminal.toStdString();
    return body;
}

nlohmann::ordered_json TefPagamentoRequest::toJson() const
{
    nlohmann::ordered_json body;
    body["tipo"] = tipo.toStdString();
    body["valor"] = valor;
    body["formaPagamento"] = formaPagamento.toStdString();
    return body;
}

TefTransacaoData TefTransacaoData::fromJson(const nlohmann::json& object)
{
    requireObject(object, "\"" + transacaoPath + "\"");
    TefTransacaoData data;
    // Absent, null and "" all end up as an empty string here, unlike the table's fields, which
    // keep "absent" apart from "".
    data.resultadoTransacao = optionalString(object, "resultadoTransacao", transacaoPath).value_or(QString());
    data.mensagemResultado = optionalString(object, "mensagemResultado", transacaoPath).value_or(QString());
    for (const auto& [key, field] : transacaoOptionalFields)
        data.*field = optionalString(object, key, transacaoPath);
    return data;
}

nlohmann::ordered_json TefTransacaoData::toJson() const
{
    nlohmann::ordered_json body;
    body["resultadoTransacao"] = resultadoTransacao.toStdString();
    body["mensagemResultado"] = mensagemResultado.toStdString();
    for (const auto& [key, field] : transacaoOptionalFields) {
        // Tests presence, not content: a field holding "" is still written, one without a value
        // leaves no key.
        if (const auto& value = this->*field)
            body[key] = value->toStdString();
    }
    return body;
}

QString TefTransacaoData::toJsonText() const
{
    return QString::fromStdString(toJson().dump());
}

TefResponse TefResponse::fromJson(const nlohmann::json& object)
{
    requireObject(object, "the reply");
    TefResponse response;
    response.sucesso = requiredBool(object, "sucesso");
    response.mensagem = requiredString(object, "mensagem");
    // Only its type matters here: the initialisation ignores its content.
    optionalObject(object, "respostaLib");
    return response;
}

TefPagamentoResponse TefPagamentoResponse::fromJson(const nlohmann::json& object)
{
    TefPagamentoResponse response;
    // Fills only the base part. This call also checks that the reply is an object, so it has to
    // come before the member lookups below.
    static_cast<TefResponse&>(response) = TefResponse::fromJson(object);
    // The value is dropped; the call is made for its type check, so a "coleta" that is neither
    // boolean nor null rejects the reply.
    optionalBool(object, "coleta");
    // A missing confirmation counts as not confirmed, so silence from the service is not taken for
    // a completed payment.
    response.confirmada = optionalBool(object, "confirmada").value_or(false);
    // An integer at this level, whereas the member of the same name inside tef is read as a
    // string.
    response.sequencial = optionalInteger(object, "sequencial");
    if (const json* respostaLib = optionalObject(object, "respostaLib")) {
        // The prefix makes a failure name the full path, "respostaLib.tef".
        if (const json* tef = optionalObject(*respostaLib, "tef", "respostaLib"))
            response.tef = TefTransacaoData::fromJson(*tef);
    }
    return response;
}

TefHealthResponse TefHealthResponse::fromJson(const nlohmann::json& object)
{
    requireObject(object, "the reply");
    // Any string is accepted here; judging it is left to isOk().
    return TefHealthResponse{requiredString(object, "status")};
}

TefStatusResponse TefStatusResponse::fromJson(const nlohmann::json& object)
{
    requireObject(object, "the reply");
    return TefStatusResponse{requiredString(object, "status")};
}

}  // namespace zelbo
