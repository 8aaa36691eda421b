/*
 * Runs the TEF simulator as a child process and steers it over HTTP, opens a loopback socket that
 * leaves new connections hanging, and turns captured exceptions into values a test can compare.
 * The simulator prints the port it listens on; the constructor waits for that line, and later
 * addresses are built from it. A port still at zero means start-up did not succeed, so tests check
 * isRunning() first, as they check isReady() for the listener. Both constructors report trouble
 * with ADD_FAILURE, which marks the test as failed but does not stop it.
 */
#include "tef/tef_test_support.h"

#include "core/log.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroNetworkReply>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zelbo::test {
namespace {

// Port and address go in network byte order. Port 0 asks the kernel to pick a free port when the
// address is bound; boundPort() then finds out which.
sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int boundPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    // Zero doubles as the failure value, since a bound TCP socket has a real port.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

// Starts a non-blocking connect and reports whether it completed within the wait.
bool connectsWithin(int fd, int port, int waitMs)
{
    const sockaddr_in address = loopback(port);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // A non-blocking connect normally returns an error at once while the handshake goes on, so
    // only success is final here; the wait below decides the rest.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        return true;
    // The socket becomes writable when the connection attempt ends. poll() returns 0 if nothing
    // happened within the wait, which is the sign of a full queue that SilentListener looks for.
    pollfd poller{fd, POLLOUT, 0};
    return ::poll(&poller, 1, waitMs) == 1;
}

}  // namespace

TefSimulator::TefSimulator()
{
    const QString script = QStringLiteral(ZELBO_SOURCE_DIR "/tools/tef-simulator/tef_simulator.py");
    _process.setProgram(QStringLiteral("python3"));
    // Port 0 avoids clashes between test runs; the real port is read back from the output below.
    _process.setArguments({script, QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--delay"),
        QStringLiteral("0"), QStringLiteral("--api-key"), QString::fromLatin1(apiKey)});
    // Only the error output is passed through to the test's own. Standard output stays with this
    // object, because the port line is read from it.
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _process.start();
    if (!_process.waitForStarted(10'000)) {
        ADD_FAILURE() << "TEF simulator did not start: " << _process.errorString().toStdString();
        return;
    }
    static const QRegularExpression listening(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
    QDeadlineTimer deadline(15'000);
    while (!deadline.hasExpired()) {
        // Buffered lines are checked first: waitForReadyRead() waits for new data and could run
        // into the deadline with the port line already received. It also returns false when the
        // process ends, so an early exit does not use up the whole wait.
        if (!_process.canReadLine() && !_process.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
        // Drains all complete lines, since one read may bring several and the port need not be in
        // the first.
        while (_process.canReadLine()) {
            const auto match = listening.match(QString::fromUtf8(_process.readLine()));
            if (match.hasMatch()) {
                _port = match.captured(1).toInt();
                return;
            }
        }
    }
    ADD_FAILURE() << "TEF simulator did not report its port";
}

TefSimulator::~TefSimulator()
{
    if (_process.state() == QProcess::NotRunning)
        return;
    _process.terminate();
    // Asks politely first and kills only after five seconds, waiting again so that the process is
    // gone before the QProcess member is destroyed.
    if (!_process.waitForFinished(5'000)) {
        _process.kill();
        _process.waitForFinished(5'000);
    }
}

QUrl TefSimulator::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_port));
}

QByteArray TefSimulator::_control(const QByteArray& verb, const QString& path, const QByteArray& body)
{
    QNetworkAccessManager manager;
    QUrl url = baseUrl();
    url.setPath(path);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = verb == "GET" ? manager.get(request) : manager.post(request, body);
    // Spins an event loop, because the reply makes progress only while events are handled.
    QCoro::waitFor(qCoro(reply).waitForFinished(std::chrono::seconds(10)));
    const QByteArray answer = reply->readAll();
    // An EXPECT and not an ASSERT: a fatal assertion returns without a value, which this function
    // may not do. The body is read first so that it can appear in the message.
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << path.toStdString() << ": " << answer.toStdString();
    delete reply;
    return answer;
}

void TefSimulator::setScenario(const QJsonObject& scenario)
{
    _control("POST", QStringLiteral("/_scenario"), QJsonDocument(scenario).toJson(QJsonDocument::Compact));
}

QJsonArray TefSimulator::requests()
{
    // An answer that is not a JSON array comes out as an empty array.
    return QJsonDocument::fromJson(_control("GET", QStringLiteral("/_requests"), {})).array();
}

SilentListener::SilentListener()
{
    _listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(0);
    // The steps run left to right and stop at the first failure. A backlog of 0 asks for the
    // shortest queue, so few fillers are needed.
    if (_listener < 0 || ::bind(_listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(_listener, 0) != 0) {
        ADD_FAILURE() << "cannot open the silent listener";
        return;
    }
    _port = boundPort(_listener);
    // Nobody accepts: once the queue is full the kernel drops further connection requests.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
        _fillers.push_back(filler);
        // A connection that completes only used up a free place, so the loop goes on. The first
        // one still pending after 300 ms shows the queue is full, and the object is ready.
        if (!connectsWithin(filler, _port, 300)) {
            _ready = true;
            return;
        }
    }
    ADD_FAILURE() << "the silent listener's queue never filled";
}

SilentListener::~SilentListener()
{
    // The fillers are kept open until here because they are what holds the queue full.
    for (int fd : _fillers)
        ::close(fd);
    if (_listener >= 0)
        ::close(_listener);
}

QUrl SilentListener::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_port));
}

int closedPort()
{
    // The socket is bound but never put into listening, and closed once its port is known, which
    // leaves a port number with nothing behind it.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(0);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    const int port = boundPort(fd);
    ::close(fd);
    return port;
}

std::optional<HttpError> httpErrorOf(const std::exception_ptr& error)
{
    if (!error)
        return std::nullopt;
    // An exception_ptr does not show its type; rethrowing and catching is the way to look inside.
    // The error is returned as a copy that outlives the handler.
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& httpError) {
        return httpError;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> formatErrorOf(const std::exception_ptr& error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const TefFormatError& formatError) {
        return std::string(formatError.what());
    } catch (...) {
        return std::nullopt;
    }
}

std::string describeOutcomeError(const std::exception_ptr& error)
{
    if (!error)
        return "no failure";
    return log::describe(error);
}

}  // namespace zelbo::test
