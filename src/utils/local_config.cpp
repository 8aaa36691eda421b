/*
 * Keeps the values in one hash for the whole process, with a mutex held through each read and
 * write, so threads may share it.
 */
#include "utils/local_config.h"

#include <QHash>

#include <mutex>

namespace zelbo {
namespace {

struct Store {
    std::mutex mutex;
    QHash<QString, std::any> values;
};

Store& store()
{
    // Built on first use, so no caller can come before it.
    static Store instance;
    return instance;
}

}  // namespace

void setLocalConfigValue(const QString& key, std::any value)
{
    std::lock_guard lock(store().mutex);
    store().values.insert(key, std::move(value));
}

std::optional<std::any> getConfigValue(const QString& key)
{
    std::lock_guard lock(store().mutex);
    auto it = store().values.constFind(key);
    if (it == store().values.constEnd())
        return std::nullopt;
    return *it;
}

}  // namespace zelbo
