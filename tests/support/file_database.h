#pragma once
// A database file of the test's own standing in for the kiosk's database.

#include "core/provider_container.h"
#include "data/database/app_database.h"
#include "data/database/database_providers.h"

#include <QString>

#include <functional>
#include <memory>

namespace zelbo::test {

// Opens (creating) the database at `path` and makes `container` hand it out as the kiosk's own.
inline std::shared_ptr<db::AppDatabase> useDatabaseFile(ProviderContainer& container, const QString& path)
{
    auto database = std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(path));
    container.overrideWith(appDatabaseProvider, std::function<std::shared_ptr<db::AppDatabase>(Ref&)>(
                                                    [database](Ref&) { return database; }));
    return database;
}

}  // namespace zelbo::test
