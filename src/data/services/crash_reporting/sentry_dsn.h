#pragma once
// The address of the crash-report server and the project's public key, read from a DSN.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace zelbo {

// A parsed DSN: scheme://<32-hex public key>@host[:port][/prefix]/<numeric project id>.
struct SentryDsn {
    QString scheme;
    QString publicKey;
    QString host;
    int port = -1;
    QString pathPrefix;  // empty, or "/segment..." in front of the project id
    QString projectId;

    // Parses a DSN; on refusal returns nothing and, when given, fills error with a one-line reason.
    static std::optional<SentryDsn> parse(const QString& text, QString* error = nullptr);

    // Where envelopes are posted: <prefix>/api/<project>/envelope/.
    QUrl envelopeUrl() const;
    // The value of the X-Sentry-Auth header for the given client name ("name/version").
    QByteArray authHeader(const QString& clientName) const;
    // The DSN written back in its canonical form.
    QString toString() const;
};

}  // namespace zelbo
