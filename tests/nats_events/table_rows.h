#pragma once
// Reading a kiosk database's rows as texts, for comparing databases in the catalogue-event tests.
#include "data/database/app_database.h"
#include "support/run_task.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <string>
#include <vector>

namespace zelbo::test {

// Every row of `sql` as "a|b|c" texts (NULL as "<null>"), read on the database's own worker.
inline std::vector<std::string> tableRows(db::AppDatabase& database, std::string sql)
{
    auto job = [sql](SQLite::Database& db) {
        std::vector<std::string> out;
        SQLite::Statement query(db, sql);
        while (query.executeStep()) {
            std::string row;
            for (int i = 0; i < query.getColumnCount(); ++i) {
                if (i)
                    row += '|';
                row += query.getColumn(i).isNull() ? "<null>" : query.getColumn(i).getString();
            }
            out.push_back(row);
        }
        return out;
    };
    return runTask(database.run(std::move(job)));
}

}  // namespace zelbo::test
