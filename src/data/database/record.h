#pragma once
// Record tables described once.
//
// A table's columns are listed in one place, an X-macro whose entries read
//     COLUMN(Type, member, initial, definition)
// - Type: the row field's type (std::optional<X> for a nullable column);
// - member: the field's name in the row and in the partial-update record;
// - initial: the row record's initial value ({} for none);
// - definition: the SQL column, a ColumnInfo (textColumn("id"), boolColumn("available", true), ...).
// The row record, the partial-update record (companion), the table description with its CREATE
// statement, the mapping of a selected row and the required-field check are all made from that list,
// so a column is added or renamed in exactly one line. Table order is list order.

#include "data/database/sql_value.h"
#include "data/database/table.h"
#include "data/database/value.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace zelbo::db {

// True for a column every insert must give: not null, no default, and not a key SQLite assigns.
inline bool isRequired(const ColumnInfo& column)
{
    return !column.nullable && column.defaultSql.empty()
           && column.constraint.find("PRIMARY KEY") == std::string::npos;
}

// The column `column` of the current row as the row field's type.
template <typename T>
T readColumn(const SQLite::Statement& row, const char* column)
{
    if constexpr (std::is_same_v<T, QString>)
        return readText(row, column);
    else if constexpr (std::is_same_v<T, std::optional<QString>>)
        return readOptionalText(row, column);
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return readInteger(row, column);
    else if constexpr (std::is_same_v<T, double>)
        return readReal(row, column);
    else if constexpr (std::is_same_v<T, bool>)
        return readBool(row, column);
    else if constexpr (std::is_same_v<T, QDateTime>)
        return readDateTime(row, column);
    else if constexpr (std::is_same_v<T, std::optional<QDateTime>>)
        return readOptionalDateTime(row, column);
    else
        static_assert(!sizeof(T), "no reader for this field type");
}

}  // namespace zelbo::db

// --- What each COLUMN entry becomes. ---
#define ZELBO_DB_ROW_FIELD(Type, member, initial, definition) Type member = initial;
#define ZELBO_DB_COMPANION_FIELD(Type, member, initial, definition) ::zelbo::db::Value<Type> member;
#define ZELBO_DB_CHANGE_FIELD(Type, member, initial, definition) ::zelbo::db::Value<Type> member{};
#define ZELBO_DB_COLUMN_DEFINITION(Type, member, initial, definition) definition,
#define ZELBO_DB_READ_FIELD(Type, member, initial, definition)                                       \
    record.member = ::zelbo::db::readColumn<Type>(statement, columns[index++].name.c_str());
#define ZELBO_DB_COPY_FIELD(Type, member, initial, definition) companion.member = row.member;
#define ZELBO_DB_PUT_FIELD(Type, member, initial, definition)                                        \
    ::zelbo::db::put(out, columns[index++].name.c_str(), member);
#define ZELBO_DB_REQUIRE_FIELD(Type, member, initial, definition)                                    \
    if (::zelbo::db::isRequired(columns[index++]))                                                   \
        ::zelbo::db::require(out, #member, member);
#define ZELBO_DB_APPLY_CHANGE(Type, member, initial, definition) changes.member.valueOr(member),

// Inside the row record, after its fields: a copy with some fields replaced,
// `order.copyWith({.syncedAt = now})`; an absent field keeps its value, and for an optional field a
// present std::nullopt clears it.
#define ZELBO_DB_ROW_COPY_WITH(RowType, COLUMNS)                                                     \
    struct Changes {                                                                                 \
        COLUMNS(ZELBO_DB_CHANGE_FIELD)                                                               \
    };                                                                                               \
    RowType copyWith(const Changes& changes) const { return {COLUMNS(ZELBO_DB_APPLY_CHANGE)}; }

// Inside the description: `Row`, `Companion`, `companionName`, `info()` (the table) and `map()`
// (the current row of a select as a row record).
#define ZELBO_DB_DESCRIPTION(RowType, CompanionType, COLUMNS, tableName, primaryKeyName,             \
                             keyOnColumnFlag)                                                        \
    using Row = RowType;                                                                             \
    using Companion = CompanionType;                                                                 \
    static constexpr const char* companionName = #CompanionType;                                     \
    static const ::zelbo::db::TableInfo& info()                                                      \
    {                                                                                                \
        static const ::zelbo::db::TableInfo table{                                                   \
            tableName, {COLUMNS(ZELBO_DB_COLUMN_DEFINITION)}, primaryKeyName, keyOnColumnFlag};      \
        return table;                                                                                \
    }                                                                                                \
    static RowType map(const SQLite::Statement& statement)                                           \
    {                                                                                                \
        const auto& columns = info().columns;                                                        \
        std::size_t index = 0;                                                                       \
        RowType record;                                                                              \
        COLUMNS(ZELBO_DB_READ_FIELD)                                                                 \
        return record;                                                                               \
    }

// Inside the companion, after its fields: `fromRow`, `assignments()` (the present fields in table
// order) and `missingRequired()` (the required fields that are absent, by field name). ROWID is
// ZELBO_DB_WITH_ROWID for a table with a text key (SQLite's own row number, never set by the
// system) or ZELBO_DB_NO_ROWID.
#define ZELBO_DB_COMPANION_MEMBERS(CompanionType, Description, COLUMNS, ROWID)                       \
    ROWID                                                                                            \
    static CompanionType fromRow(const typename Description::Row& row)                               \
    {                                                                                                \
        CompanionType companion;                                                                     \
        COLUMNS(ZELBO_DB_COPY_FIELD)                                                                 \
        return companion;                                                                            \
    }                                                                                                \
    ::zelbo::db::Assignments assignments() const                                                     \
    {                                                                                                \
        const auto& columns = Description::info().columns;                                           \
        std::size_t index = 0;                                                                       \
        ::zelbo::db::Assignments out;                                                                \
        COLUMNS(ZELBO_DB_PUT_FIELD)                                                                  \
        _putRowid(out);                                                                              \
        return out;                                                                                  \
    }                                                                                                \
    std::vector<std::string> missingRequired() const                                                 \
    {                                                                                                \
        const auto& columns = Description::info().columns;                                           \
        std::size_t index = 0;                                                                       \
        std::vector<std::string> out;                                                                \
        COLUMNS(ZELBO_DB_REQUIRE_FIELD)                                                              \
        return out;                                                                                  \
    }                                                                                                \
    bool operator==(const CompanionType&) const = default;

#define ZELBO_DB_WITH_ROWID                                                                          \
    ::zelbo::db::Value<std::int64_t> rowid;                                                          \
    void _putRowid(::zelbo::db::Assignments& out) const { ::zelbo::db::put(out, "rowid", rowid); }
#define ZELBO_DB_NO_ROWID                                                                            \
    void _putRowid(::zelbo::db::Assignments&) const {}
