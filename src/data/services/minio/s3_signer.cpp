/*
 * Computes S3 signatures from its arguments alone, with no network access or clock of its own.
 * presignGet and signRequest each build a canonical request, then pass it through stringToSign and
 * signature; the first puts the result in the URL, the second in an Authorization header. The
 * server rebuilds the same text from the request it receives, so encoding, query order and header
 * values must agree byte for byte. One call uses the same time throughout, because the day enters
 * both the scope and the signing key.
 */
#include "data/services/minio/s3_signer.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <algorithm>

namespace zelbo {
namespace {

constexpr char kAlgorithm[] = "AWS4-HMAC-SHA256";
constexpr char kService[] = "s3";
// Hash of an empty body: every request we sign carries none.
constexpr char kEmptyPayloadHash[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
        || c == '_' || c == '.' || c == '~';
}

QByteArray encodeBytes(const QByteArray& bytes, bool keepSlash)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (isUnreserved(c) || (keepSlash && c == '/')) {
            out.append(c);
        } else {
            // Plain char may be signed; without the cast a byte above 0x7F could give a negative
            // table index. The UTF-8 bytes C3 A9 become "%C3%A9".
            const auto byte = static_cast<unsigned char>(c);
            out.append('%');
            out.append(hex[byte >> 4]);
            out.append(hex[byte & 0x0F]);
        }
    }
    return out;
}

// Qt takes the message before the key, the reverse of this helper. The result is raw bytes,
// because it serves as the key of the next step.
QByteArray hmac(const QByteArray& key, const QByteArray& message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

QByteArray sha256Hex(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

QByteArray amzDate(const QDateTime& now)
{
    // The conversion to UTC can change the day: 01:30 at UTC+2 is 23:30 of the day before.
    // dateStamp converts the same way, so both texts name the same day.
    return now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

QByteArray dateStamp(const QDateTime& now)
{
    return now.toUTC().toString(QStringLiteral("yyyyMMdd")).toLatin1();
}

// Sorted "key=value" pairs joined by '&', both sides encoded.
QByteArray canonicalQuery(QList<QPair<QByteArray, QByteArray>> encoded)
{
    // Pairs compare by key, then by value. Sorting happens after encoding because the signature is
    // defined over the encoded order.
    std::sort(encoded.begin(), encoded.end());
    QByteArray out;
    for (const auto& [key, value] : encoded) {
        if (!out.isEmpty())
            out.append('&');
        out.append(key).append('=').append(value);
    }
    return out;
}

}  // namespace

S3Signer::S3Signer(S3Credentials credentials, QString region)
    : _credentials(std::move(credentials)), _region(std::move(region))
{
}

QByteArray S3Signer::encodePath(const QString& path)
{
    return encodeBytes(path.toUtf8(), true);
}

QByteArray S3Signer::encodeQueryComponent(const QString& text)
{
    return encodeBytes(text.toUtf8(), false);
}

QByteArray S3Signer::scope(const QDateTime& now) const
{
    // The parts and their order must match the key chain in signature(), or the server derives
    // another key.
    return dateStamp(now) + '/' + _region.toUtf8() + '/' + kService + "/aws4_request";
}

QByteArray S3Signer::stringToSign(const QByteArray& canonicalRequest, const QDateTime& now) const
{
    return QByteArray(kAlgorithm) + '\n' + amzDate(now) + '\n' + scope(now) + '\n'
        + sha256Hex(canonicalRequest);
}

QByteArray S3Signer::signature(const QByteArray& toSign, const QDateTime& now) const
{
    // Each HMAC keys the next one: day, region, service, then the fixed ending. Only the last
    // result is turned into hex.
    const QByteArray dateKey = hmac("AWS4" + _credentials.secretKey.toUtf8(), dateStamp(now));
    const QByteArray regionKey = hmac(dateKey, _region.toUtf8());
    const QByteArray serviceKey = hmac(regionKey, kService);
    const QByteArray signingKey = hmac(serviceKey, "aws4_request");
    return hmac(signingKey, toSign).toHex();
}

QString S3Signer::presignGet(const QString& scheme, const QString& hostHeader,
                             const QByteArray& encodedPath, int expiresSeconds,
                             const QDateTime& now) const
{
    const QByteArray credential = _credentials.accessKey.toUtf8() + '/' + scope(now);
    const QByteArray query = canonicalQuery({
        {"X-Amz-Algorithm", kAlgorithm},
        {"X-Amz-Credential", encodeBytes(credential, false)},
        {"X-Amz-Date", amzDate(now)},
        {"X-Amz-Expires", QByteArray::number(expiresSeconds)},
        {"X-Amz-SignedHeaders", "host"},
    });
    // The empty line ends the header block; after it come the signed header names and the marker
    // that stands in for a body hash.
    const QByteArray canonicalRequest = "GET\n" + encodedPath + '\n' + query + '\n' + "host:"
        + hostHeader.toUtf8() + "\n\nhost\nUNSIGNED-PAYLOAD";
    const QByteArray sig = signature(stringToSign(canonicalRequest, now), now);
    // The signature is appended last since it cannot cover itself; the query is reused exactly as
    // signed.
    return scheme + QStringLiteral("://") + hostHeader + QString::fromLatin1(encodedPath) + u'?'
        + QString::fromLatin1(query) + QStringLiteral("&X-Amz-Signature=")
        + QString::fromLatin1(sig);
}

S3Headers S3Signer::signRequest(const QByteArray& method, const QString& hostHeader,
                                const QByteArray& encodedPath,
                                const QList<QPair<QString, QString>>& query,
                                const QDateTime& now) const
{
    QList<QPair<QByteArray, QByteArray>> encodedQuery;
    // An item such as ("location", "") is signed as "location=".
    for (const auto& [key, value] : query)
        encodedQuery.append({encodeQueryComponent(key), encodeQueryComponent(value)});
    const QByteArray date = amzDate(now);
    const QByteArray host = hostHeader.toUtf8();
    // Names are lower case and sorted, and the header lines below must follow the same order.
    const QByteArray signedHeaders = "host;x-amz-content-sha256;x-amz-date";
    const QByteArray canonicalRequest = method + '\n' + encodedPath + '\n'
        + canonicalQuery(encodedQuery) + '\n' + "host:" + host + '\n'
        + "x-amz-content-sha256:" + kEmptyPayloadHash + '\n' + "x-amz-date:" + date + "\n\n"
        + signedHeaders + '\n' + kEmptyPayloadHash;
    const QByteArray sig = signature(stringToSign(canonicalRequest, now), now);
    const QByteArray authorization = QByteArray(kAlgorithm) + " Credential="
        + _credentials.accessKey.toUtf8() + '/' + scope(now) + ", SignedHeaders=" + signedHeaders
        + ", Signature=" + sig;
    // The first three values are the signed ones, so they must be sent unchanged.
    return {
        {"Host", host},
        {"x-amz-content-sha256", kEmptyPayloadHash},
        {"x-amz-date", date},
        {"Authorization", authorization},
    };
}

}  // namespace zelbo
