#pragma once
// The `products` table: catalogue products written by the catalogue sync.

#include "data/database/record.h"

namespace zelbo::db {

// Every column of `products`, in table order: COLUMN(row field type, member, initial value, SQL column).
#define ZELBO_PRODUCTS_COLUMNS(COLUMN)                                                                                \
    COLUMN(QString, id, {}, textColumn("id"))                                                                         \
    COLUMN(QString, storeId, {}, textColumn("store_id"))                                                              \
    COLUMN(QString, name, {}, textColumn("name"))                                                                     \
    COLUMN(QString, description, {}, textColumn("description"))                                                       \
    COLUMN(double, basePrice, 0, realColumn("base_price"))                                                            \
    COLUMN(QString, categoryIds, {}, textColumn("category_ids")) /* JSON array of category ids */                     \
    COLUMN(bool, available, true, boolColumn("available", true))                                                      \
    COLUMN(QString, productType, {}, textColumn("product_type"))                                                      \
    COLUMN(std::optional<QString>, imagePath, {}, textColumn("image_path", true))                                     \
    COLUMN(std::optional<QString>, visibilitySchedule, {}, textColumn("visibility_schedule", true)) /* JSON object */ \
    COLUMN(QDateTime, createdAt, {}, dateTimeColumn("created_at", false, true))                                       \
    COLUMN(QDateTime, updatedAt, {}, dateTimeColumn("updated_at", false, true))

// A stored `products` row (not the catalogue model of the same name).
struct Product {
    ZELBO_PRODUCTS_COLUMNS(ZELBO_DB_ROW_FIELD)

    bool operator==(const Product&) const = default;
};

struct ProductsCompanion;

// The description of `products`.
struct ProductsDescription {
    ZELBO_DB_DESCRIPTION(Product, ProductsCompanion, ZELBO_PRODUCTS_COLUMNS, "products", "id", false)
};

// A partial `products` row for inserts and updates: every field absent or present.
struct ProductsCompanion {
    ZELBO_PRODUCTS_COLUMNS(ZELBO_DB_COMPANION_FIELD)
    ZELBO_DB_COMPANION_MEMBERS(ProductsCompanion, ProductsDescription, ZELBO_PRODUCTS_COLUMNS, ZELBO_DB_WITH_ROWID)
};

using ProductsTable = RecordTable<ProductsDescription>;

}  // namespace zelbo::db
