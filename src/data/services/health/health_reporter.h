#pragma once
// Sends the kiosk's health to the back office on a steady beat and soon after it changes.

#include "data/services/health/kiosk_health.h"

#include <QObject>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace zelbo {

// Every `interval` it collects the health and sends it, so that a kiosk that stops sending can be
// told from one that has nothing new; after noteChange() it collects within `settle` and sends when
// the report differs from the last one sent. One report at a time: a report asked for while one runs
// follows it. A failed sending is logged once until one succeeds again. Lives on the event loop's
// thread.
class HealthReporter : public QObject {
    Q_OBJECT

public:
    struct Timings {
        std::chrono::milliseconds interval{30'000};
        // Gathers a burst of changes (a catalogue burst, a page and its first read) into one report.
        std::chrono::milliseconds settle{1'000};
    };
    // Gathers the current health; never fails.
    using Collect = std::function<QCoro::Task<KioskHealth>()>;
    // Sends one report; may fail, and may say there is no way to send now (false: nothing sent, not a
    // failure, the report goes with the next one).
    using Send = std::function<QCoro::Task<bool>(nlohmann::ordered_json report)>;

    HealthReporter(Collect collect, Send send, Timings timings, QObject* parent = nullptr);
    HealthReporter(Collect collect, Send send, QObject* parent = nullptr)
        : HealthReporter(std::move(collect), std::move(send), Timings{}, parent)
    {
    }

    // Sends one report now and then every interval.
    void start();
    // Something the report shows may have changed.
    void noteChange();

    // The last report sent, if any.
    const std::optional<KioskHealth>& lastSent() const { return _lastSent; }

signals:
    // A report has been sent (tests, and the status page's last-sent time if it ever shows one).
    void reportSent();

private:
    QCoro::Task<void> _report(bool evenIfUnchanged);

    Collect _collect;
    Send _send;
    Timings _timings;
    QTimer _beat;
    QTimer _settle;
    std::optional<KioskHealth> _lastSent;
    bool _running = false;
    // Asked for while one was running: 0 none, 1 when changed, 2 in any case.
    int _queued = 0;
    bool _failing = false;
};

}  // namespace zelbo
