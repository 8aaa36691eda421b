/*
 * Runs a single-shot wait of interval times multiplier on a scheduler. The pending token is the
 * only record of whether it runs, so restart() and stop() compare running() before and after to
 * signal real changes only.
 */
#include "ui/core/widgets/closing_timer.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace zelbo {

ClosingTimer::ClosingTimer(QObject* parent) : ClosingTimer(TimerScheduler::qtTimers(), parent) {}

ClosingTimer::ClosingTimer(std::shared_ptr<TimerScheduler> timers, QObject* parent)
    : QObject(parent), _timers(std::move(timers))
{
}

void ClosingTimer::setInterval(int milliseconds)
{
    milliseconds = std::max(0, milliseconds);
    if (milliseconds == _interval)
        return;
    _interval = milliseconds;
    emit intervalChanged();
    emit waitTimeChanged();
}

void ClosingTimer::setMultiplier(int multiplier)
{
    multiplier = std::max(1, multiplier);
    if (multiplier == _multiplier)
        return;
    _multiplier = multiplier;
    emit multiplierChanged();
    emit waitTimeChanged();
    // With an interval of 4000, going from 1 to 3 mid-wait starts a full 12000 ms from now.
    if (running())
        restart();
}

void ClosingTimer::restart()
{
    const bool before = running();
    _pending = _timers->schedule(std::chrono::milliseconds(waitTime()), [this] {
        // Released before the signals, so a handler that calls restart() keeps its new wait.
        _pending.release();
        emit runningChanged();
        emit triggered();
    });
    _setRunning(before);
}

void ClosingTimer::stop()
{
    const bool before = running();
    _pending.cancel();
    _setRunning(before);
}

void ClosingTimer::_setRunning(bool before)
{
    if (running() != before)
        emit runningChanged();
}

}  // namespace zelbo
