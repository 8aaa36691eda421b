#pragma once
// The start-up steps that main runs in order.

#include "core/provider_container.h"

#include <QCoroTask>
#include <QStringList>

#include <coroutine>
#include <vector>

namespace zelbo {

// Closed until the first frame is on the screen: start-up work that the first screen does not need
// awaits it. Once opened it stays open, and awaiting it returns at once.
class FirstFrameGate {
public:
    FirstFrameGate() = default;
    FirstFrameGate(const FirstFrameGate&) = delete;
    FirstFrameGate& operator=(const FirstFrameGate&) = delete;

    bool isOpen() const { return _open; }
    // Resumes every waiter, in the order they began to wait.
    void open();

    struct Awaiter {
        FirstFrameGate* gate;
        bool await_ready() const { return gate->_open; }
        void await_suspend(std::coroutine_handle<> waiter) const { gate->_waiters.push_back(waiter); }
        void await_resume() const {}
    };
    Awaiter operator co_await() { return Awaiter{this}; }

private:
    bool _open = false;
    std::vector<std::coroutine_handle<>> _waiters;
};

// Registers the platform facilities later steps use (package information, well-known folders).
// A facility that fails to register is reported on the console and start-up goes on.
void registerPlatformServices();

// Applies the first "--api-key=" argument to the stored configuration row. Completes after the write;
// a database that cannot be opened fails it.
QCoro::Task<void> applyApiKeyFromArgs(QStringList args, ProviderContainer& container);

// Starts the NATS connection through its entry and reports the outcome. Never fails. With a gate,
// the start line is printed at once and the entry is read once the gate opens.
QCoro::Task<void> initializeNatsAtStart(ProviderContainer& container, FirstFrameGate* gate = nullptr);

// Starts the TEF initialisation through its entry and reports the outcome. Never fails. With a gate,
// as for NATS.
QCoro::Task<void> initializeTefAtStart(ProviderContainer& container, FirstFrameGate* gate = nullptr);

// Once the configuration row is read: its secrets are scrubbed from crash reports, its ids tag them.
QCoro::Task<void> shareConfigWithCrashReporting(ProviderContainer& container);

}  // namespace zelbo
