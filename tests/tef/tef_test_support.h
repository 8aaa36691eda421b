#pragma once
// Peers for the TEF tests, all on 127.0.0.1: the TEF service simulator and a listener that never
// completes a connection. Plus a way to wait for a call that may throw.

#include "data/services/tef/tef_errors.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace zelbo::test {

// The simulator as a child process on a free port; stopped when this object goes.
class TefSimulator {
public:
    static constexpr const char* apiKey = "54321";

    TefSimulator();
    ~TefSimulator();
    TefSimulator(const TefSimulator&) = delete;
    TefSimulator& operator=(const TefSimulator&) = delete;

    bool isRunning() const { return _port != 0; }
    QUrl baseUrl() const;
    // POST /_scenario; fails the test if the simulator refuses it.
    void setScenario(const QJsonObject& scenario);
    // The service requests received so far (method, path, headers, body).
    QJsonArray requests();

private:
    QByteArray _control(const QByteArray& verb, const QString& path, const QByteArray& body);

    QProcess _process;
    int _port = 0;
};

// A socket on 127.0.0.1 that listens but whose accept queue is full, so a new connection attempt
// is never completed: the client stays in the connecting phase.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    bool isReady() const { return _ready; }
    QUrl url() const;

private:
    int _listener = -1;
    int _port = 0;
    bool _ready = false;
    std::vector<int> _fillers;
};

// A port on 127.0.0.1 on which nothing listens.
int closedPort();

// The value of a call or the failure it ended with.
template<typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template<typename T>
QCoro::Task<Outcome<T>> captureOutcome(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

// Runs the call on a nested event loop until it ends (QCoro::waitFor alone hangs on a throw).
template<typename T>
Outcome<T> awaitCall(QCoro::Task<T> task)
{
    return QCoro::waitFor(captureOutcome(std::move(task)));
}

// The HttpError inside the failure, or none when it is another kind of failure or no failure.
std::optional<HttpError> httpErrorOf(const std::exception_ptr& error);
// The message of a TefFormatError inside the failure, or none.
std::optional<std::string> formatErrorOf(const std::exception_ptr& error);
// A failure as text for test messages ("no failure" when there is none).
std::string describeOutcomeError(const std::exception_ptr& error);

}  // namespace zelbo::test
