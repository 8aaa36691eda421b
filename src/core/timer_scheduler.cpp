/*
 * Runs delayed callbacks on single-shot QTimers that delete themselves after firing, or when their
 * token cancels them.
 */
#include "core/timer_scheduler.h"

#include <QPointer>
#include <QTimer>

namespace zelbo {
namespace {

class QtTimerScheduler final : public TimerScheduler {
public:
    Token schedule(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        auto* timer = new QTimer();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        // The guard turns null once the timer is deleted, so cancelling a token after that does
        // nothing.
        QPointer<QTimer> guard(timer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, callback = std::move(callback)]() {
            // Deletion is deferred, so the running callback stays valid.
            timer->deleteLater();
            callback();
        });
        timer->start(delay);
        return Token([guard]() {
            if (guard) {
                guard->stop();
                guard->deleteLater();
            }
        });
    }
};

}  // namespace

std::shared_ptr<TimerScheduler> TimerScheduler::qtTimers()
{
    return std::make_shared<QtTimerScheduler>();
}

}  // namespace zelbo
