#pragma once
// The one timer for whatever closes on its own on a screen (a message, a notice): its usual time
// stretched while a customer's aids ask for more time.

#include "core/timer_scheduler.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace zelbo {

// `ClosingTimer { interval: 4000; multiplier: CustomerAids.timeMultiplier; onTriggered: close() }`:
// fires once, `interval` × `multiplier` ms after restart(). A multiplier that changes while it
// runs starts the new whole time from then, so a wait is never cut short by an aid turned on
// halfway. Runs on the Qt timers unless given a scheduler (tests give a fake one).
class ClosingTimer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The usual time, ms.
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    // 1 normally, CustomerAids.timeMultiplier (3) while an aid is on.
    Q_PROPERTY(int multiplier READ multiplier WRITE setMultiplier NOTIFY multiplierChanged)
    // What a start waits now: interval × multiplier.
    Q_PROPERTY(int waitTime READ waitTime NOTIFY waitTimeChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    explicit ClosingTimer(QObject* parent = nullptr);
    explicit ClosingTimer(std::shared_ptr<TimerScheduler> timers, QObject* parent = nullptr);

    int interval() const { return _interval; }
    void setInterval(int milliseconds);
    int multiplier() const { return _multiplier; }
    void setMultiplier(int multiplier);
    int waitTime() const { return _interval * _multiplier; }
    bool running() const { return _pending.pending(); }

    // Starts the whole time again (running or not).
    Q_INVOKABLE void restart();
    Q_INVOKABLE void stop();

signals:
    void intervalChanged();
    void multiplierChanged();
    void waitTimeChanged();
    void runningChanged();
    void triggered();

private:
    void _setRunning(bool before);

    std::shared_ptr<TimerScheduler> _timers;
    TimerScheduler::Token _pending;
    int _interval = 1000;
    int _multiplier = 1;
};

}  // namespace zelbo
