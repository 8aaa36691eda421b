/*
 * Stores the container's address as a dynamic property of the QML engine, from which each watcher
 * looks it up on completion and then subscribes. The engine does not own the container, which must
 * outlive its use there.
 */
#include "core/provider_scope.h"

#include <QQmlEngine>

namespace zelbo {
namespace {
constexpr const char* kContainerProperty = "_zelboProviderContainer";
}

void ProviderScope::attach(QQmlEngine& engine, ProviderContainer& container)
{
    engine.setProperty(kContainerProperty, QVariant::fromValue(reinterpret_cast<quintptr>(&container)));
}

ProviderContainer* ProviderScope::containerFor(const QObject* object)
{
    const QQmlEngine* engine = qmlEngine(object);
    if (!engine)
        return nullptr;
    // An engine without the property yields 0, hence null.
    return reinterpret_cast<ProviderContainer*>(engine->property(kContainerProperty).value<quintptr>());
}

EntryWatcher::EntryWatcher(QObject* parent) : QObject(parent) {}

EntryWatcher::~EntryWatcher() = default;

void EntryWatcher::componentComplete()
{
    _complete = true;
    _container = ProviderScope::containerFor(this);
    if (!_container) {
        qWarning("EntryWatcher: no service container attached to this QML engine");
        return;
    }
    resubscribe();
}

void EntryWatcher::resubscribe()
{
    if (!_complete || !_container)
        return;
    // The old subscription ends first; a single assignment would briefly hold both.
    _subscription = Subscription();
    _subscription = subscribe(*_container);
}

}  // namespace zelbo
