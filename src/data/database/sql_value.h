#pragma once
// The storage conventions: how record fields become bound SQL values and how columns read back.

#include "data/database/value.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace SQLite {
class Statement;
}

namespace zelbo::db {

// A value bound to a statement parameter: NULL, INTEGER, REAL or TEXT.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, QString>;

// Truth values are stored as 1 / 0.
inline SqlValue toSql(bool value) { return std::int64_t(value ? 1 : 0); }
inline SqlValue toSql(std::int64_t value) { return value; }
inline SqlValue toSql(double value) { return value; }
inline SqlValue toSql(const QString& value) { return value; }
// Date-times are stored as whole seconds since the epoch; a fraction of a second is dropped.
SqlValue toSql(const QDateTime& value);
template <typename T>
SqlValue toSql(const std::optional<T>& value)
{
    return value ? toSql(*value) : SqlValue(nullptr);
}

// One column set by an insert or update.
struct Assignment {
    std::string column;
    SqlValue value;
    bool operator==(const Assignment&) const = default;
};
using Assignments = std::vector<Assignment>;

// Appends `column` to `out` when `field` is present.
template <typename T>
void put(Assignments& out, const char* column, const Value<T>& field)
{
    if (field.present())
        out.push_back({column, toSql(field.value())});
}

// Appends the field name to `out` when a required field is absent.
template <typename T>
void require(std::vector<std::string>& out, const char* field, const Value<T>& value)
{
    if (!value.present())
        out.emplace_back(field);
}

// Binds `value` to the 1-based parameter `index`.
void bindValue(SQLite::Statement& statement, int index, const SqlValue& value);

// Readers of the current row of a statement, by column name.
QString readText(const SQLite::Statement& row, const char* column);
std::optional<QString> readOptionalText(const SQLite::Statement& row, const char* column);
std::int64_t readInteger(const SQLite::Statement& row, const char* column);
double readReal(const SQLite::Statement& row, const char* column);
// 0 is false, any other value true (another program may have written 2).
bool readBool(const SQLite::Statement& row, const char* column);
// The stored second as an instant in local time.
QDateTime readDateTime(const SQLite::Statement& row, const char* column);
std::optional<QDateTime> readOptionalDateTime(const SQLite::Statement& row, const char* column);

// Whole seconds since the epoch, rounded towards zero, as stored.
std::int64_t toEpochSeconds(const QDateTime& value);

}  // namespace zelbo::db
