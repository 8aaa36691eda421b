#pragma once
// The kiosk's side of the TEF service: four HTTP calls with JSON bodies.

#include "data/services/tef/tef_errors.h"
#include "data/services/tef/tef_models.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>

class QObject;

namespace zelbo {

// Calls "/init", "/pagamento", "/status" and "/health" of one TEF service. Lives on the UI thread.
// A call either yields its reply record or throws HttpError (transport, status, time-outs) or
// TefFormatError (a reply that cannot be read). The client neither retries nor logs.
class TefClient {
public:
    static constexpr std::chrono::milliseconds defaultConnectTimeout{30'000};
    static constexpr std::chrono::milliseconds defaultReplyTimeout{180'000};

    // connectTimeout bounds the wait for the connection (until the request is sent); replyTimeout
    // bounds the wait for the whole reply after that.
    TefClient(QUrl baseUrl, QString apiKey, std::chrono::milliseconds connectTimeout = defaultConnectTimeout,
        std::chrono::milliseconds replyTimeout = defaultReplyTimeout);
    // Calls still running end as cancelled.
    ~TefClient();
    TefClient(const TefClient&) = delete;
    TefClient& operator=(const TefClient&) = delete;

    QCoro::Task<TefResponse> init(TefInitRequest request);
    QCoro::Task<TefPagamentoResponse> pagamento(TefPagamentoRequest request);
    QCoro::Task<TefStatusResponse> status();
    QCoro::Task<TefHealthResponse> health();

    const QUrl& baseUrl() const { return _baseUrl; }
    std::chrono::milliseconds connectTimeout() const { return _connectTimeout; }
    std::chrono::milliseconds replyTimeout() const { return _replyTimeout; }

private:
    // One exchange; yields the reply's JSON object. Touches no member after its first suspension,
    // so that the destructor may end it synchronously.
    QCoro::Task<nlohmann::json> _exchange(QByteArray verb, QString path, QByteArray body);
    QUrl _urlFor(const QString& path) const;

    QUrl _baseUrl;
    QByteArray _apiKey;
    std::chrono::milliseconds _connectTimeout;
    std::chrono::milliseconds _replyTimeout;
    // Parent of each running exchange's network manager.
    std::unique_ptr<QObject> _exchanges;
};

}  // namespace zelbo
