#pragma once
// Lets queued work on the Qt event loop run (posted calls, zero timers, deferred deletes).

#include <QCoreApplication>
#include <QEventLoop>

namespace zelbo::test {

inline void drainEvents(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

}  // namespace zelbo::test
