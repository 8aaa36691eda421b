/*
 * Scans the raw text of a JSON id array from left to right, so that SQLite can drop rows without a
 * full parse. The SQL callback wraps both arguments as views and hands them to the scanner, whose
 * answer becomes 1 or 0. One index moves forward only, and every doubt ends the scan with true.
 */
#include "data/database/category_filter.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace zelbo::db {
namespace {

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void mayHoldCategorySql(sqlite3_context* context, int, sqlite3_value** argv)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const auto* id = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    if (!text || !id) {  // a NULL is the caller's to meet
        sqlite3_result_int(context, 1);
        return;
    }
    // The byte count is read after the text call, since that call may convert the value and change
    // its length.
    const std::string_view ids(text, static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
    const std::string_view wanted(id, static_cast<std::size_t>(sqlite3_value_bytes(argv[1])));
    sqlite3_result_int(context, mayHoldCategory(ids, wanted) ? 1 : 0);
}

}  // namespace

// Ids are compared whole: for ["12","7"], id "7" gives true at the second element, while id "1"
// matches neither and gives false. An empty array gives false.
bool mayHoldCategory(std::string_view categoryIds, std::string_view id)
{
    std::size_t i = 0;
    const std::size_t n = categoryIds.size();
    const auto skipSpace = [&] {
        while (i < n && isJsonSpace(categoryIds[i]))
            ++i;
    };
    skipSpace();
    if (i == n || categoryIds[i] != '[')
        return true;
    ++i;
    skipSpace();
    if (i < n && categoryIds[i] == ']') {
        ++i;
    } else {
        for (;;) {
            if (i == n || categoryIds[i] != '"')
                return true;
            const std::size_t start = ++i;
            while (i < n && categoryIds[i] != '"') {
                const auto c = static_cast<unsigned char>(categoryIds[i]);
                if (c == '\\' || c < 0x20)  // an escape may spell the id another way; a control is bad JSON
                    return true;
                ++i;
            }
            if (i == n)
                return true;
            if (categoryIds.substr(start, i - start) == id)
                return true;
            ++i;
            skipSpace();
            if (i < n && categoryIds[i] == ',') {
                ++i;
                skipSpace();
                // The loop top demands an opening quote again, so a trailing comma as in ["12",]
                // yields true.
                continue;
            }
            if (i < n && categoryIds[i] == ']') {
                ++i;
                break;
            }
            return true;
        }
    }
    skipSpace();
    return i != n;  // anything after the array makes it bad JSON
}

void registerCategoryFilter(SQLite::Database& db)
{
    // Null step and final callbacks make this a scalar function of two arguments.
    const int result = sqlite3_create_function_v2(db.getHandle(), kMayHoldCategory, 2,
                                                  SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                                  &mayHoldCategorySql, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        throw SQLite::Exception(db.getHandle(), result);
}

}  // namespace zelbo::db
