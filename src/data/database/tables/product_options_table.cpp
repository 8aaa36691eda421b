/*
 * Describes the `product_options` table in one static object, built on first use, whose reference
 * ProductOptionsTable passes to its Table base on construction.
 */
#include "data/database/tables/product_options_table.h"

namespace zelbo::db {

const TableInfo& productOptionsInfo()
{
    static const TableInfo table{
        "product_options",
        {
            textColumn("id"),
            textColumn("product_id"),
            textColumn("name"),
            textColumn("type"),
            boolColumn("required", false),
            integerColumn("min_selections"),
            integerColumn("max_selections"),
            integerColumn("sort_order"),
        },
        "id",
    };
    return table;
}

}  // namespace zelbo::db
