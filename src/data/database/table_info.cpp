/*
 * Turns table descriptions into schema SQL. The column helpers fill ColumnInfo records by storage
 * convention, definition() renders one record as a column clause, and createSql and addColumnSql
 * both build on it, so a column is declared alike in a new table and in an extended one. Nothing
 * here runs SQL.
 */
#include "data/database/table_info.h"

#include "core/errors.h"

namespace zelbo::db {

// The name a"b becomes "a""b", so a quote inside a name cannot end the identifier early.
std::string quoted(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::string ColumnInfo::definition() const
{
    // A boolean column active that defaults to true gives "active" INTEGER NOT NULL DEFAULT 1
    // CHECK ("active" IN (0, 1)). defaultSql goes in as raw SQL, so a text default must bring its
    // own quotes.
    std::string out = quoted(name) + " " + type + (nullable ? " NULL" : " NOT NULL");
    if (!defaultSql.empty())
        out += " DEFAULT " + defaultSql;
    if (!constraint.empty())
        out += " " + constraint;
    return out;
}

ColumnInfo textColumn(std::string name, bool nullable, std::string defaultSql)
{
    return {std::move(name), "TEXT", nullable, std::move(defaultSql), {}};
}

ColumnInfo integerColumn(std::string name, bool nullable)
{
    return {std::move(name), "INTEGER", nullable, {}, {}};
}

ColumnInfo realColumn(std::string name) { return {std::move(name), "REAL", false, {}, {}}; }

ColumnInfo boolColumn(std::string name, bool defaultValue)
{
    // Qualified: for a non-const string, ADL would prefer std::quoted (when <iomanip> is in).
    std::string check = "CHECK (" + db::quoted(name) + " IN (0, 1))";
    // check has to be complete by now, because name is moved from first in this list.
    return {std::move(name), "INTEGER", false, defaultValue ? "1" : "0", std::move(check)};
}

ColumnInfo dateTimeColumn(std::string name, bool nullable, bool defaultNow)
{
    return {std::move(name), "INTEGER", nullable, defaultNow ? kCurrentTimestampDefault : "", {}};
}

// A table using this needs keyOnColumn set, or createSql adds a second primary key, which SQLite
// rejects.
ColumnInfo autoIncrementKeyColumn(std::string name)
{
    return {std::move(name), "INTEGER", false, {}, "PRIMARY KEY AUTOINCREMENT"};
}

std::vector<std::string> TableInfo::columnNames() const
{
    std::vector<std::string> names;
    names.reserve(columns.size());
    for (const auto& c : columns)
        names.push_back(c.name);
    return names;
}

// The reference points into columns, so it is valid only while that vector stays unchanged.
const ColumnInfo& TableInfo::column(const std::string& columnName) const
{
    for (const auto& c : columns)
        if (c.name == columnName)
            return c;
    throw ProgrammingError("Table \"" + name + "\" has no column \"" + columnName + "\"");
}

std::string TableInfo::createSql() const
{
    std::string out = "CREATE TABLE IF NOT EXISTS " + quoted(name) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += columns[i].definition();
    }
    if (!keyOnColumn)
        out += ", PRIMARY KEY (" + quoted(primaryKey) + ")";
    return out + ");";
}

std::string TableInfo::dropSql() const { return "DROP TABLE IF EXISTS " + quoted(name) + ";"; }

std::string TableInfo::addColumnSql(const std::string& columnName) const
{
    return "ALTER TABLE " + quoted(name) + " ADD COLUMN " + column(columnName).definition() + ";";
}

}  // namespace zelbo::db
