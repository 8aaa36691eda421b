#include "data/services/nats/nats_callback_bridge.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <mutex>
#include <unordered_map>

namespace zelbo::nats_detail {
namespace {

struct Registry {
    std::mutex mutex;
    std::uintptr_t nextKey = 1;
    std::unordered_map<std::uintptr_t, std::weak_ptr<CallbackTarget>> targets;
};

// Never destroyed: library threads may still call back while the process exits.
Registry& registry()
{
    static auto* instance = new Registry;
    return *instance;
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
    std::weak_ptr<CallbackTarget> target;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        const auto it = r.targets.find(reinterpret_cast<std::uintptr_t>(closure));
        if (it == r.targets.end())
            return;
        target = it->second;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // The target is locked on the application thread only, where it is also destroyed.
    QMetaObject::invokeMethod(
        app,
        [target = std::move(target), deliver = std::move(deliver)]() {
            if (const auto alive = target.lock())
                deliver(*alive);
        },
        Qt::QueuedConnection);
}

}  // namespace zelbo::nats_detail
