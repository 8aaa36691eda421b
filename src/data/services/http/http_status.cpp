/*
 * Performs a single GET and reduces its outcome to a status code or an HttpError. Two timers
 * divide the wait: one runs until the request has gone out, the other from then until the reply is
 * complete. Whichever fires records itself in a shared flag and aborts the reply, which wakes the
 * coroutine. That flag, the status and Qt's error are then examined in this order.
 */
#include "data/services/http/http_status.h"

#include "core/shared_qobject.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace zelbo {
namespace {

QString formatLimit(std::chrono::milliseconds limit)
{
    // Whole seconds are shown as seconds: 5000 gives "5 s", 1500 gives "1500 ms".
    if (limit.count() % 1000 == 0)
        return QStringLiteral("%1 s").arg(limit.count() / 1000);
    return QStringLiteral("%1 ms").arg(limit.count());
}

}  // namespace

QCoro::Task<int> fetchHttpStatus(QString url, std::chrono::milliseconds connectTimeout,
                                 std::chrono::milliseconds receiveTimeout)
{
    const QUrl target(url, QUrl::StrictMode);
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || target.host().isEmpty()) {
        throw HttpError(HttpErrorKind::invalidUrl,
                              QStringLiteral("Invalid URL: \"%1\"").arg(url));
    }

    // A client of its own: nothing shared with the other services, nothing kept after the check.
    // Deleted later: the coroutine resumes inside the reply's own finished signal.
    std::unique_ptr<QNetworkAccessManager, DeleteLater> manager(new QNetworkAccessManager);
    QNetworkRequest request(target);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* const reply = manager->get(request);

    enum class Expired { none, connect, receive };
    auto expired = std::make_shared<Expired>(Expired::none);
    auto* connectTimer = new QTimer(reply);
    auto* receiveTimer = new QTimer(reply);
    for (QTimer* timer : {connectTimer, receiveTimer}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connectTimer->setInterval(connectTimeout);
    receiveTimer->setInterval(receiveTimeout);
    // The flag is set before the abort because abort() emits finished, which can resume the
    // coroutine and have it read the flag at once.
    QObject::connect(connectTimer, &QTimer::timeout, reply, [reply, expired] {
        *expired = Expired::connect;
        reply->abort();
    });
    QObject::connect(receiveTimer, &QTimer::timeout, reply, [reply, expired] {
        *expired = Expired::receive;
        reply->abort();
    });
    auto requestSent = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [connectTimer, receiveTimer, requestSent] {
        *requestSent = true;
        // Qt can emit requestSent more than once for a reply; the test keeps a repeat from
        // starting the receive limit afresh.
        if (connectTimer->isActive()) {
            connectTimer->stop();
            receiveTimer->start();
        }
    });
    connectTimer->start();

    co_await reply;
    connectTimer->stop();
    receiveTimer->stop();
    std::unique_ptr<QNetworkReply, DeleteLater> owned(reply);

    // Timeouts come first: a reply aborted halfway through its body may already carry a status
    // such as 200, which must not pass as an answer.
    switch (*expired) {
    case Expired::connect:
        throw HttpError(HttpErrorKind::connectionTimeout,
                              QStringLiteral("No connection within %1").arg(formatLimit(connectTimeout)));
    case Expired::receive:
        throw HttpError(HttpErrorKind::replyTimeout,
                              QStringLiteral("No answer within %1").arg(formatLimit(receiveTimeout)));
    case Expired::none:
        break;
    }
    const QVariant status = owned->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt reports a 404 or 500 as an error too, so the status is looked at before the error and
    // such an answer is returned, not thrown.
    if (status.isValid())
        co_return status.toInt();
    const QNetworkReply::NetworkError error = owned->error();
    if (error == QNetworkReply::OperationCanceledError)
        throw HttpError(HttpErrorKind::cancelled, owned->errorString());
    // Codes below ContentAccessDenied are Qt's network and proxy errors, a refused connection
    // among them; once the request has gone out they end as `other`.
    if (!*requestSent && error < QNetworkReply::ContentAccessDenied)
        throw HttpError(HttpErrorKind::connectionError, owned->errorString());
    throw HttpError(HttpErrorKind::other, owned->errorString());
}

}  // namespace zelbo
