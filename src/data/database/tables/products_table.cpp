/*
 * Translates products between their SQLite row, the Product struct and the partial
 * ProductsCompanion. map() reads a whole row, fromRow() turns a whole row back into a companion,
 * and assignments() pairs the companion's fields with their SQL columns. The JSON columns
 * category_ids and visibility_schedule pass through as plain text; nothing here parses them.
 */
#include "data/database/tables/products_table.h"

namespace zelbo::db {

const TableInfo& ProductsDescription::info()
{
    static const TableInfo table{
        "products",
        {
            textColumn("id"),
            textColumn("store_id"),
            textColumn("name"),
            textColumn("description"),
            realColumn("base_price"),
            textColumn("category_ids"),
            boolColumn("available", true),
            textColumn("product_type"),
            textColumn("image_path", true),
            textColumn("visibility_schedule", true),
            dateTimeColumn("created_at", false, true),
            dateTimeColumn("updated_at", false, true),
        },
        "id",
    };
    return table;
}

Product ProductsDescription::map(const SQLite::Statement& row)
{
    // The values land in Product by position, so their order must match the header's list. Several
    // neighbours are all text, and the compiler would not notice a swap of name and description.
    return {
        readText(row, "id"),
        readText(row, "store_id"),
        readText(row, "name"),
        readText(row, "description"),
        readReal(row, "base_price"),
        readText(row, "category_ids"),
        readBool(row, "available"),
        readText(row, "product_type"),
        readOptionalText(row, "image_path"),
        readOptionalText(row, "visibility_schedule"),
        readDateTime(row, "created_at"),
        readDateTime(row, "updated_at"),
    };
}

// Every field except rowid ends up present, so an update from the result overwrites all columns,
// with NULL where imagePath or visibilitySchedule is empty.
ProductsCompanion ProductsCompanion::fromRow(const Product& row)
{
    ProductsCompanion c;
    c.id = row.id;
    c.storeId = row.storeId;
    c.name = row.name;
    c.description = row.description;
    c.basePrice = row.basePrice;
    c.categoryIds = row.categoryIds;
    c.available = row.available;
    c.productType = row.productType;
    c.imagePath = row.imagePath;
    c.visibilitySchedule = row.visibilitySchedule;
    c.createdAt = row.createdAt;
    c.updatedAt = row.updatedAt;
    return c;
}

Assignments ProductsCompanion::assignments() const
{
    Assignments out;
    put(out, "id", id);
    put(out, "store_id", storeId);
    put(out, "name", name);
    put(out, "description", description);
    put(out, "base_price", basePrice);
    put(out, "category_ids", categoryIds);
    put(out, "available", available);
    put(out, "product_type", productType);
    put(out, "image_path", imagePath);
    put(out, "visibility_schedule", visibilitySchedule);
    put(out, "created_at", createdAt);
    put(out, "updated_at", updatedAt);
    put(out, "rowid", rowid);
    return out;
}

// Lists by member name what an insert cannot do without. `available` is not checked although it is
// never null: its column is declared with the default true. The nullable columns and both
// timestamps may be absent too.
std::vector<std::string> ProductsCompanion::missingRequired() const
{
    std::vector<std::string> out;
    require(out, "id", id);
    require(out, "storeId", storeId);
    require(out, "name", name);
    require(out, "description", description);
    require(out, "basePrice", basePrice);
    require(out, "categoryIds", categoryIds);
    require(out, "productType", productType);
    return out;
}

}  // namespace zelbo::db
