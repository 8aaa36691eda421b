#pragma once
// The `categories` table: menu categories written by the catalogue sync.

#include "data/database/record.h"

namespace zelbo::db {

// Every column of `categories`, in table order: COLUMN(row field type, member, initial value, SQL column).
#define ZELBO_CATEGORIES_COLUMNS(COLUMN)                                          \
    COLUMN(QString, id, {}, textColumn("id"))                                     \
    COLUMN(QString, storeId, {}, textColumn("store_id"))                          \
    COLUMN(QString, name, {}, textColumn("name"))                                 \
    COLUMN(std::int64_t, sortOrder, 0, integerColumn("sort_order"))               \
    COLUMN(bool, ageRestricted, false, boolColumn("age_restricted", false))       \
    COLUMN(std::optional<QString>, imagePath, {}, textColumn("image_path", true)) \
    COLUMN(QDateTime, createdAt, {}, dateTimeColumn("created_at", false, true))

// A stored `categories` row (not the catalogue model of the same name).
struct Category {
    ZELBO_CATEGORIES_COLUMNS(ZELBO_DB_ROW_FIELD)

    bool operator==(const Category&) const = default;
};

struct CategoriesCompanion;

// The description of `categories`.
struct CategoriesDescription {
    ZELBO_DB_DESCRIPTION(Category, CategoriesCompanion, ZELBO_CATEGORIES_COLUMNS, "categories", "id", false)
};

// A partial `categories` row for inserts and updates: every field absent or present.
struct CategoriesCompanion {
    ZELBO_CATEGORIES_COLUMNS(ZELBO_DB_COMPANION_FIELD)
    ZELBO_DB_COMPANION_MEMBERS(CategoriesCompanion, CategoriesDescription, ZELBO_CATEGORIES_COLUMNS, ZELBO_DB_WITH_ROWID)
};

using CategoriesTable = RecordTable<CategoriesDescription>;

}  // namespace zelbo::db
