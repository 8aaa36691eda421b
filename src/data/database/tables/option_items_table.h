#pragma once
// The `option_items` table: choices inside an option group. Created with the others; no code
// reads or writes it yet.

#include "data/database/table.h"

namespace zelbo::db {

// The description of `option_items`.
const TableInfo& optionItemsInfo();

// The `option_items` table member.
class OptionItemsTable : public Table {
public:
    explicit OptionItemsTable(std::shared_ptr<DatabaseConnection> connection)
        : Table(optionItemsInfo(), std::move(connection))
    {
    }
};

}  // namespace zelbo::db
