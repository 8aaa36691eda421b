#include "core/clock.h"

#include <memory>
#include <mutex>

namespace zelbo {
namespace {

std::mutex& sourceMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<QDateTime()>& source()
{
    static std::function<QDateTime()> fn;
    return fn;
}

}  // namespace

QDateTime Clock::now()
{
    std::function<QDateTime()> fn;
    {
        std::lock_guard lock(sourceMutex());
        fn = source();
    }
    if (!fn)
        return QDateTime::currentDateTime();
    return fn().toLocalTime();
}

void Clock::setSource(std::function<QDateTime()> fn)
{
    std::lock_guard lock(sourceMutex());
    source() = std::move(fn);
}

ScopedFixedClock::ScopedFixedClock(QDateTime moment)
    : _moment(std::make_shared<QDateTime>(std::move(moment)))
{
    Clock::setSource([held = _moment] { return *held; });
}

ScopedFixedClock::~ScopedFixedClock()
{
    Clock::setSource({});
}

void ScopedFixedClock::set(QDateTime moment)
{
    // Tests set and read on the same thread; the shared value only keeps the lambda valid.
    *_moment = std::move(moment);
}

}  // namespace zelbo
