#pragma once
// A small S3 client: presigned GET URLs, object metadata (HEAD) and bucket region discovery.

#include "data/services/minio/s3_endpoint.h"
#include "data/services/minio/s3_signer.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>

#include <chrono>
#include <functional>
#include <optional>

namespace zelbo {

// Talks to one S3-compatible server with one key pair, path-style. Lives on the UI thread.
//
// Region: a bucket's region is asked once from the server (GET /bucket?location, signed for
// us-east-1 as S3 expects) and kept for the client's life. A server that answers that request
// with an error status (no permission for it, not supported) is taken to be in us-east-1, the
// default of S3-compatible servers, and that is kept too; a server that cannot be reached, or
// answers that it is busy or failing (5xx but 501, 408, 429), is taken to be in us-east-1 for
// that signing only, and the next signing asks again. Lookups for the same bucket in flight together share one request.
class S3Client : public QObject {
    Q_OBJECT
public:
    // `region` fixes the region and skips the lookup.
    S3Client(S3Endpoint endpoint, S3Credentials credentials,
             std::optional<QString> region = std::nullopt, QObject* parent = nullptr);

    const S3Endpoint& endpoint() const { return _endpoint; }

    // The clock used to date signatures (tests pin it).
    void setClock(std::function<QDateTime()> clock) { _clock = std::move(clock); }
    // Limit on each request this client sends itself (HEAD, region lookup).
    void setRequestTimeout(std::chrono::milliseconds timeout) { _timeout = timeout; }

    // A presigned GET URL for `object` in `bucket`, valid `expiresSeconds` from now.
    // Throws ZelboException when the region cannot be learnt.
    QCoro::Task<QString> presignedGetObject(QString bucket, QString object, int expiresSeconds);

    // Asks for the metadata of an object; returns normally when it exists, throws ZelboException
    // for any failure (missing, refused, unreachable, timed out).
    QCoro::Task<> statObject(QString bucket, QString object);

    // The region of `bucket` (see the class comment).
    QCoro::Task<QString> bucketRegion(QString bucket);

    // The encoded request path of an object: "/" + bucket + "/" + object, each segment encoded.
    static QByteArray objectPath(const QString& bucket, const QString& object);

signals:
    // A region lookup ended: with the region, or with an error text (region then empty).
    void regionLookupFinished(const QString& bucket, const QString& region, const QString& error);

private:
    QCoro::Task<QString> _lookUpRegion(QString bucket);
    QNetworkRequest _signedRequest(const QByteArray& method, const QByteArray& encodedPath,
                                   const QList<QPair<QString, QString>>& query,
                                   const QString& region) const;

    S3Endpoint _endpoint;
    S3Credentials _credentials;
    std::optional<QString> _fixedRegion;
    QHash<QString, QString> _regions;
    QSet<QString> _lookupsInFlight;
    std::function<QDateTime()> _clock;
    std::chrono::milliseconds _timeout{10000};
    QNetworkAccessManager _network;
};

}  // namespace zelbo
