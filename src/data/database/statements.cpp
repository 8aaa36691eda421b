/*
 * Builds row statements from table descriptions and runs them on a given connection, reusing
 * prepared ones where it can. The caches living on a thread form a chain through _outer, headed by
 * currentCache; a StatementLease walks it to the cache of its own connection and borrows a
 * statement by SQL text. The helpers that touch rows follow one path: build the text, take a
 * lease, bind from parameter 1 upwards, then step or exec.
 */
#include "data/database/statements.h"

namespace zelbo::db {
namespace {

// The innermost live cache of this thread (each connection's worker sets up one).
thread_local StatementCache* currentCache = nullptr;

}  // namespace

StatementCache::StatementCache(SQLite::Database& db)
    : _db(db)
    , _outer(currentCache)
{
    currentCache = this;
}

StatementCache::~StatementCache()
{
    // Caches end in the reverse order of their making on their thread.
    currentCache = _outer;
}

StatementLease::StatementLease(SQLite::Database& db, const std::string& sql)
{
    StatementCache* cache = currentCache;
    while (cache && &cache->_db != &db)
        cache = cache->_outer;
    if (cache) {
        auto it = cache->_entries.find(sql);
        if (it == cache->_entries.end()) {
            // At 64 entries all idle statements go at once, not just one. Busy ones must stay
            // because leases point into them, so the map can grow past 64 while all are in use.
            if (cache->_entries.size() >= StatementCache::capacity)
                std::erase_if(cache->_entries, [](const auto& item) { return !item.second.busy; });
            // Prepared before the entry is added, so SQL that fails to compile throws and leaves
            // no empty entry behind.
            auto statement = std::make_unique<SQLite::Statement>(db, sql);
            it = cache->_entries.emplace(sql, StatementCache::Entry{std::move(statement), false}).first;
        }
        // A busy statement belongs to another live lease, for instance when the map callback of
        // selectRows issues the same SQL; sharing it would disturb that run's bindings and
        // position.
        if (!it->second.busy) {
            _entry = &it->second;
            _entry->busy = true;
            _statement = _entry->statement.get();
            return;
        }
    }
    _statement = &_own.emplace(db, sql);
}

StatementLease::~StatementLease()
{
    if (!_entry)
        return;
    // Ends the statement's run (and any read it holds) and lets go of the bound texts.
    _statement->tryReset();
    try {
        _statement->clearBindings();
    } catch (...) {
        // sqlite3_clear_bindings cannot fail; nothing to undo
    }
    _entry->busy = false;
}

void execute(SQLite::Database& db, const std::string& sql)
{
    StatementLease statement(db, sql);
    statement->exec();
}

bool rowExists(SQLite::Database& db, const TableInfo& table, const Condition& where)
{
    StatementLease statement(db, "SELECT 1 FROM " + quoted(table.name) + " WHERE " + quoted(where.column)
                                     + " = ? LIMIT 1;");
    bindValue(*statement, 1, where.value);
    // A null where.value finds nothing, since in SQL a comparison = NULL is true for no row.
    return statement->executeStep();
}

std::int64_t insertRow(SQLite::Database& db, const TableInfo& table, const Assignments& values,
                       InsertMode mode)
{
    std::string sql = mode == InsertMode::OrReplace ? "INSERT OR REPLACE INTO " : "INSERT INTO ";
    sql += quoted(table.name);
    // An empty column list is not valid SQL, hence the separate DEFAULT VALUES form.
    if (values.empty()) {
        sql += " DEFAULT VALUES;";
    } else {
        std::string names;
        std::string marks;
        for (std::size_t i = 0; i < values.size(); ++i) {
            names += (i ? ", " : "") + quoted(values[i].column);
            marks += i ? ", ?" : "?";
        }
        sql += " (" + names + ") VALUES (" + marks + ");";
    }
    StatementLease statement(db, sql);
    for (std::size_t i = 0; i < values.size(); ++i)
        bindValue(*statement, int(i + 1), values[i].value);
    statement->exec();
    // For a table with a text key this is SQLite's implicit rowid, not the key.
    return db.getLastInsertRowid();
}

int updateRows(SQLite::Database& db, const TableInfo& table, const Assignments& values,
               const Condition& where)
{
    if (values.empty())
        return 0;
    std::string sql = "UPDATE " + quoted(table.name) + " SET ";
    for (std::size_t i = 0; i < values.size(); ++i)
        sql += (i ? ", " : "") + quoted(values[i].column) + " = ?";
    sql += " WHERE " + quoted(where.column) + " = ?;";
    StatementLease statement(db, sql);
    int index = 1;
    for (const auto& value : values)
        bindValue(*statement, index++, value.value);
    // index has moved past the SET values: with two of them, the condition is parameter 3.
    bindValue(*statement, index, where.value);
    return statement->exec();
}

int deleteRows(SQLite::Database& db, const TableInfo& table, const Condition& where)
{
    StatementLease statement(db, "DELETE FROM " + quoted(table.name) + " WHERE " + quoted(where.column) + " = ?;");
    bindValue(*statement, 1, where.value);
    return statement->exec();
}

// The compared value stays out of the text, so selects that differ only in that value share one
// cached statement.
std::string selectSql(const TableInfo& table, const std::optional<Condition>& where,
                      const std::string& orderByAscending)
{
    std::string sql = "SELECT * FROM " + quoted(table.name);
    if (where)
        sql += " WHERE " + quoted(where->column) + " = ?";
    if (!orderByAscending.empty())
        sql += " ORDER BY " + quoted(orderByAscending) + " ASC";
    return sql + ";";
}

}  // namespace zelbo::db
