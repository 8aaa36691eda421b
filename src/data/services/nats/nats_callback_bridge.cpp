#include "data/services/nats/nats_callback_bridge.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <deque>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <vector>
#include <utility>

namespace zelbo::nats_detail {
namespace {

// Deliveries run per turn of the application's event loop before it gets to its other events:
// a burst of thousands of messages never holds up input and painting for long.
constexpr std::size_t kDeliveriesPerTurn = 256;

struct Delivery {
    std::weak_ptr<CallbackTarget> target;
    std::function<void(CallbackTarget&)> deliver;
};

struct Registry {
    std::mutex mutex;
    std::uintptr_t nextKey = 1;
    std::unordered_map<std::uintptr_t, std::weak_ptr<CallbackTarget>> targets;
    // Every delivery not yet run, of every target, in the order the library called back: one
    // queue keeps messages of different subscriptions in arrival order.
    std::deque<Delivery> pending;
    // The application a run of the queue has been posted to and has not started yet.
    QCoreApplication* drainPostedTo = nullptr;
};

// Never destroyed: library threads may still call back while the process exits.
Registry& registry()
{
    static auto* instance = new Registry;
    return *instance;
}

void postDrain(QCoreApplication* app);

// Application thread: runs the deliveries waiting, a turn's worth at most.
void drain()
{
    auto& r = registry();
    std::vector<Delivery> batch;
    bool more = false;
    {
        std::lock_guard lock(r.mutex);
        const auto end = r.pending.begin() + std::ptrdiff_t(std::min(r.pending.size(), kDeliveriesPerTurn));
        batch.assign(std::make_move_iterator(r.pending.begin()), std::make_move_iterator(end));
        r.pending.erase(r.pending.begin(), end);
        // Left over: this run posts the next one. Emptied: the next delivery posts a new run.
        more = !r.pending.empty();
        if (!more)
            r.drainPostedTo = nullptr;
    }
    // The target is locked on the application thread only, where it is also destroyed.
    for (Delivery& delivery : batch) {
        if (const auto alive = delivery.target.lock())
            delivery.deliver(*alive);
    }
    if (more)
        postDrain(QCoreApplication::instance());
}

void postDrain(QCoreApplication* app)
{
    if (app)
        QMetaObject::invokeMethod(app, &drain, Qt::QueuedConnection);
}

}  // namespace

CallbackRegistration::CallbackRegistration(std::weak_ptr<CallbackTarget> target)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    _key = r.nextKey++;
    r.targets.emplace(_key, std::move(target));
}

CallbackRegistration::~CallbackRegistration()
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.targets.erase(_key);
}

void postToTarget(void* closure, std::function<void(CallbackTarget&)> deliver)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    auto& r = registry();
    {
        std::lock_guard lock(r.mutex);
        const auto it = r.targets.find(reinterpret_cast<std::uintptr_t>(closure));
        if (it == r.targets.end())
            return;
        r.pending.push_back({it->second, std::move(deliver)});
        // One posted run serves every delivery queued before it starts.
        if (r.drainPostedTo == app)
            return;
        r.drainPostedTo = app;
    }
    postDrain(app);
}

}  // namespace zelbo::nats_detail
