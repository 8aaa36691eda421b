/*
 * Splits a DSN into its parts and builds the post address, the auth header value and the DSN text
 * from them. parse() checks the parts in turn and stops at the first that does not fit, so the
 * reason names only that one. The builders check nothing themselves and rely on fields as parse()
 * fills them.
 */
#include "data/services/crash_reporting/sentry_dsn.h"

#include <QRegularExpression>

namespace zelbo {
namespace {

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

}  // namespace

std::optional<SentryDsn> SentryDsn::parse(const QString& text, QString* error)
{
    const QString trimmed = text.trimmed();
    // Strict mode refuses malformed input that Qt's default tolerant mode would try to repair.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (trimmed.isEmpty() || !url.isValid()) {
        fail(error, QStringLiteral("not a URL"));
        return std::nullopt;
    }
    SentryDsn dsn;
    dsn.scheme = url.scheme().toLower();
    if (dsn.scheme != QLatin1String("https") && dsn.scheme != QLatin1String("http")) {
        fail(error, QStringLiteral("scheme must be https or http"));
        return std::nullopt;
    }
    static const QRegularExpression hexKey(QStringLiteral("^[0-9a-fA-F]{32}$"));
    dsn.publicKey = url.userName();
    if (!hexKey.match(dsn.publicKey).hasMatch()) {
        fail(error, QStringLiteral("public key must be 32 hexadecimal digits"));
        return std::nullopt;
    }
    // A DSN with a secret part is the old private form: it must never travel with events.
    if (!url.password().isEmpty()) {
        fail(error, QStringLiteral("DSN carries a secret key; use the public DSN"));
        return std::nullopt;
    }
    dsn.host = url.host();
    if (dsn.host.isEmpty()) {
        fail(error, QStringLiteral("host is missing"));
        return std::nullopt;
    }
    // -1 means that no port was given; setPort(-1) later leaves it out of the built URLs again.
    dsn.port = url.port(-1);
    if (url.hasQuery() || url.hasFragment()) {
        fail(error, QStringLiteral("DSN must not have a query or fragment"));
        return std::nullopt;
    }
    // The last numeric segment is the project id and everything before it the prefix: "/relay/42/"
    // gives "/relay" and "42", while "/42" gives an empty prefix and "42".
    static const QRegularExpression pathForm(QStringLiteral("^((?:/[^/]+)*)/([0-9]+)/?$"));
    const auto match = pathForm.match(url.path());
    if (!match.hasMatch()) {
        fail(error, QStringLiteral("path must end with a numeric project id"));
        return std::nullopt;
    }
    dsn.pathPrefix = match.captured(1);
    dsn.projectId = match.captured(2);
    return dsn;
}

QUrl SentryDsn::envelopeUrl() const
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    url.setPort(port);
    // Prefix "/relay" and project "42" give "/relay/api/42/envelope/".
    url.setPath(pathPrefix + QStringLiteral("/api/") + projectId + QStringLiteral("/envelope/"));
    return url;
}

QByteArray SentryDsn::authHeader(const QString& clientName) const
{
    // Passing both values to one arg() call replaces them together, so a "%1" inside a value is
    // not expanded.
    return QStringLiteral("Sentry sentry_version=7, sentry_key=%1, sentry_client=%2")
        .arg(publicKey, clientName)
        .toUtf8();
}

// The result can differ from the parsed text: the scheme is lower case and a trailing slash is
// dropped.
QString SentryDsn::toString() const
{
    QUrl url;
    url.setScheme(scheme);
    url.setUserName(publicKey);
    url.setHost(host);
    url.setPort(port);
    url.setPath(pathPrefix + QLatin1Char('/') + projectId);
    return url.toString();
}

}  // namespace zelbo
