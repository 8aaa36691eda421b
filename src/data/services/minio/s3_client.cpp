#include "data/services/minio/s3_client.h"

#include "core/errors.h"
#include "data/services/minio/s3_xml.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

#include <memory>

namespace zelbo {
namespace {

// HTTP status of a finished reply, 0 when no answer came back.
int statusOf(const QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

std::string failureText(QNetworkReply* reply, const char* what)
{
    const int status = statusOf(reply);
    if (status == 0) {
        // Our own transfer limit is the only thing that cancels these requests.
        if (reply->error() == QNetworkReply::OperationCanceledError)
            return std::string(what) + " failed: timed out";
        return std::string(what) + " failed: " + reply->errorString().toStdString();
    }
    std::string text = std::string(what) + " failed: HTTP " + std::to_string(status);
    const QString code = s3::errorCode(reply->readAll());
    if (!code.isEmpty())
        text += " " + code.toStdString();
    return text;
}

// "." and ".." segments would let an object name walk out of its bucket on servers and proxies
// that normalise paths, so such names are refused rather than signed.
void checkObjectName(const QString& object)
{
    for (const QStringView segment : QStringView(object).split(u'/')) {
        if (segment == u"." || segment == u"..")
            throw ZelboException("Object name with a '.' or '..' segment: " + object.toStdString());
    }
}

}  // namespace

S3Client::S3Client(S3Endpoint endpoint, S3Credentials credentials,
                   std::optional<QString> region, QObject* parent)
    : QObject(parent),
      _endpoint(std::move(endpoint)),
      _credentials(std::move(credentials)),
      _fixedRegion(std::move(region)),
      _clock([] { return QDateTime::currentDateTimeUtc(); })
{
}

QByteArray S3Client::objectPath(const QString& bucket, const QString& object)
{
    // The bucket is one segment: a '/' in it must not open another.
    return '/' + S3Signer::encodeQueryComponent(bucket) + '/' + S3Signer::encodePath(object);
}

QNetworkRequest S3Client::_signedRequest(const QByteArray& method, const QByteArray& encodedPath,
                                         const QList<QPair<QString, QString>>& query,
                                         const QString& region) const
{
    QByteArray url = _endpoint.scheme().toLatin1() + "://" + _endpoint.hostHeader().toUtf8()
        + encodedPath;
    QByteArray queryText;
    for (const auto& [key, value] : query) {
        queryText += (queryText.isEmpty() ? "" : "&") + S3Signer::encodeQueryComponent(key) + '='
            + S3Signer::encodeQueryComponent(value);
    }
    if (!queryText.isEmpty())
        url += '?' + queryText;
    QNetworkRequest request(QUrl::fromEncoded(url, QUrl::StrictMode));
    request.setTransferTimeout(static_cast<int>(_timeout.count()));
    // HTTP/1.1 carries the signed Host header exactly as signed (HTTP/2 would restate it).
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    const S3Signer signer(_credentials, region);
    for (const auto& [name, value] :
         signer.signRequest(method, _endpoint.hostHeader(), encodedPath, query, _clock()))
        request.setRawHeader(name, value);
    return request;
}

QCoro::Task<QString> S3Client::presignedGetObject(QString bucket, QString object,
                                                  int expiresSeconds)
{
    checkObjectName(object);
    auto regionLookup = bucketRegion(bucket);
    const QString region = co_await regionLookup;
    const S3Signer signer(_credentials, region);
    co_return signer.presignGet(_endpoint.scheme(), _endpoint.hostHeader(),
                                objectPath(bucket, object), expiresSeconds, _clock());
}

QCoro::Task<> S3Client::statObject(QString bucket, QString object)
{
    checkObjectName(object);
    auto regionLookup = bucketRegion(bucket);
    const QString region = co_await regionLookup;
    const QNetworkRequest request = _signedRequest("HEAD", objectPath(bucket, object), {}, region);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        _network.head(request), [](QNetworkReply* r) { r->deleteLater(); });
    co_await reply.get();
    const int status = statusOf(reply.get());
    if (status < 200 || status >= 300)
        throw ZelboException(failureText(reply.get(), "Object metadata request"));
}

QCoro::Task<QString> S3Client::bucketRegion(QString bucket)
{
    if (_fixedRegion)
        co_return *_fixedRegion;
    if (const auto it = _regions.constFind(bucket); it != _regions.constEnd())
        co_return *it;
    if (!_lookupsInFlight.contains(bucket)) {
        auto lookup = _lookUpRegion(bucket);
        co_return co_await lookup;
    }
    // Another signing is asking already: wait for its answer instead of asking again.
    while (true) {
        auto finished = qCoro(this, &S3Client::regionLookupFinished);
        const auto [doneBucket, region, error] = co_await finished;
        if (doneBucket != bucket)
            continue;
        if (!error.isEmpty())
            throw ZelboException(error.toStdString());
        co_return region;
    }
}

QCoro::Task<QString> S3Client::_lookUpRegion(QString bucket)
{
    _lookupsInFlight.insert(bucket);
    const QNetworkRequest request = _signedRequest(
        "GET", '/' + S3Signer::encodeQueryComponent(bucket), {{QStringLiteral("location"), {}}},
        s3::defaultRegion);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        _network.get(request), [](QNetworkReply* r) { r->deleteLater(); });
    co_await reply.get();
    _lookupsInFlight.remove(bucket);
    const int status = statusOf(reply.get());
    if (status == 0) {
        const std::string error = failureText(reply.get(), "Bucket region request");
        Q_EMIT regionLookupFinished(bucket, {}, QString::fromStdString(error));
        throw ZelboException(error);
    }
    const bool answered = status >= 200 && status < 300;
    const QString region = answered ? s3::regionFromLocation(reply->readAll()) : s3::defaultRegion;
    // A server that cannot say (no permission to ask, no such request) will not say later either;
    // one that is busy or failing (5xx, 408, 429) may: this signing uses the default region, and
    // the next one asks again.
    const bool passing = (status >= 500 && status != 501) || status == 408 || status == 429;
    if (!passing)
        _regions.insert(bucket, region);
    Q_EMIT regionLookupFinished(bucket, region, {});
    co_return region;
}

}  // namespace zelbo
