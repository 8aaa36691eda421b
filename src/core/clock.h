#pragma once
// The system's one source of "now", so that time-dependent rules can be tested at a chosen moment.

#include <QDateTime>

#include <functional>
#include <memory>

namespace zelbo {

// Reads the current time; tests may replace the source for the whole process.
class Clock {
public:
    // The current moment in local time (or the test source's moment, converted to local time).
    static QDateTime now();

    // Replaces the source of now(); an empty function restores the system clock.
    static void setSource(std::function<QDateTime()> source);
};

// Test helper: while it lives, Clock::now() returns the moment it holds (changeable with set()).
class ScopedFixedClock {
public:
    explicit ScopedFixedClock(QDateTime moment);
    ~ScopedFixedClock();
    ScopedFixedClock(const ScopedFixedClock&) = delete;
    ScopedFixedClock& operator=(const ScopedFixedClock&) = delete;

    void set(QDateTime moment);

private:
    std::shared_ptr<QDateTime> _moment;
};

}  // namespace zelbo
