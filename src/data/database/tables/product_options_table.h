#pragma once
// The `product_options` table: option groups of a product. Created with the others; no code
// reads or writes it yet.

#include "data/database/table.h"

namespace zelbo::db {

// The description of `product_options`.
const TableInfo& productOptionsInfo();

// The `product_options` table member.
class ProductOptionsTable : public Table {
public:
    explicit ProductOptionsTable(std::shared_ptr<DatabaseConnection> connection)
        : Table(productOptionsInfo(), std::move(connection))
    {
    }
};

}  // namespace zelbo::db
