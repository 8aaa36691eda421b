#pragma once
// A fast first pass for reading one category's products: SQLite asks, row by row, whether a
// product's "category_ids" text may hold the category, without parsing it as JSON.

#include <string_view>

namespace SQLite {
class Database;
}

namespace zelbo::db {

// The SQL function `registerCategoryFilter` adds: may_hold_category("category_ids", id).
inline constexpr const char* kMayHoldCategory = "zelbo_may_hold_category";

// False only for a JSON array of plain texts (no escapes) none of which is `id`: such a row can be
// left out. Anything else (the id among them, an escape, a number, an object, text that is not a
// JSON array at all) may hold the id or is a bad row, and is true: the caller reads and matches
// those rows itself, so that a bad row is still met.
bool mayHoldCategory(std::string_view categoryIds, std::string_view id);

// Adds the function to the connection (deterministic, UTF-8 texts); throws SQLite::Exception.
void registerCategoryFilter(SQLite::Database& db);

}  // namespace zelbo::db
