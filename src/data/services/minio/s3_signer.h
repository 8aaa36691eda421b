#pragma once
// S3 Signature Version 4: presigned GET URLs and header-signed requests, computed locally.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace zelbo {

// The key pair a request is signed with. The secret never leaves this struct and the signer.
struct S3Credentials {
    QString accessKey;
    QString secretKey;
};

// Header name and value pairs to set on a signed request.
using S3Headers = QList<QPair<QByteArray, QByteArray>>;

// Signs S3 requests (Signature Version 4) for one key pair and region; the time is always given,
// so a test can sign at a fixed instant.
class S3Signer {
public:
    S3Signer(S3Credentials credentials, QString region);

    const QString& region() const { return _region; }

    // Encodes an object name (UTF-8) for a request path: RFC 3986 unreserved bytes stay, '/' stays
    // between segments, everything else becomes %XX in upper case.
    static QByteArray encodePath(const QString& path);
    // Encodes a query key or value: like encodePath, but '/' is encoded too.
    static QByteArray encodeQueryComponent(const QString& text);

    // A presigned GET URL: scheme "http" or "https", host header value (host plus ":port" when the
    // port is not the scheme's default), an already encoded absolute path, a validity in seconds.
    QString presignGet(const QString& scheme, const QString& hostHeader,
                       const QByteArray& encodedPath, int expiresSeconds, const QDateTime& now) const;

    // The headers that sign a request without a body (host, x-amz-content-sha256, x-amz-date,
    // authorization). The query items are given unencoded; an item without value is "key=".
    S3Headers signRequest(const QByteArray& method, const QString& hostHeader,
                          const QByteArray& encodedPath,
                          const QList<QPair<QString, QString>>& query, const QDateTime& now) const;

    // The hex signature of a string to sign on the day of `now` (exposed for the published vectors).
    QByteArray signature(const QByteArray& stringToSign, const QDateTime& now) const;

private:
    QByteArray scope(const QDateTime& now) const;
    QByteArray stringToSign(const QByteArray& canonicalRequest, const QDateTime& now) const;

    S3Credentials _credentials;
    QString _region;
};

}  // namespace zelbo
