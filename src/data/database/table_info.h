#pragma once
// Table descriptions and the schema statements built from them.

#include <string>
#include <vector>

namespace zelbo::db {

// The default of date-time columns: the current time in whole seconds.
inline constexpr const char* kCurrentTimestampDefault =
    "(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))";

// One column: quoted name, type, nullability, optional default and optional constraint.
struct ColumnInfo {
    std::string name;
    std::string type;
    bool nullable = false;
    std::string defaultSql;   // empty: no default
    std::string constraint;   // empty: none

    // `"name" TYPE NOT NULL DEFAULT x CONSTRAINT`, as written in CREATE TABLE and ADD COLUMN.
    std::string definition() const;
};

// Column helpers for the storage conventions.
ColumnInfo textColumn(std::string name, bool nullable = false, std::string defaultSql = {});
ColumnInfo integerColumn(std::string name, bool nullable = false);
ColumnInfo realColumn(std::string name);
// A truth value: INTEGER with a 0 / 1 CHECK constraint and a literal default.
ColumnInfo boolColumn(std::string name, bool defaultValue);
// A date-time: INTEGER seconds; `defaultNow` gives it the current-time default.
ColumnInfo dateTimeColumn(std::string name, bool nullable, bool defaultNow);
// An INTEGER key that SQLite assigns (PRIMARY KEY AUTOINCREMENT, declared on the column).
ColumnInfo autoIncrementKeyColumn(std::string name);

// A table: its name, its columns in table order and its primary key.
struct TableInfo {
    std::string name;
    std::vector<ColumnInfo> columns;
    std::string primaryKey;
    // True when the key is declared on its column (PRIMARY KEY AUTOINCREMENT), not as a table clause.
    bool keyOnColumn = false;

    std::vector<std::string> columnNames() const;
    const ColumnInfo& column(const std::string& columnName) const;

    // "CREATE TABLE IF NOT EXISTS ..." with every column in table order.
    std::string createSql() const;
    // "DROP TABLE IF EXISTS ...".
    std::string dropSql() const;
    // "ALTER TABLE ... ADD COLUMN ..." for one of this table's columns.
    std::string addColumnSql(const std::string& columnName) const;
};

// `"name"`, with embedded double quotes doubled.
std::string quoted(const std::string& name);

}  // namespace zelbo::db
