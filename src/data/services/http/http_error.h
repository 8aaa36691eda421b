#pragma once
// How an HTTP exchange failed, for every HTTP client of the kiosk (the TEF client, the status page's
// reachability check).

#include <QString>

#include <optional>
#include <stdexcept>

namespace zelbo {

// How an HTTP exchange failed.
enum class HttpErrorKind {
    badStatus,          // an answer with a status the caller does not accept
    invalidUrl,         // the address is not an http(s) URL with a host
    connectionError,    // the server could not be reached (refused, unknown host, closed early)
    connectionTimeout,  // no connection within the connection limit
    replyTimeout,       // no complete reply within the reply limit after the request was sent
    cancelled,          // the call was aborted (the client was dropped)
    other,              // any other transport failure
};

// A failure of an HTTP client; callers tell the kinds apart to choose what they show.
class HttpError : public std::runtime_error {
public:
    // An empty message stands for the kind's name.
    HttpError(HttpErrorKind kind, const QString& message, std::optional<int> statusCode = {});

    HttpErrorKind kind() const { return _kind; }
    // The HTTP status of a badStatus failure.
    std::optional<int> statusCode() const { return _statusCode; }
    // The client's own description of the failure (never empty).
    QString message() const { return QString::fromUtf8(what()); }

private:
    HttpErrorKind _kind;
    std::optional<int> _statusCode;
};

// The short English name of a failure kind: "bad status", "invalid URL", "connection error", ...
QString httpErrorKindName(HttpErrorKind kind);

}  // namespace zelbo
