#pragma once
// Row statements built from a table description, executed on the database worker.
// Every condition and value is a bound parameter; names are always double-quoted.

#include "data/database/sql_value.h"
#include "data/database/table_info.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <optional>
#include <string>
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

// Inserts the assigned columns (the others take their default or NULL); returns the new row number.
std::int64_t insertRow(SQLite::Database& db, const TableInfo& table, const Assignments& values,
                       InsertMode mode = InsertMode::Plain);

// Sets the assigned columns where the condition holds; returns the number of changed rows.
// Nothing assigned: no SQL runs and 0 rows changed.
int updateRows(SQLite::Database& db, const TableInfo& table, const Assignments& values,
               const Condition& where);

// Deletes where the condition holds; returns the number of deleted rows.
int deleteRows(SQLite::Database& db, const TableInfo& table, const Condition& where);

// A prepared "SELECT * FROM" the table, with an optional condition and ascending order column.
SQLite::Statement prepareSelect(SQLite::Database& db, const TableInfo& table,
                                const std::optional<Condition>& where = std::nullopt,
                                const std::string& orderByAscending = {});

// Runs a select and maps every row with `map(statement)`.
template <typename Map>
auto selectRows(SQLite::Database& db, const TableInfo& table, const std::optional<Condition>& where,
                const std::string& orderByAscending, Map map)
{
    SQLite::Statement statement = prepareSelect(db, table, where, orderByAscending);
    std::vector<decltype(map(statement))> rows;
    while (statement.executeStep())
        rows.push_back(map(statement));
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
