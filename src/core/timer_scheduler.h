#pragma once
// Delayed calls behind an interface, so that time-driven rules can be tested with a fake clock.

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace zelbo {

// Runs a callback once after a delay on the UI event loop; the returned token cancels it.
class TimerScheduler {
public:
    // Destroying or calling cancel() on a token stops its callback from running.
    class Token {
    public:
        Token() = default;
        explicit Token(std::function<void()> cancel) : _cancel(std::move(cancel)) {}
        Token(Token&& other) noexcept : _cancel(std::exchange(other._cancel, {})) {}
        Token& operator=(Token&& other) noexcept
        {
            if (this != &other) {
                cancel();
                _cancel = std::exchange(other._cancel, {});
            }
            return *this;
        }
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        ~Token() { cancel(); }

        void cancel()
        {
            if (_cancel)
                std::exchange(_cancel, {})();
        }
        bool pending() const { return static_cast<bool>(_cancel); }
        // Forget the token without cancelling (called once the callback has run).
        void release() { _cancel = {}; }

    private:
        std::function<void()> _cancel;
    };

    virtual ~TimerScheduler() = default;
    virtual Token schedule(std::chrono::milliseconds delay, std::function<void()> callback) = 0;

    // The scheduler on Qt's timers (precise, on the calling thread's event loop).
    static std::shared_ptr<TimerScheduler> qtTimers();
};

}  // namespace zelbo
