#pragma once
// Shared pieces of the NATS tests: an inbox for delivered messages and shortened timers.

#include "data/services/nats/nats_service.h"

#include <QByteArray>
#include <QString>
#include <QTest>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace zelbo::test {

using namespace std::chrono_literals;

// Collects what the service hands over, in delivery order.
class Inbox {
public:
    NatsService::MessageHandler handler()
    {
        return [messages = _messages](const QString& subject, const QByteArray& payload) {
            messages->emplace_back(subject, payload);
        };
    }
    const std::vector<std::pair<QString, QByteArray>>& messages() const { return *_messages; }
    bool waitForCount(size_t count, int timeoutMs = 5000) const
    {
        return QTest::qWaitFor([&] { return _messages->size() >= count; }, timeoutMs);
    }

private:
    std::shared_ptr<std::vector<std::pair<QString, QByteArray>>> _messages =
        std::make_shared<std::vector<std::pair<QString, QByteArray>>>();
};

// Short enough for tests that watch several attempts; the real delays are kept elsewhere.
inline NatsTimings quickTimings()
{
    NatsTimings timings;
    timings.reconnectDelay = 300ms;
    timings.connectTimeout = 1000ms;
    return timings;
}

}  // namespace zelbo::test
