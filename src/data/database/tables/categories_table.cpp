/*
 * Maps category records to and from the categories table. info() describes the columns, map()
 * turns a selected row into a Category, and the companion lists which columns to write and which
 * required fields an insert still lacks.
 */
#include "data/database/tables/categories_table.h"

namespace zelbo::db {

const TableInfo& CategoriesDescription::info()
{
    static const TableInfo table{
        "categories",
        {
            textColumn("id"),
            textColumn("store_id"),
            textColumn("name"),
            integerColumn("sort_order"),
            boolColumn("age_restricted", false),
            textColumn("image_path", true),
            dateTimeColumn("created_at", false, true),
        },
        "id",
    };
    return table;
}

Category CategoriesDescription::map(const SQLite::Statement& row)
{
    // Filled by position: the reads must follow the member order of Category, and two swapped text
    // columns would still compile.
    return {
        readText(row, "id"),
        readText(row, "store_id"),
        readText(row, "name"),
        readInteger(row, "sort_order"),
        readBool(row, "age_restricted"),
        readOptionalText(row, "image_path"),
        readDateTime(row, "created_at"),
    };
}

Assignments CategoriesCompanion::assignments() const
{
    Assignments out;
    put(out, "id", id);
    put(out, "store_id", storeId);
    put(out, "name", name);
    put(out, "sort_order", sortOrder);
    put(out, "age_restricted", ageRestricted);
    put(out, "image_path", imagePath);
    put(out, "created_at", createdAt);
    // rowid is SQLite's implicit row number, not a column listed in info().
    put(out, "rowid", rowid);
    return out;
}

std::vector<std::string> CategoriesCompanion::missingRequired() const
{
    // Reports member names, not SQL columns. ageRestricted and createdAt may be absent because
    // their columns have defaults, imagePath because its column accepts NULL.
    std::vector<std::string> out;
    require(out, "id", id);
    require(out, "storeId", storeId);
    require(out, "name", name);
    require(out, "sortOrder", sortOrder);
    return out;
}

}  // namespace zelbo::db
