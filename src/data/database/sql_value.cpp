/*
 * Translates between Qt values and SQLite's storage forms, in both directions. On the way in,
 * bindValue dispatches on the type an SqlValue holds; on the way out, the readers fetch a column
 * of the current row by name. The optional readers test for NULL first and leave the rest to their
 * plain counterparts.
 */
#include "data/database/sql_value.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

namespace zelbo::db {

// Before the epoch this rounds up: -1500 ms becomes second -1, not -2.
std::int64_t toEpochSeconds(const QDateTime& value)
{
    // Integer division truncates towards zero: 00:00:00.999 is second 0.
    return value.toMSecsSinceEpoch() / 1000;
}

SqlValue toSql(const QDateTime& value) { return toEpochSeconds(value); }

void bindValue(SQLite::Statement& statement, int index, const SqlValue& value)
{
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            // bind(index) without a value binds NULL. The std::string made from a QString is a
            // temporary, which works because that bind overload copies the text.
            if constexpr (std::is_same_v<V, std::nullptr_t>)
                statement.bind(index);
            else if constexpr (std::is_same_v<V, QString>)
                statement.bind(index, v.toStdString());
            else
                statement.bind(index, v);
        },
        value);
}

QString readText(const SQLite::Statement& row, const char* column)
{
    const SQLite::Column value = row.getColumn(column);
    // Taking the length from SQLite keeps text with an embedded NUL whole; a NULL column gives an
    // empty string.
    return QString::fromUtf8(static_cast<const char*>(value.getBlob()), value.getBytes());
}

std::optional<QString> readOptionalText(const SQLite::Statement& row, const char* column)
{
    if (row.getColumn(column).isNull())
        return std::nullopt;
    return readText(row, column);
}

std::int64_t readInteger(const SQLite::Statement& row, const char* column)
{
    return row.getColumn(column).getInt64();
}

double readReal(const SQLite::Statement& row, const char* column)
{
    return row.getColumn(column).getDouble();
}

bool readBool(const SQLite::Statement& row, const char* column)
{
    return row.getColumn(column).getInt64() != 0;
}

QDateTime readDateTime(const SQLite::Statement& row, const char* column)
{
    return QDateTime::fromSecsSinceEpoch(row.getColumn(column).getInt64(), Qt::LocalTime);
}

std::optional<QDateTime> readOptionalDateTime(const SQLite::Statement& row, const char* column)
{
    // getInt64 gives 0 for NULL, which would otherwise read as the epoch itself.
    if (row.getColumn(column).isNull())
        return std::nullopt;
    return readDateTime(row, column);
}

}  // namespace zelbo::db
