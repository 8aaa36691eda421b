#pragma once
// Table members of the database: their description, and the statements issued through them.

#include "data/database/database_connection.h"
#include "data/database/invalid_data_error.h"
#include "data/database/statements.h"
#include "data/database/table_info.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelbo::db {

// A table of the database: lists its columns in table order and its primary key.
class Table {
public:
    Table(const TableInfo& info, std::shared_ptr<DatabaseConnection> connection)
        : _info(info), _connection(std::move(connection))
    {
    }

    const TableInfo& info() const { return _info; }
    const std::string& name() const { return _info.name; }
    std::vector<std::string> columns() const { return _info.columnNames(); }
    const std::string& primaryKey() const { return _info.primaryKey; }

protected:
    const TableInfo& _info;
    std::shared_ptr<DatabaseConnection> _connection;
};

// A table with a row record and a partial-update record (companion), both made from the table's
// column list (data/database/record.h). `Description` gives: `Row`, `Companion`,
// `static const TableInfo& info()`, `static Row map(const SQLite::Statement&)`, and
// `static constexpr const char* companionName`. A companion gives `Assignments assignments() const`
// (present fields, table order) and `std::vector<std::string> missingRequired() const`.
template <typename Description>
class RecordTable : public Table {
public:
    using Row = typename Description::Row;
    using Companion = typename Description::Companion;

    explicit RecordTable(std::shared_ptr<DatabaseConnection> connection)
        : Table(Description::info(), std::move(connection))
    {
    }

    // Turns the current row of a select into its row record.
    static Row map(const SQLite::Statement& row) { return Description::map(row); }

    // --- Forms for code already running on the worker (inside a run / transaction job). ---

    // Refuses a companion that lacks a required field, then inserts its present fields.
    static std::int64_t insertNow(SQLite::Database& db, const Companion& companion,
                                  InsertMode mode = InsertMode::Plain)
    {
        throwIfMissing(Description::companionName, companion.missingRequired());
        return insertRow(db, Description::info(), companion.assignments(), mode);
    }

    // Sets the present fields where the primary key equals `key`; returns the changed rows.
    static int updateByKeyNow(SQLite::Database& db, const Companion& companion, SqlValue key)
    {
        return updateRows(db, Description::info(), companion.assignments(),
                          {Description::info().primaryKey, std::move(key)});
    }

    // Deletes the row whose primary key equals `key`; returns the deleted rows.
    static int deleteByKeyNow(SQLite::Database& db, SqlValue key)
    {
        return deleteRows(db, Description::info(), {Description::info().primaryKey, std::move(key)});
    }

    // Every row matching `where` (all rows without it), ascending by `orderBy` when given.
    static std::vector<Row> selectNow(SQLite::Database& db, std::optional<Condition> where = std::nullopt,
                                      std::string orderBy = {})
    {
        return selectRows(db, Description::info(), where, orderBy, &Description::map);
    }

    // --- The same statements, each handed to the worker and awaited. ---
    // (Coroutine bodies here keep every temporary out of co_await expressions: g++ 12
    // destroys such temporaries twice.)

    QCoro::Task<std::int64_t> insert(Companion companion, InsertMode mode = InsertMode::Plain)
    {
        // Refused before the worker sees it: no SQL runs, the file is not even opened.
        throwIfMissing(Description::companionName, companion.missingRequired());
        auto job = [companion = std::move(companion), mode](SQLite::Database& db) {
            return insertNow(db, companion, mode);
        };
        auto task = _connection->run(std::move(job));
        co_return co_await task;
    }

    // INSERT OR REPLACE: the stored row with the same key is replaced whole.
    QCoro::Task<std::int64_t> insertOrReplace(Companion companion)
    {
        return insert(std::move(companion), InsertMode::OrReplace);
    }

    // Sets the present fields where the primary key equals `key`; yields the changed rows.
    QCoro::Task<int> updateByKey(Companion companion, SqlValue key)
    {
        return _connection->run([companion = std::move(companion), key = std::move(key)](SQLite::Database& db) {
            return updateByKeyNow(db, companion, key);
        });
    }

    // Deletes the row whose primary key equals `key`; yields the deleted rows.
    QCoro::Task<int> deleteByKey(SqlValue key)
    {
        return _connection->run(
            [key = std::move(key)](SQLite::Database& db) { return deleteByKeyNow(db, key); });
    }

    // Every row matching `where` (all rows without it), ascending by `orderBy` when given.
    QCoro::Task<std::vector<Row>> select(std::optional<Condition> where = std::nullopt,
                                         std::string orderBy = {})
    {
        return _connection->run([where = std::move(where), orderBy = std::move(orderBy)](SQLite::Database& db) {
            return selectNow(db, where, orderBy);
        });
    }
};

}  // namespace zelbo::db
