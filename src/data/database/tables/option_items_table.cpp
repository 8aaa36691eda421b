/*
 * Describes the option_items table, keyed by id, through one shared TableInfo built on first use;
 * available defaults to 1 and no column accepts NULL.
 */
#include "data/database/tables/option_items_table.h"

namespace zelbo::db {

const TableInfo& optionItemsInfo()
{
    static const TableInfo table{
        "option_items",
        {
            textColumn("id"),
            textColumn("option_id"),
            textColumn("name"),
            realColumn("price_adjustment"),
            boolColumn("available", true),
            integerColumn("sort_order"),
        },
        "id",
    };
    return table;
}

}  // namespace zelbo::db
