#include "data/services/tef/tef_client.h"

#include "core/shared_qobject.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QIODevice>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace zelbo {
namespace {

// What happened to one exchange while it ran; shared with the signal handlers of its reply.
struct ExchangeProgress {
    enum class Expired { none, connect, reply };
    Expired expired = Expired::none;
    bool requestSent = false;
};

// A request body that can be read once only. Qt's HTTP layer sends a request again by itself when
// the connection drops before the reply begins; a payment sent twice may be charged twice, so a
// body that cannot be rewound turns that second sending into a failure of the call.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray data)
        : _data(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return _data.size() - _read + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        const qint64 count = std::min<qint64>(max, _data.size() - _read);
        std::memcpy(out, _data.constData() + _read, std::size_t(count));
        _read += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray _data;
    qint64 _read = 0;
};

QString formatLimit(std::chrono::milliseconds limit)
{
    if (limit.count() % 1000 == 0)
        return QStringLiteral("%1 s").arg(limit.count() / 1000);
    return QStringLiteral("%1 ms").arg(limit.count());
}

// Whether the content type names JSON (application/json or a +json subtype), parameters ignored.
bool isJsonContentType(const QByteArray& header)
{
    const QByteArray mediaType = header.split(';').first().trimmed().toLower();
    return mediaType == "application/json" || (mediaType.startsWith("application/") && mediaType.endsWith("+json"));
}

[[noreturn]] void throwTransportFailure(const QNetworkReply& reply, const ExchangeProgress& progress)
{
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::OperationCanceledError)
        throw HttpError(HttpErrorKind::cancelled, QStringLiteral("The TEF request was cancelled"));
    // Network and proxy failures before the request went out mean the service was not reached.
    if (!progress.requestSent && error < QNetworkReply::ContentAccessDenied)
        throw HttpError(HttpErrorKind::connectionError, reply.errorString());
    throw HttpError(HttpErrorKind::other, reply.errorString());
}

nlohmann::json readJsonObject(QNetworkReply& reply)
{
    const QByteArray contentType = reply.rawHeader("Content-Type");
    if (!isJsonContentType(contentType)) {
        throw TefFormatError("Invalid TEF reply: content type is not JSON ("
            + (contentType.isEmpty() ? std::string("none") : contentType.toStdString()) + ")");
    }
    const QByteArray body = reply.readAll();
    nlohmann::json document = nlohmann::json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (document.is_discarded())
        throw TefFormatError("Invalid TEF reply: body is not valid JSON");
    if (!document.is_object())
        throw TefFormatError("Invalid TEF reply: body is not a JSON object");
    return document;
}

}  // namespace

TefClient::TefClient(QUrl baseUrl, QString apiKey, std::chrono::milliseconds connectTimeout,
    std::chrono::milliseconds replyTimeout)
    : _baseUrl(std::move(baseUrl))
    , _apiKey(apiKey.toUtf8())
    , _connectTimeout(connectTimeout)
    , _replyTimeout(replyTimeout)
    , _exchanges(std::make_unique<QObject>())
{
}

TefClient::~TefClient()
{
    // Replies are grandchildren of _exchanges: end them first, so that no awaiting call is left hanging.
    const auto replies = _exchanges->findChildren<QNetworkReply*>();
    for (QNetworkReply* reply : replies) {
        if (reply->isRunning())
            reply->abort();
    }
}

QCoro::Task<TefResponse> TefClient::init(TefInitRequest request)
{
    auto exchange = _exchange("POST", QStringLiteral("/init"),
                              QByteArray::fromStdString(request.toJson().dump()));
    const nlohmann::json reply = co_await exchange;
    co_return TefResponse::fromJson(reply);
}

QCoro::Task<TefPagamentoResponse> TefClient::pagamento(TefPagamentoRequest request)
{
    auto exchange = _exchange("POST", QStringLiteral("/pagamento"),
                              QByteArray::fromStdString(request.toJson().dump()));
    const nlohmann::json reply = co_await exchange;
    co_return TefPagamentoResponse::fromJson(reply);
}

