#pragma once
// Lets queued work on the Qt event loop run (posted calls, zero timers, deferred deletes).

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTest>

#include <memory>

namespace zelbo::test {

inline void drainEvents(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Waits until the calls posted to the event loop so far have run (the container's clean-ups of
// entries nothing watches any more, for one): a call posted now runs after them, so its running is
// the event to wait for. False if it did not run within five seconds.
inline bool waitForPostedCalls()
{
    auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [ran] { *ran = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([ran] { return *ran; }, 5000);
}

}  // namespace zelbo::test
