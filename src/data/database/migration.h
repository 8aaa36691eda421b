#pragma once
// Schema creation and upgrades, keyed by SQLite's user_version.

#include "data/database/table_info.h"

#include <SQLiteCpp/Database.h>

#include <functional>
#include <string>
#include <vector>

namespace zelbo::db {

// Issues the schema statements of the creation and upgrade rules.
class Migrator {
public:
    Migrator(SQLite::Database& db, std::vector<const TableInfo*> allTables);

    // Creates every table, in table order.
    void createAll();
    void createTable(const TableInfo& table);
    void dropTable(const TableInfo& table);
    void addColumn(const TableInfo& table, const std::string& column);

    const std::vector<const TableInfo*>& allTables() const { return _allTables; }

private:
    SQLite::Database& _db;
    std::vector<const TableInfo*> _allTables;
};

// The creation rule (new file) and the upgrade rule (older or newer file).
struct MigrationStrategy {
    std::function<void(Migrator&)> onCreate;
    std::function<void(Migrator&, int from, int to)> onUpgrade;
};

// SQLite's user_version ("PRAGMA user_version;").
int readUserVersion(SQLite::Database& db);

// Brings the file to `schemaVersion`: version 0 runs onCreate, any other version but
// `schemaVersion` runs onUpgrade; then user_version becomes `schemaVersion`. All of it in one
// transaction, so a failing step leaves the file as it was and the next opening tries again.
void migrate(SQLite::Database& db, int schemaVersion, const MigrationStrategy& strategy,
             std::vector<const TableInfo*> allTables);

}  // namespace zelbo::db
