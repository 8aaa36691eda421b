#pragma once
// Whether an HTTP server answers at all: one plain GET of an address, with its own limits on
// connecting and on waiting for the answer (the status page's check of the back-office API).

#include "data/services/http/http_error.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace zelbo {

// GETs `url` (no path added, no headers of ours) on a client of its own and yields the answer's HTTP
// status, whatever it is. No connection within `connectTimeout`, or no complete answer within
// `receiveTimeout` after the request went out, a refused connection or an unusable URL throw
// HttpError (connectionTimeout, replyTimeout, connectionError, invalidUrl; cancelled or other for the
// rest). Redirects are not followed: a redirect is an answer too.
QCoro::Task<int> fetchHttpStatus(QString url, std::chrono::milliseconds connectTimeout,
                                 std::chrono::milliseconds receiveTimeout);

}  // namespace zelbo
