#pragma once
// Container entries of the local database and of the stored configuration row.

#include "core/provider_container.h"
#include "data/database/app_database.h"

#include <memory>
#include <optional>

namespace zelbo {

// The process's one database. Opening the file happens at its first statement, not here.
inline const Provider<std::shared_ptr<db::AppDatabase>> appDatabaseProvider{
    "appDatabaseProvider", [](Ref&) { return db::AppDatabase::openDefault(); }};

// The stored configuration row, or nothing on a kiosk that was never configured. Refreshed only by
// invalidation (a store-configuration event from the back office).
inline const FutureProvider<std::optional<db::ZelboConfigData>> zelboConfigProvider{
    "zelboConfigProvider", [](Ref ref) -> QCoro::Task<std::optional<db::ZelboConfigData>> {
        auto database = ref.watch(appDatabaseProvider);
        auto read = database->getConfig();
        co_return co_await read;
    }};

}  // namespace zelbo
