/*
 * Carries order lines between SQLite and C++: info() describes the table, map() turns a result row
 * into an OrderItem, and a companion yields the column assignments of a write. Column names are
 * repeated in info(), map() and assignments(), so a rename must reach all three. A new column must
 * also join the header's list, which generates the struct fields.
 */
#include "data/database/tables/order_items_table.h"

namespace zelbo::db {

const TableInfo& OrderItemsDescription::info()
{
    static const TableInfo table{
        "order_items",
        {
            textColumn("id"),
            textColumn("order_id"),
            textColumn("product_id"),
            textColumn("product_name"),
            integerColumn("quantity"),
            realColumn("unit_price"),
            textColumn("observations", true),
            textColumn("selected_options", true),
            dateTimeColumn("created_at", false, true),
        },
        "id",
    };
    return table;
}

OrderItem OrderItemsDescription::map(const SQLite::Statement& row)
{
    // Filled by position, so the reads must follow the header's column order: swapping order_id
    // and product_id would still compile.
    return {
        readText(row, "id"),
        readText(row, "order_id"),
        readText(row, "product_id"),
        readText(row, "product_name"),
        readInteger(row, "quantity"),
        readReal(row, "unit_price"),
        readOptionalText(row, "observations"),
        readOptionalText(row, "selected_options"),
        readDateTime(row, "created_at"),
    };
}

Assignments OrderItemsCompanion::assignments() const
{
    Assignments out;
    put(out, "id", id);
    put(out, "order_id", orderId);
    put(out, "product_id", productId);
    put(out, "product_name", productName);
    put(out, "quantity", quantity);
    put(out, "unit_price", unitPrice);
    put(out, "observations", observations);
    put(out, "selected_options", selectedOptions);
    put(out, "created_at", createdAt);
    put(out, "rowid", rowid);
    return out;
}

// Reports member names such as orderId, not SQL names. The nullable columns and created_at may
// stay absent, so they are not checked.
std::vector<std::string> OrderItemsCompanion::missingRequired() const
{
    std::vector<std::string> out;
    require(out, "id", id);
    require(out, "orderId", orderId);
    require(out, "productId", productId);
    require(out, "productName", productName);
    require(out, "quantity", quantity);
    require(out, "unitPrice", unitPrice);
    return out;
}

}  // namespace zelbo::db
