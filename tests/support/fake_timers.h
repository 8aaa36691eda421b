/*
 * Keeps scheduled callbacks in a list with their due times and runs them from advance(), on the
 * caller's stack. The token from schedule() carries a function that removes its entry by id, so
 * cancelling and firing both work on the same list.
 */
#pragma once
// A TimerScheduler whose time moves only when the test says so.

#include "core/timer_scheduler.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zelbo::test {

class FakeTimers final : public TimerScheduler {
public:
    Token schedule(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        const auto id = _nextId++;
        _pending->push_back({_now + delay, id, std::move(callback)});
        _delays.push_back(delay);
        // Held weakly, so a token that outlives the scheduler finds no list and does nothing.
        std::weak_ptr<std::vector<Pending>> pending = _pending;
        return Token([pending, id]() {
            if (auto list = pending.lock())
                std::erase_if(*list, [id](const Pending& p) { return p.id == id; });
        });
    }

    // Moves the clock forward, firing every timer that falls due, in time order.
    void advance(std::chrono::milliseconds by)
    {
        const auto target = _now + by;
        for (;;) {
            auto it = std::min_element(_pending->begin(), _pending->end(),
                                       [](const Pending& a, const Pending& b) { return a.due < b.due; });
            if (it == _pending->end() || it->due > target)
                break;
            _now = it->due;
            // The entry leaves the list before its callback runs, because the callback may
            // schedule or cancel and so change the list. A 40 ms timer that schedules itself again
            // fires at 40 and 80 during advance(100 ms).
            auto callback = std::move(it->callback);
            _pending->erase(it);
            callback();
        }
        _now = target;
    }

    std::size_t pendingCount() const { return _pending->size(); }
    // Every delay ever scheduled, in order.
    const std::vector<std::chrono::milliseconds>& delays() const { return _delays; }
    std::chrono::milliseconds now() const { return _now; }

private:
    struct Pending {
        std::chrono::milliseconds due;
        std::uint64_t id;
        std::function<void()> callback;
    };
    std::shared_ptr<std::vector<Pending>> _pending = std::make_shared<std::vector<Pending>>();
    std::vector<std::chrono::milliseconds> _delays;
    std::chrono::milliseconds _now{0};
    std::uint64_t _nextId = 1;
};

}  // namespace zelbo::test
