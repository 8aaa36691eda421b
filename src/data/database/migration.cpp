/*
 * Compares the file's stored version with the wanted one and, when they differ, runs the matching
 * rule through a Migrator inside a transaction. The new version is written last, before the
 * commit.
 */
#include "data/database/migration.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace zelbo::db {

// Keeps a reference and raw table pointers, so the database and the tables must outlive it.
Migrator::Migrator(SQLite::Database& db, std::vector<const TableInfo*> allTables)
    : _db(db), _allTables(std::move(allTables))
{
}

void Migrator::createAll()
{
    for (const TableInfo* table : _allTables)
        createTable(*table);
}

void Migrator::createTable(const TableInfo& table) { _db.exec(table.createSql()); }

void Migrator::dropTable(const TableInfo& table) { _db.exec(table.dropSql()); }

void Migrator::addColumn(const TableInfo& table, const std::string& column)
{
    _db.exec(table.addColumnSql(column));
}

int readUserVersion(SQLite::Database& db)
{
    SQLite::Statement statement(db, "PRAGMA user_version;");
    statement.executeStep();
    return statement.getColumn(0).getInt();
}

void migrate(SQLite::Database& db, int schemaVersion, const MigrationStrategy& strategy,
             std::vector<const TableInfo*> allTables)
{
    const int stored = readUserVersion(db);
    if (stored == schemaVersion)
        return;
    SQLite::Transaction transaction(db);
    Migrator migrator(db, std::move(allTables));
    if (stored == 0) {
        if (strategy.onCreate)
            strategy.onCreate(migrator);
    } else if (strategy.onUpgrade) {
        // With 3 stored and 5 wanted, the rule gets (3, 5) and must cover both steps itself.
        strategy.onUpgrade(migrator, stored, schemaVersion);
    }
    // Runs even when the strategy has no matching rule.
    db.exec("PRAGMA user_version = " + std::to_string(schemaVersion) + ";");
    transaction.commit();
}

}  // namespace zelbo::db
