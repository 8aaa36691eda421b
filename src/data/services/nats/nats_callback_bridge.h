#pragma once
// Carries nats.c callbacks, which run on the library's own threads, over to the application thread.

#include <cstdint>
#include <functional>
#include <memory>

namespace zelbo::nats_detail {

// A receiver of library callbacks; it lives and dies on the application thread.
class CallbackTarget {
public:
    virtual ~CallbackTarget() = default;
};

// Registers a target and yields the key that nats.c is given as its callback closure.
// nats.c may call back after a handle is gone, so the closure is a key looked up per call,
// never a pointer that could dangle.
class CallbackRegistration {
public:
    explicit CallbackRegistration(std::weak_ptr<CallbackTarget> target);
    ~CallbackRegistration();
    CallbackRegistration(const CallbackRegistration&) = delete;
    CallbackRegistration& operator=(const CallbackRegistration&) = delete;

    // The value to pass as the nats.c closure.
    void* closure() const { return reinterpret_cast<void*>(_key); }

private:
    std::uintptr_t _key;
};

// Called on any thread: queues `deliver` to run on the application thread with the target of
// `closure`, if that target is still registered then and still alive when the call runs.
void postToTarget(void* closure, std::function<void(CallbackTarget&)> deliver);

}  // namespace zelbo::nats_detail
