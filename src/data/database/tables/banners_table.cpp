/*
 * Describes the banners table: its columns in order, their types and defaults, and id as the key.
 */
#include "data/database/tables/banners_table.h"

namespace zelbo::db {

const TableInfo& bannersInfo()
{
    // Built on the first call and kept until exit, since Table holds only a reference to it.
    static const TableInfo table{
        "banners",
        {
            textColumn("id"),
            textColumn("store_id"),
            textColumn("media_url"),
            textColumn("product_id", true),
            boolColumn("active", true),
            integerColumn("display_order"),
            dateTimeColumn("start_date", true, false),
            dateTimeColumn("end_date", true, false),
            dateTimeColumn("created_at", false, true),
        },
        "id",
    };
    return table;
}

}  // namespace zelbo::db
