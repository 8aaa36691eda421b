#pragma once
// Failures of a TEF call: transport failures of the HTTP exchange, and replies that cannot be read.

#include "core/errors.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace zelbo {

// How an HTTP exchange with the TEF service failed.
enum class TefHttpErrorKind {
    badStatus,          // an answer with a status outside 200-299
    connectionError,    // the service could not be reached (refused, unknown host, closed early)
    connectionTimeout,  // no connection within the connection limit
    replyTimeout,       // no complete reply within the reply limit after the request was sent
    cancelled,          // the call was aborted (the client was dropped)
    other,              // any other transport failure
};

// A failure of the HTTP client; callers tell the kinds apart to choose what the customer sees.
class TefHttpError : public std::runtime_error {
public:
    TefHttpError(TefHttpErrorKind kind, const QString& message, std::optional<int> statusCode = {});

    TefHttpErrorKind kind() const { return _kind; }
    // The HTTP status of a badStatus failure.
    std::optional<int> statusCode() const { return _statusCode; }
    // The client's own description of the failure (never empty).
    QString message() const { return QString::fromUtf8(what()); }

private:
    TefHttpErrorKind _kind;
    std::optional<int> _statusCode;
};

// The short English name of a failure kind.
QString tefHttpErrorKindName(TefHttpErrorKind kind);

// A reply that is not a JSON object or has a member of the wrong type.
class TefFormatError : public ZelboException {
public:
    explicit TefFormatError(const std::string& message) : ZelboException(message) {}
};

}  // namespace zelbo
