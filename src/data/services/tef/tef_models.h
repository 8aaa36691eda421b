#pragma once
// Request and reply records of the TEF service's HTTP API. The JSON keys are the service's own
// Portuguese names; replies are read strictly (a member of the wrong type makes the reply unreadable).

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace zelbo {

// Body of POST "/init": identifies the kiosk to the TEF service.
struct TefInitRequest {
    QString textoPinpad = QStringLiteral("TEF Brivantor");
    QString versaoAC = QStringLiteral("1.0.0");
    QString nomeEstabelecimento = QStringLiteral("Brivantor");
    QString loja = QStringLiteral("01");
    QString terminal;  // the kiosk's identifier (zelboId)

    // The request for the kiosk with the given identifier, every other key at its fixed value.
    static TefInitRequest forTerminal(QString terminal);

    nlohmann::ordered_json toJson() const;
    bool operator==(const TefInitRequest&) const = default;
};

// Body of POST "/pagamento": one payment of a whole amount.
struct TefPagamentoRequest {
    QString tipo;        // "credito", "debito" or "pix"
    std::int64_t valor = 0;  // centavos
    QString formaPagamento = QStringLiteral("A vista");

    nlohmann::ordered_json toJson() const;
    bool operator==(const TefPagamentoRequest&) const = default;
};

// The transaction as the TEF service reports it in "respostaLib"."tef".
struct TefTransacaoData {
    QString resultadoTransacao;  // "" when the service sent none
    QString mensagemResultado;   // "" when the service sent none
    std::optional<QString> nsuTransacao;
    std::optional<QString> codigoAutorizacao;
    std::optional<QString> nomeBandeira;
    std::optional<QString> tipoCartao;
    std::optional<QString> formaPagamento;
    std::optional<QString> cnpjCredenciadora;
    std::optional<QString> valorTotal;
    std::optional<QString> panMascarado;
    std::optional<QString> nomeProvedor;
    std::optional<QString> nomeProduto;
    std::optional<QString> dataHoraTransacao;
    std::optional<QString> sequencial;
    std::optional<QString> comprovanteDiferenciadoLoja;
    std::optional<QString> comprovanteDiferenciadoPortador;

    // True exactly when the result code is "0".
    bool isAprovada() const { return resultadoTransacao == QLatin1String("0"); }

    // Reads the object; throws TefFormatError when a member is present with a type other than string.
    static TefTransacaoData fromJson(const nlohmann::json& object);
    // The stored and published form: result and message always, the others only when present.
    nlohmann::ordered_json toJson() const;
    // toJson() as compact UTF-8 text.
    QString toJsonText() const;

    bool operator==(const TefTransacaoData&) const = default;
};

// Reply of "/init".
struct TefResponse {
    bool sucesso = false;
    QString mensagem;

    static TefResponse fromJson(const nlohmann::json& object);
    bool operator==(const TefResponse&) const = default;
};

// Reply of "/pagamento".
struct TefPagamentoResponse : TefResponse {
    bool confirmada = false;  // false when the service did not say
    std::optional<std::int64_t> sequencial;
    std::optional<TefTransacaoData> tef;  // none without "respostaLib" or its "tef"

    static TefPagamentoResponse fromJson(const nlohmann::json& object);
    bool operator==(const TefPagamentoResponse&) const = default;
};

// Reply of "/health".
struct TefHealthResponse {
    QString status;

    // True exactly when the service reports "ok" (case matters).
    bool isOk() const { return status == QLatin1String("ok"); }

    static TefHealthResponse fromJson(const nlohmann::json& object);
    bool operator==(const TefHealthResponse&) const = default;
};

// Reply of "/status".
struct TefStatusResponse {
    QString status;

    static TefStatusResponse fromJson(const nlohmann::json& object);
    bool operator==(const TefStatusResponse&) const = default;
};

}  // namespace zelbo
