#pragma once
// Shared ownership of QObjects held by container entries and by running flows.

#include <QCoreApplication>
#include <QObject>

#include <memory>
#include <utility>

namespace zelbo {

// Deletes through deleteLater(): the last owner may let go from inside one of the object's own
// slots or coroutines, or while QML still evaluates bindings on it.
struct DeleteLater {
    void operator()(QObject* object) const
    {
        if (QCoreApplication::instance())
            object->deleteLater();
        else
            delete object;
    }
};

// A new parentless QObject of type T owned by a shared_ptr that deletes it with deleteLater().
template <typename T, typename... Args>
std::shared_ptr<T> makeSharedQObject(Args&&... args)
{
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), DeleteLater{});
}

}  // namespace zelbo
