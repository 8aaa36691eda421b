// libFuzzer target: one received message (subject chosen by the first byte, payload the rest)
// decoded, checked and written into an in-memory database with the kiosk's schema.
#include "data/database/app_database.h"
#include "data/database/migration.h"
#include "data/services/nats/catalogue_events.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

namespace {

using namespace zelbo;

// The database is built once, on the first call, and later inputs share it. Rows written by one
// message are still there for the next, so a result can depend on the inputs that ran before.
SQLite::Database& database()
{
    static const std::unique_ptr<SQLite::Database> db = [] {
        auto d = std::make_unique<SQLite::Database>(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db::migrate(*d, db::AppDatabase::schemaVersion, db::AppDatabase::migration(), db::AppDatabase::allTables());
        // The single configuration row that the count after each write expects. Its store id,
        // loja-1, is also the one in the subjects below.
        d->exec("INSERT INTO zelbo_config (store_id, zelbo_id, api_key, api_base_url, store_configuration, "
                "updated_at) VALUES ('loja-1', 'k', 'key', 'http://127.0.0.1', '{}', 0)");
        return d;
    }();
    return *db;
}

// The first input byte modulo 8 is the index here, so the list and that 8 must change together. A
// first byte of 10 gives 10 % 8 = 2, the products.deleted subject.
const char* const kSubjects[] = {
    "store.loja-1.products.created",   "store.loja-1.products.updated",   "store.loja-1.products.deleted",
    "store.loja-1.categories.created", "store.loja-1.categories.updated", "store.loja-1.categories.deleted",
    "store.loja-1.config.updated",     "store.loja-1.orders.created",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The subject needs one byte. An input of exactly one byte goes on with an empty payload.
    if (size == 0)
        return 0;
    SQLite::Database& db = database();
    const QString subject = QString::fromLatin1(kSubjects[data[0] % 8]);
    const QByteArray payload(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    const PreparedEvent event = prepareCatalogueEvent(payload, subject);
    if (event.lines.empty())
        __builtin_trap();  // every message logs at least one line
    if (!event.write)
        return 0;
    // A write that throws halfway is undone to this point, so the next input does not start from
    // half a message.
    db.exec("SAVEPOINT fuzz_event");
    try {
        event.write->apply(db);
        db.exec("RELEASE fuzz_event");
    } catch (const std::exception&) {
        // ROLLBACK TO undoes the changes but leaves the savepoint open. Without the RELEASE after
        // it, savepoints would pile up with each failed input.
        db.exec("ROLLBACK TO fuzz_event");
        db.exec("RELEASE fuzz_event");
    }
    if (db.execAndGet("SELECT count(*) FROM zelbo_config").getInt() != 1)
        __builtin_trap();  // events never add or remove the configuration row
    // The shared database would otherwise grow through a long run. 2000 rows stay; at 2001 the
    // table is emptied.
    if (db.execAndGet("SELECT count(*) FROM products").getInt() > 2000)
        db.exec("DELETE FROM products");
    return 0;
}
