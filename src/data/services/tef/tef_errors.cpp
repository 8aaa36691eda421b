/*
 * Builds the exception of a failed HTTP exchange and gives each failure kind a readable name.
 */
#include "data/services/tef/tef_errors.h"

namespace zelbo {

// An empty message falls back to the kind's name: badStatus without a message makes what() return
// "bad status".
TefHttpError::TefHttpError(TefHttpErrorKind kind, const QString& message, std::optional<int> statusCode)
    : std::runtime_error((message.isEmpty() ? tefHttpErrorKindName(kind) : message).toStdString())
    , _kind(kind)
    , _statusCode(statusCode)
{
}

QString tefHttpErrorKindName(TefHttpErrorKind kind)
{
    switch (kind) {
    case TefHttpErrorKind::badStatus:
        return QStringLiteral("bad status");
    case TefHttpErrorKind::connectionError:
        return QStringLiteral("connection error");
    case TefHttpErrorKind::connectionTimeout:
        return QStringLiteral("connection timeout");
    case TefHttpErrorKind::replyTimeout:
        return QStringLiteral("reply timeout");
    case TefHttpErrorKind::cancelled:
        return QStringLiteral("cancelled");
    // Leaves the switch to share the final return with values outside the enumeration.
    case TefHttpErrorKind::other:
        break;
    }
    return QStringLiteral("unknown");
}

}  // namespace zelbo
