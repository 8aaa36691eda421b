#pragma once
// What the kiosk does with one catalogue event: decoding, checking every field, and the write
// it asks of the database, split so that checks run before the database is touched and the
// write itself runs on the database worker.

#include "data/database/tables/categories_table.h"
#include "data/database/tables/products_table.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace SQLite {
class Database;
}

namespace zelbo {

// The database write of one event, already checked.
struct CatalogueWrite {
    // Runs on the database worker (values only reach SQL as bound parameters). Yields the line
    // to log on success, or nothing when there was nothing to do; throws on failure.
    std::function<std::optional<std::string>(SQLite::Database&)> apply;
    // Logged in front of the failure's text when `apply` fails.
    std::string errorPrefix;
    // A successful write changed the store configuration: the services built from it are stale.
    bool changesConfig = false;
};

// One received message after decoding: the lines it has produced so far, in order, and the write
// it still asks for (nothing when it was dropped or failed its checks).
struct PreparedEvent {
    std::vector<std::string> lines;
    std::optional<CatalogueWrite> write;
};

// Decodes `payload` received on `subject` and checks it, logging nothing itself.
PreparedEvent prepareCatalogueEvent(const QByteArray& payload, const QString& subject);

// The product row of a product event's "data"; throws a ZelboException on a missing or mistyped
// key or a date-time that does not parse.
db::ProductsCompanion productFromEventData(const nlohmann::ordered_json& data);
// The category row of a category event's "data"; throws like productFromEventData.
db::CategoriesCompanion categoryFromEventData(const nlohmann::ordered_json& data);

// Where a product picture is stored: the first "/foodservice" is removed, and an "s3" address
// that has one after its scheme also loses the scheme ("s3://foodservice/products/a.png" gives
// "/products/a.png", "s3://media/a.png" stays as it is).
std::optional<QString> productImagePath(const std::optional<QString>& path);

}  // namespace zelbo
