#pragma once
// Row statements built from a table description, executed on the database worker.
// Every condition and value is a bound parameter; names are always double-quoted.

#include "data/database/sql_value.h"
#include "data/database/table_info.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelbo::db {

enum class InsertMode {
    Plain,      // INSERT: an existing key fails with SQLite's constraint error
    OrReplace,  // INSERT OR REPLACE: the old row with that key is deleted first
};

// `column = value`, the only condition form the system uses.
struct Condition {
    std::string column;
    SqlValue value;
};

// The prepared statements of one connection, kept for reuse by their SQL text. It belongs to the
// thread that owns the connection: while it lives, the statement helpers below called on that
// thread with that connection reuse its statements instead of compiling the SQL again (a batch of
// catalogue events runs the same few statements thousands of times). It must be destroyed before
// the connection closes; it finalizes every statement it holds.
class StatementCache {
public:
    explicit StatementCache(SQLite::Database& db);
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The statements kept at most; past that, the idle ones are dropped.
    static constexpr std::size_t capacity = 64;

private:
    friend class StatementLease;
    struct Entry {
        std::unique_ptr<SQLite::Statement> statement;
        bool busy = false;
    };

    SQLite::Database& _db;
    std::unordered_map<std::string, Entry> _entries;
    StatementCache* _outer;  // the cache this thread had before this one
};

// A statement for `sql`: the connection's cached one when it has a cache on this thread and the
// statement is not already in use, a newly prepared one otherwise. When the lease ends the cached
// statement is reset and its parameters cleared, so it holds no read transaction open.
class StatementLease {
public:
    StatementLease(SQLite::Database& db, const std::string& sql);
    ~StatementLease();
    StatementLease(const StatementLease&) = delete;
    StatementLease& operator=(const StatementLease&) = delete;

    SQLite::Statement& operator*() { return *_statement; }
    SQLite::Statement* operator->() { return _statement; }

private:
    std::optional<SQLite::Statement> _own;
    StatementCache::Entry* _entry = nullptr;
    SQLite::Statement* _statement = nullptr;
};

// Runs one SQL statement without parameters or result rows (a SAVEPOINT, say), through the cache.
void execute(SQLite::Database& db, const std::string& sql);

// Whether a row of the table satisfies the condition.
bool rowExists(SQLite::Database& db, const TableInfo& table, const Condition& where);

// Inserts the assigned columns (the others take their default or NULL); returns the new row number.
std::int64_t insertRow(SQLite::Database& db, const TableInfo& table, const Assignments& values,
                       InsertMode mode = InsertMode::Plain);

// Sets the assigned columns where the condition holds; returns the number of changed rows.
// Nothing assigned: no SQL runs and 0 rows changed.
int updateRows(SQLite::Database& db, const TableInfo& table, const Assignments& values,
               const Condition& where);

// Deletes where the condition holds; returns the number of deleted rows.
int deleteRows(SQLite::Database& db, const TableInfo& table, const Condition& where);

// The text of a "SELECT * FROM" the table, with an optional condition and ascending order column.
std::string selectSql(const TableInfo& table, const std::optional<Condition>& where = std::nullopt,
                      const std::string& orderByAscending = {});

// Runs a select and maps every row with `map(statement)`.
template <typename Map>
auto selectRows(SQLite::Database& db, const TableInfo& table, const std::optional<Condition>& where,
                const std::string& orderByAscending, Map map)
{
    StatementLease statement(db, selectSql(table, where, orderByAscending));
    if (where)
        bindValue(*statement, 1, where->value);
    std::vector<decltype(map(*statement))> rows;
    while (statement->executeStep())
        rows.push_back(map(*statement));
    return rows;
}

// Nothing for no row, the row for one; more than one row is a failure.
template <typename Row>
std::optional<Row> singleOrNothing(std::vector<Row> rows, const TableInfo& table)
{
    if (rows.empty())
        return std::nullopt;
    if (rows.size() > 1)
        throw std::runtime_error("Expected at most one row of \"" + table.name + "\", got " +
                                 std::to_string(rows.size()));
    return std::move(rows.front());
}

}  // namespace zelbo::db
