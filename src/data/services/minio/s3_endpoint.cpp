/*
 * Splits endpoint text and turns it into a checked server address. parseEndpoint only cuts the
 * text and accepts any input; the S3Endpoint constructor does the checking and throws, so a
 * finished object holds a lower-case host that passed one of the two validators and a port in
 * range. The scheme and Host header are derived from the stored TLS flag and port.
 */
#include "data/services/minio/s3_endpoint.h"

#include "core/errors.h"

#include <QStringList>

#include <algorithm>

namespace zelbo {
namespace {

// A decimal integer with an optional sign; an overlong number reads as out of range, not as absent.
std::optional<qint64> readInteger(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < trimmed.size() && (trimmed[i] == u'+' || trimmed[i] == u'-')) {
        negative = trimmed[i] == u'-';
        ++i;
    }
    // Blank text or a lone sign has no digits, so it reads as absent rather than 0.
    if (i == trimmed.size())
        return std::nullopt;
    qint64 value = 0;
    constexpr qint64 cap = 1'000'000'000;  // far above any port: clamp instead of overflowing
    for (; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Clamping after each digit keeps the product near 10^10 at most: "99999999999" ends as
        // 1000000000, which the constructor then refuses as a port.
        value = std::min(cap, value * 10 + (c.unicode() - u'0'));
    }
    return negative ? -value : value;
}

bool isLabel(const QString& label)
{
    if (label.isEmpty() || label.size() > 63)
        return false;
    if (label.front() == u'-' || label.back() == u'-')
        return false;
    for (const QChar c : label) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
            || (c >= u'0' && c <= u'9') || c == u'-';
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace

ParsedEndpoint parseEndpoint(const QString& endpoint)
{
    QString rest = endpoint;
    // The scheme has to go first, or its own ':' would be the split point below.
    if (rest.startsWith(QLatin1String("https://")))
        rest = rest.mid(8);
    else if (rest.startsWith(QLatin1String("http://")))
        rest = rest.mid(7);
    if (!rest.contains(u':'))
        return {rest, std::nullopt};
    const QStringList pieces = rest.split(u':');
    return {pieces.at(0), readInteger(pieces.at(1))};
}

bool isValidIpv4Address(const QString& host)
{
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        // At most three digits remain after this check, so toInt() cannot overflow.
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part)
            if (c < u'0' || c > u'9')
                return false;
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

bool isValidDomainName(const QString& host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    // split() keeps empty pieces, so "a..b" and "a." fail in isLabel.
    const QStringList labels = host.split(u'.');
    for (const QString& label : labels)
        if (!isLabel(label))
            return false;
    // "999.1.1.1" is a broken address, not a name.
    const QString& last = labels.back();
    return std::any_of(last.begin(), last.end(), [](QChar c) { return !c.isDigit(); });
}

S3Endpoint::S3Endpoint(const QString& host, std::optional<qint64> port, bool useSSL)
    : _host(host.toLower()), _port(useSSL ? 443 : 80), _useSSL(useSSL)
{
    // Lower case: URL parsers lower-case the host, and the signed Host header must match it.
    if (!isValidIpv4Address(_host) && !isValidDomainName(_host))
        throw ZelboException("Invalid endpoint host: \"" + host.toStdString() + "\"");
    if (port) {
        // A negative value can arrive here, since readInteger accepts a sign.
        if (*port < 0 || *port > 65535)
            throw ZelboException("Invalid endpoint port: " + std::to_string(*port));
        _port = static_cast<int>(*port);
    }
}

QString S3Endpoint::scheme() const
{
    return _useSSL ? QStringLiteral("https") : QStringLiteral("http");
}

QString S3Endpoint::hostHeader() const
{
    // HTTP clients leave a default port out of the Host header, and the signature covers that
    // header. Port 443 is therefore dropped with TLS but kept as ":443" without it.
    if (_port == (_useSSL ? 443 : 80))
        return _host;
    return _host + u':' + QString::number(_port);
}

}  // namespace zelbo
