/*
 * Gives an HTTP failure its text: an empty message is replaced by the kind's name before it
 * reaches the base class, so `what()` has something to show.
 */
#include "data/services/http/http_error.h"

namespace zelbo {

HttpError::HttpError(HttpErrorKind kind, const QString& message, std::optional<int> statusCode)
    : std::runtime_error((message.isEmpty() ? httpErrorKindName(kind) : message).toStdString())
    , _kind(kind)
    , _statusCode(statusCode)
{
}

QString httpErrorKindName(HttpErrorKind kind)
{
    // There is no default label, so a compiler that checks enum switches can point out a kind
    // added later; `other` reaches the last return.
    switch (kind) {
    case HttpErrorKind::badStatus:
        return QStringLiteral("bad status");
    case HttpErrorKind::invalidUrl:
        return QStringLiteral("invalid URL");
    case HttpErrorKind::connectionError:
        return QStringLiteral("connection error");
    case HttpErrorKind::connectionTimeout:
        return QStringLiteral("connection timeout");
    case HttpErrorKind::replyTimeout:
        return QStringLiteral("reply timeout");
    case HttpErrorKind::cancelled:
        return QStringLiteral("cancelled");
    case HttpErrorKind::other:
        break;
    }
    return QStringLiteral("unknown");
}

}  // namespace zelbo
