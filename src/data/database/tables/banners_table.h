#pragma once
// The `banners` table: promotional banners. Created with the others; no code reads or writes it yet.

#include "data/database/table.h"

namespace zelbo::db {

// The description of `banners`.
const TableInfo& bannersInfo();

// The `banners` table member.
class BannersTable : public Table {
public:
    explicit BannersTable(std::shared_ptr<DatabaseConnection> connection)
        : Table(bannersInfo(), std::move(connection))
    {
    }
};

}  // namespace zelbo::db
