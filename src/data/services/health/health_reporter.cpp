/*
 * Runs one reporting loop fed by two timers: the beat asks for a report in any case, the settle
 * timer for one only if the health changed. Both end in _report(), where _running keeps runs from
 * overlapping and _queued remembers what was asked meanwhile.
 */
#include "data/services/health/health_reporter.h"

#include "core/clock.h"
#include "core/log.h"

#include <QPointer>

namespace zelbo {

HealthReporter::HealthReporter(Collect collect, Send send, Timings timings, QObject* parent)
    : QObject(parent)
    , _collect(std::move(collect))
    , _send(std::move(send))
    , _timings(timings)
{
    _beat.setInterval(_timings.interval);
    _settle.setSingleShot(true);
    _settle.setInterval(_timings.settle);
    connect(&_beat, &QTimer::timeout, this, [this] { [[maybe_unused]] auto task = _report(true); });
    connect(&_settle, &QTimer::timeout, this, [this] { [[maybe_unused]] auto task = _report(false); });
}

void HealthReporter::start()
{
    _beat.start();
    [[maybe_unused]] auto task = _report(true);
}

void HealthReporter::noteChange()
{
    // A running timer is not restarted, so a steady stream of changes cannot keep pushing the
    // report back.
    if (!_settle.isActive())
        _settle.start();
}

QCoro::Task<void> HealthReporter::_report(bool evenIfUnchanged)
{
    if (_running) {
        // The stronger request wins: a change noted after a queued beat leaves 2 in place.
        _queued = std::max(_queued, evenIfUnchanged ? 2 : 1);
        co_return;
    }
    // The reporter may be destroyed while this coroutine is suspended, so `self` is checked after
    // each await before members are touched.
    QPointer<HealthReporter> self(this);
    _running = true;
    bool always = evenIfUnchanged;
    while (true) {
        auto collecting = _collect();
        const KioskHealth health = co_await collecting;
        if (!self)
            co_return;
        if (always || !_lastSent || !(*_lastSent == health)) {
            try {
                auto sending = _send(health.toJson(Clock::now()));
                const bool sent = co_await sending;
                if (!self)
                    co_return;
                if (sent) {
                    // Updated only after a real sending, so an unsent change still counts as
                    // different next time.
                    _lastSent = health;
                    if (_failing)
                        log::line("💓 Health reports go out again");
                    _failing = false;
                    emit reportSent();
                }
            } catch (...) {
                if (!self)
                    co_return;
                if (!_failing)
                    log::line("⚠️  Health report not sent: " + log::describe(std::current_exception()));
                _failing = true;
            }
        }
        if (_queued == 0)
            break;
        // However many requests came in, they are served by one further round.
        always = _queued == 2;
        _queued = 0;
    }
    _running = false;
}

}  // namespace zelbo
