#pragma once
// The status page's check of the back-office API: one plain GET of its base address, with its own
// limits on connecting and on waiting for the answer.

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <stdexcept>

namespace zelbo {

// A GET that got no answer: the HTTP client's failure, told apart by kind.
class HttpClientError : public std::runtime_error {
public:
    enum class Kind { invalidUrl, connectionTimeout, receiveTimeout, connectionError, cancelled, other };

    // An empty message stands for the kind's name.
    HttpClientError(Kind kind, const QString& message);

    Kind kind() const { return _kind; }
    // The client's own message, or the kind's name when it had none.
    QString message() const { return QString::fromUtf8(what()); }

    // "invalid URL", "connection timeout", "receive timeout", ...
    static QString kindName(Kind kind);

private:
    Kind _kind;
};

// GETs `url` (no path added, no headers of ours) on a client of its own and yields the answer's HTTP
// status, whatever it is. No connection within `connectTimeout`, or no complete answer within
// `receiveTimeout` after the request went out, a refused connection or an unusable URL throw
// HttpClientError. Redirects are not followed: a redirect is an answer too.
QCoro::Task<int> fetchHttpStatus(QString url, std::chrono::milliseconds connectTimeout,
                                 std::chrono::milliseconds receiveTimeout);

}  // namespace zelbo
