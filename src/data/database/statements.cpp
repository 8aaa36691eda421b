#include "data/database/statements.h"

namespace zelbo::db {

std::int64_t insertRow(SQLite::Database& db, const TableInfo& table, const Assignments& values,
                       InsertMode mode)
{
    std::string sql = mode == InsertMode::OrReplace ? "INSERT OR REPLACE INTO " : "INSERT INTO ";
    sql += quoted(table.name);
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
    SQLite::Statement statement(db, sql);
    for (std::size_t i = 0; i < values.size(); ++i)
        bindValue(statement, int(i + 1), values[i].value);
    statement.exec();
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
    SQLite::Statement statement(db, sql);
    int index = 1;
    for (const auto& value : values)
        bindValue(statement, index++, value.value);
    bindValue(statement, index, where.value);
    return statement.exec();
}

int deleteRows(SQLite::Database& db, const TableInfo& table, const Condition& where)
{
    SQLite::Statement statement(
        db, "DELETE FROM " + quoted(table.name) + " WHERE " + quoted(where.column) + " = ?;");
    bindValue(statement, 1, where.value);
    return statement.exec();
}

SQLite::Statement prepareSelect(SQLite::Database& db, const TableInfo& table,
                                const std::optional<Condition>& where,
                                const std::string& orderByAscending)
{
    std::string sql = "SELECT * FROM " + quoted(table.name);
    if (where)
        sql += " WHERE " + quoted(where->column) + " = ?";
    if (!orderByAscending.empty())
        sql += " ORDER BY " + quoted(orderByAscending) + " ASC";
    SQLite::Statement statement(db, sql + ";");
    if (where)
        bindValue(statement, 1, where->value);
    return statement;
}

}  // namespace zelbo::db