QCoro::Task<TefStatusResponse> TefClient::status()
{
    auto exchange = _exchange("GET", QStringLiteral("/status"), {});
    const nlohmann::json reply = co_await exchange;
    co_return TefStatusResponse::fromJson(reply);
}

QCoro::Task<TefHealthResponse> TefClient::health()
{
    auto exchange = _exchange("GET", QStringLiteral("/health"), {});
    const nlohmann::json reply = co_await exchange;
    co_return TefHealthResponse::fromJson(reply);
}

QUrl TefClient::_urlFor(const QString& path) const
{
    QUrl url = _baseUrl;
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    return url;
}

QCoro::Task<nlohmann::json> TefClient::_exchange(QByteArray verb, QString path, QByteArray body)
{
    QNetworkRequest request(_urlFor(path));
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("X-API-Key", _apiKey);
    request.setRawHeader("Accept", "application/json");
    // A redirect is a bad status here: the key must not travel to another address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Every call on a connection of its own. A service may close the connection after its reply
    // without saying so; a request written into it would make Qt send the request again, which the
    // body below refuses. Asking for the close is not enough for that reason, and Qt keeps idle
    // connections per manager: a manager of its own per call is what guarantees a fresh connection.
    request.setRawHeader("Connection", "close");
    std::unique_ptr<QNetworkAccessManager, DeleteLater> manager(new QNetworkAccessManager(_exchanges.get()));

    std::unique_ptr<QNetworkReply, DeleteLater> reply;
    if (verb == "GET") {
        reply.reset(manager->get(request));
    } else {
        // The client does not retry: the body is streamed once, never kept for a second sending.
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        auto* device = new OneShotBody(std::move(body));
        reply.reset(manager->post(request, device));
        device->setParent(reply.get());
    }
    QNetworkReply* const rawReply = reply.get();
    const auto connectLimit = _connectTimeout;
    const auto replyLimit = _replyTimeout;

    // Qt's transfer time-out cannot tell connecting from waiting: the connection limit runs until
    // the request has been sent, the reply limit from then on.
    auto progress = std::make_shared<ExchangeProgress>();
    auto* connectTimer = new QTimer(rawReply);
    auto* replyTimer = new QTimer(rawReply);
    for (QTimer* timer : {connectTimer, replyTimer}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connectTimer->setInterval(connectLimit);
    replyTimer->setInterval(replyLimit);
    QObject::connect(connectTimer, &QTimer::timeout, rawReply, [rawReply, progress] {
        progress->expired = ExchangeProgress::Expired::connect;
        rawReply->abort();
    });
    QObject::connect(replyTimer, &QTimer::timeout, rawReply, [rawReply, progress] {
        progress->expired = ExchangeProgress::Expired::reply;
        rawReply->abort();
    });
    QObject::connect(rawReply, &QNetworkReply::requestSent, rawReply, [progress, connectTimer, replyTimer] {
        progress->requestSent = true;
        // A request sent again on a fresh connection keeps the reply limit already running.
        if (connectTimer->isActive()) {
            connectTimer->stop();
            replyTimer->start();
        }
    });
    connectTimer->start();

    co_await rawReply;
    connectTimer->stop();
    replyTimer->stop();

    switch (progress->expired) {
    case ExchangeProgress::Expired::connect:
        throw HttpError(HttpErrorKind::connectionTimeout,
            QStringLiteral("No connection to the TEF service within %1").arg(formatLimit(connectLimit)));
    case ExchangeProgress::Expired::reply:
        throw HttpError(HttpErrorKind::replyTimeout,
            QStringLiteral("No reply from the TEF service within %1").arg(formatLimit(replyLimit)));
    case ExchangeProgress::Expired::none:
        break;
    }

    const QVariant statusAttribute = rawReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (statusAttribute.isValid()) {
        const int statusCode = statusAttribute.toInt();
        if (statusCode < 200 || statusCode > 299) {
            const QString reason = rawReply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            throw HttpError(HttpErrorKind::badStatus,
                QStringLiteral("HTTP %1 %2").arg(statusCode).arg(reason).trimmed(), statusCode);
        }
    }
    if (rawReply->error() != QNetworkReply::NoError)
        throwTransportFailure(*rawReply, *progress);
    co_return readJsonObject(*rawReply);
}

}  // namespace zelbo
