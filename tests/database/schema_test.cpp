// The file, its eight tables, the schema version and the upgrade from older files.
#include "database_fixture.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <sys/stat.h>

#include <map>

namespace zelbo::db::test {
namespace {

// Checks the database file on disk against creation statements spelled out by hand, for a new file
// and for files left by other versions. A typical test builds a file with writeFile, opens an
// AppDatabase on it, awaits one statement, then inspects the result through a second plain SQLite
// connection. That awaited statement matters: the file is opened, created or upgraded only when
// the first statement runs, so looking earlier would show the old state. Older table forms are cut
// out of the version 7 text, so expectedCreates is the one source for both fixtures and
// expectations. The last tests cover opening failures, locking, file permissions and the journal
// settings.
const std::string NOW = "(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))";

// The creation statements of version 7, in creation order, written out by hand.
const std::vector<std::pair<std::string, std::string>>& expectedCreates()
{
    // Built once, on the first call, so the returned reference stays valid for the whole run.
    // Order matters as well as text: schemaWith creates tables in this order and
    // TableMembersDescribeTheirTables pairs entries with members by position. Each text must begin
    // with "CREATE TABLE IF NOT EXISTS" and end with one semicolon, because asStored cuts both by
    // position.
    static const std::vector<std::pair<std::string, std::string>> creates = {
        {"products",
         R"(CREATE TABLE IF NOT EXISTS "products" ("id" TEXT NOT NULL, "store_id" TEXT NOT NULL, "name" TEXT NOT NULL, "description" TEXT NOT NULL, "base_price" REAL NOT NULL, "category_ids" TEXT NOT NULL, "available" INTEGER NOT NULL DEFAULT 1 CHECK ("available" IN (0, 1)), "product_type" TEXT NOT NULL, "image_path" TEXT NULL, "visibility_schedule" TEXT NULL, "created_at" INTEGER NOT NULL DEFAULT )" +
             NOW + R"(, "updated_at" INTEGER NOT NULL DEFAULT )" + NOW + R"(, PRIMARY KEY ("id"));)"},
        {"categories",
         R"(CREATE TABLE IF NOT EXISTS "categories" ("id" TEXT NOT NULL, "store_id" TEXT NOT NULL, "name" TEXT NOT NULL, "sort_order" INTEGER NOT NULL, "age_restricted" INTEGER NOT NULL DEFAULT 0 CHECK ("age_restricted" IN (0, 1)), "image_path" TEXT NULL, "created_at" INTEGER NOT NULL DEFAULT )" +
             NOW + R"(, PRIMARY KEY ("id"));)"},
        {"product_options",
         R"(CREATE TABLE IF NOT EXISTS "product_options" ("id" TEXT NOT NULL, "product_id" TEXT NOT NULL, "name" TEXT NOT NULL, "type" TEXT NOT NULL, "required" INTEGER NOT NULL DEFAULT 0 CHECK ("required" IN (0, 1)), "min_selections" INTEGER NOT NULL, "max_selections" INTEGER NOT NULL, "sort_order" INTEGER NOT NULL, PRIMARY KEY ("id"));)"},
        {"option_items",
         R"(CREATE TABLE IF NOT EXISTS "option_items" ("id" TEXT NOT NULL, "option_id" TEXT NOT NULL, "name" TEXT NOT NULL, "price_adjustment" REAL NOT NULL, "available" INTEGER NOT NULL DEFAULT 1 CHECK ("available" IN (0, 1)), "sort_order" INTEGER NOT NULL, PRIMARY KEY ("id"));)"},
        {"orders",
         R"(CREATE TABLE IF NOT EXISTS "orders" ("id" TEXT NOT NULL, "order_number" TEXT NOT NULL, "store_id" TEXT NOT NULL, "zelbo_id" TEXT NULL, "status" TEXT NOT NULL, "order_type" TEXT NOT NULL, "total_amount" REAL NOT NULL, "payment_status" TEXT NOT NULL, "payment_method" TEXT NULL, "created_at" INTEGER NOT NULL DEFAULT )" +
             NOW + R"(, "updated_at" INTEGER NOT NULL DEFAULT )" + NOW +
             R"(, "synced_at" INTEGER NULL, "tef_data" TEXT NULL, PRIMARY KEY ("id"));)"},
        {"order_items",
         R"(CREATE TABLE IF NOT EXISTS "order_items" ("id" TEXT NOT NULL, "order_id" TEXT NOT NULL, "product_id" TEXT NOT NULL, "product_name" TEXT NOT NULL, "quantity" INTEGER NOT NULL, "unit_price" REAL NOT NULL, "observations" TEXT NULL, "selected_options" TEXT NULL, "created_at" INTEGER NOT NULL DEFAULT )" +
             NOW + R"(, PRIMARY KEY ("id"));)"},
        {"banners",
         R"(CREATE TABLE IF NOT EXISTS "banners" ("id" TEXT NOT NULL, "store_id" TEXT NOT NULL, "media_url" TEXT NOT NULL, "product_id" TEXT NULL, "active" INTEGER NOT NULL DEFAULT 1 CHECK ("active" IN (0, 1)), "display_order" INTEGER NOT NULL, "start_date" INTEGER NULL, "end_date" INTEGER NULL, "created_at" INTEGER NOT NULL DEFAULT )" +
             NOW + R"(, PRIMARY KEY ("id"));)"},
        {"zelbo_config",
         R"(CREATE TABLE IF NOT EXISTS "zelbo_config" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "store_id" TEXT NOT NULL, "zelbo_id" TEXT NOT NULL, "api_key" TEXT NOT NULL, "api_base_url" TEXT NOT NULL, "nats_url" TEXT NOT NULL DEFAULT 'nats://localhost:4222', "store_configuration" TEXT NOT NULL, "minio_endpoint" TEXT NULL, "minio_access_key" TEXT NULL, "minio_secret_key" TEXT NULL, "minio_bucket" TEXT NULL, "minio_use_s_s_l" INTEGER NOT NULL DEFAULT 1 CHECK ("minio_use_s_s_l" IN (0, 1)), "printer_port" TEXT NULL, "last_sync_at" INTEGER NULL, "updated_at" INTEGER NOT NULL DEFAULT )" +
             NOW + R"();)"},
    };
    return creates;
}

// Returns a copy that callers may edit. An unknown name throws instead of giving an empty string,
// so a mistyped table stops the test rather than weakening it.
std::string createOf(const std::string& table)
{
    for (const auto& [name, sql] : expectedCreates())
        if (name == table)
            return sql;
    throw std::logic_error("no table " + table);
}

// SQLite keeps a creation statement without "IF NOT EXISTS" and the closing semicolon.
std::string asStored(std::string create)
{
    // Replaces by length, without looking at the text: CREATE TABLE IF NOT EXISTS "orders" (...);
    // becomes CREATE TABLE "orders" (...) once the semicolon is popped below.
    create.replace(0, std::string("CREATE TABLE IF NOT EXISTS").size(), "CREATE TABLE");
    create.pop_back();
    return create;
}

// Cuts the first occurrence of each part out of the statement, one after another, so a later part
// is searched for in the already shortened text.
std::string without(std::string sql, const std::vector<std::string>& parts)
{
    for (const auto& part : parts) {
        const auto at = sql.find(part);
        // A part that no longer matches must stop the test. Skipping it would leave the column in
        // place, and the "older" file would silently carry the newer schema.
        if (at == std::string::npos)
            throw std::logic_error("fixture text not found: " + part);
        sql.erase(at, part.size());
    }
    return sql;
}

// orders of versions 4 to 6: no "tef_data".
std::string ordersBefore7() { return without(createOf("orders"), {R"(, "tef_data" TEXT NULL)"}); }

// zelbo_config of version 4: no object-store columns, no printer port.
std::string configOf4()
{
    // The part starts at the comma before minio_endpoint and stops before the comma of
    // last_sync_at, so the column list stays well formed. Of the 15 columns of version 7, six go
    // and nine remain.
    return without(createOf("zelbo_config"),
                   {R"(, "minio_endpoint" TEXT NULL, "minio_access_key" TEXT NULL, "minio_secret_key" TEXT NULL, "minio_bucket" TEXT NULL, "minio_use_s_s_l" INTEGER NOT NULL DEFAULT 1 CHECK ("minio_use_s_s_l" IN (0, 1)), "printer_port" TEXT NULL)"});
}

// Maps each table name to the creation text SQLite holds for it. Being sorted by name, two results
// can be compared whole, whatever order the tables were created in.
std::map<std::string, std::string> storedSchema(SQLite::Database& db)
{
    std::map<std::string, std::string> out;
    // SQLite adds sqlite_sequence by itself because zelbo_config uses AUTOINCREMENT; counting it
    // would give nine tables instead of eight. The type filter leaves out the automatic indexes
    // behind the TEXT primary keys.
    SQLite::Statement query(db, "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence'");
    while (query.executeStep())
        out[query.getColumn(0).getString()] = query.getColumn(1).getString();
    return out;
}

std::vector<std::string> columnsOf(SQLite::Database& db, const std::string& table)
{
    std::vector<std::string> out;
    SQLite::Statement query(db, "SELECT name FROM pragma_table_info(?)");
    query.bind(1, table);
    while (query.executeStep())
        out.push_back(query.getColumn(0).getString());
    return out;
}

// Adds to the fixture what is needed to forge files of other versions. The usual order is
// schemaWith for the tables, rows appended after them, then writeFile, all before the first
// statement on the AppDatabase.
class SchemaTest : public DatabaseTest {
protected:
    // A file of an older (or newer) version, made with that version's statements and rows.
    void writeFile(int version, const std::vector<std::string>& statements)
    {
        // The connection is local, so it is closed on return and holds no lock when the code under
        // test opens the same file.
        SQLite::Database db = raw();
        for (const auto& sql : statements)
            db.exec(sql);
        db.exec("PRAGMA user_version = " + std::to_string(version) + ";");
    }

    // Every table of version 7 except the ones replaced by `olderForms`.
    std::vector<std::string> schemaWith(const std::map<std::string, std::string>& olderForms)
    {
        // Keeps the creation order and swaps in the older text where one is given. A key in
        // olderForms that names no known table is ignored, so a misspelt name would leave the
        // version 7 form in place.
        std::vector<std::string> out;
        for (const auto& [name, sql] : expectedCreates())
            out.push_back(olderForms.count(name) ? olderForms.at(name) : sql);
        return out;
    }

    // One row for each of five tables. The inserts name their columns and leave out the nullable
    // and defaulted ones, such as tef_data and the minio columns, so the same text works on tables
    // of version 4, 6 and 7.
    const std::vector<std::string> rows = {
        R"(INSERT INTO "products" ("id", "store_id", "name", "description", "base_price", "category_ids", "product_type") VALUES ('p-1', 's', 'Burger', 'Big', 20.5, '["c"]', 'simple'))",
        R"(INSERT INTO "categories" ("id", "store_id", "name", "sort_order") VALUES ('c-1', 's', 'Food', 1))",
        R"(INSERT INTO "orders" ("id", "order_number", "store_id", "status", "order_type", "total_amount", "payment_status") VALUES ('o-1', 'A-1', 's', 'paid', 'takeaway', 20.5, 'approved'))",
        R"(INSERT INTO "order_items" ("id", "order_id", "product_id", "product_name", "quantity", "unit_price") VALUES ('i-1', 'o-1', 'p-1', 'Burger', 1, 20.5))",
        R"(INSERT INTO "zelbo_config" ("id", "store_id", "zelbo_id", "api_key", "api_base_url", "store_configuration") VALUES (1, 's', 'k', 'secret', 'https://api', '{}'))",
    };
};

TEST_F(SchemaTest, NewFileHasEightEmptyTablesAtVersion7WithTheExactStatements)
{
    // The awaited getConfig is what makes the file come into being; without it there would be no
    // schema to read below.
    auto db = open();
    EXPECT_EQ(await(db->getConfig()), std::nullopt);

    SQLite::Database file = raw();
    EXPECT_EQ(file.execAndGet("PRAGMA user_version;").getInt(), 7);
    const auto stored = storedSchema(file);
    EXPECT_EQ(stored.size(), 8u);
    for (const auto& [name, create] : expectedCreates()) {
        SCOPED_TRACE(name);
        // The count check turns a missing table into a readable mismatch against an empty string,
        // where at() alone would throw and end the test at the first gap.
        EXPECT_EQ(stored.count(name) ? stored.at(name) : "", asStored(create));
        EXPECT_EQ(file.execAndGet("SELECT COUNT(*) FROM \"" + name + "\"").getInt(), 0);
    }
}

TEST_F(SchemaTest, TableMembersDescribeTheirTables)
{
    auto db = open();
    // Listed in the order of expectedCreates, since the loop compares the two by index.
    const std::vector<const Table*> members = {&db->products, &db->categories, &db->productOptions,
                                               &db->optionItems, &db->orders, &db->orderItems,
                                               &db->banners, &db->zelboConfig};
    // Must be an ASSERT: with unequal sizes the loop would index past the end of expectedCreates.
    ASSERT_EQ(members.size(), expectedCreates().size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(expectedCreates()[i].first);
        EXPECT_EQ(members[i]->name(), expectedCreates()[i].first);
        EXPECT_EQ(members[i]->info().createSql(), expectedCreates()[i].second);
        EXPECT_EQ(members[i]->primaryKey(), "id");
    }
    EXPECT_EQ(db->categories.columns(),
              (std::vector<std::string>{"id", "store_id", "name", "sort_order", "age_restricted",
                                        "image_path", "created_at"}));
}

TEST_F(SchemaTest, Version4GainsTheNewColumnsAndKeepsEveryRow)
{
    // Only these two tables differ between versions 4 and 7, so the other six are written in their
    // current form.
    auto statements = schemaWith({{"orders", ordersBefore7()}, {"zelbo_config", configOf4()}});
    statements.insert(statements.end(), rows.begin(), rows.end());
    writeFile(4, statements);

    auto db = open();
    const auto config = await(db->getConfig());
    ASSERT_TRUE(config);
    EXPECT_EQ(config->apiKey, "secret");
    // The stored row never had this column; it reads as true because ADD COLUMN gives existing
    // rows the declared default of 1. The nullable columns below read as empty for the same
    // reason, having no default.
    EXPECT_TRUE(config->minioUseSSL);
    EXPECT_EQ(config->minioEndpoint, std::nullopt);
    EXPECT_EQ(config->minioAccessKey, std::nullopt);
    EXPECT_EQ(config->minioSecretKey, std::nullopt);
    EXPECT_EQ(config->minioBucket, std::nullopt);
    EXPECT_EQ(config->printerPort, std::nullopt);
    const auto order = await(db->getOrderById("o-1"));
    ASSERT_TRUE(order);
    EXPECT_EQ(order->tefData, std::nullopt);

    SQLite::Database file = raw();
    EXPECT_EQ(file.execAndGet("PRAGMA user_version;").getInt(), 7);
    // ADD COLUMN appends, in the order of the upgrade steps.
    EXPECT_EQ(columnsOf(file, "zelbo_config"),
              (std::vector<std::string>{"id", "store_id", "zelbo_id", "api_key", "api_base_url", "nats_url",
                                        "store_configuration", "last_sync_at", "updated_at", "minio_endpoint",
                                        "minio_access_key", "minio_secret_key", "minio_bucket",
                                        "minio_use_s_s_l", "printer_port"}));
    EXPECT_EQ(columnsOf(file, "orders").back(), "tef_data");
    EXPECT_EQ(file.execAndGet("SELECT minio_use_s_s_l FROM zelbo_config").getInt(), 1);
    for (const char* table : {"products", "categories", "orders", "order_items", "zelbo_config"})
        EXPECT_EQ(file.execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt(), 1) << table;
}

TEST_F(SchemaTest, Version6GainsOnlyTheTefColumn)
{
    // zelbo_config already has its minio and printer columns here. An upgrade that ran the earlier
    // steps again would fail on a duplicate column name.
    auto statements = schemaWith({{"orders", ordersBefore7()}});
    statements.insert(statements.end(), rows.begin(), rows.end());
    writeFile(6, statements);

    auto db = open();
    ASSERT_TRUE(await(db->getOrderById("o-1")));

    SQLite::Database file = raw();
    const auto stored = storedSchema(file);
    for (const auto& [name, create] : expectedCreates()) {
        SCOPED_TRACE(name);
        // SQLite composes the stored text of an altered table itself, so it need not match the
        // creation statement character for character. orders is therefore compared by its column
        // names after the loop.
        if (name != "orders") {
            EXPECT_EQ(stored.at(name), asStored(create));
        }
    }
    // tef_data is the last column in the version 7 statement too, so appending it gives the same
    // order as a new file.
    EXPECT_EQ(columnsOf(file, "orders"), OrdersDescription::info().columnNames());
    EXPECT_EQ(file.execAndGet("PRAGMA user_version;").getInt(), 7);
}

TEST_F(SchemaTest, VersionsBelow4AreDroppedAndRecreatedEmpty)
{
    // Both tables share names with current ones but have other columns. Creating with IF NOT
    // EXISTS alone would keep them, so the text comparison below passes only if they were dropped
    // first.
    writeFile(3, {
                     R"(CREATE TABLE "products" ("id" TEXT NOT NULL PRIMARY KEY, "name" TEXT NOT NULL))",
                     R"(INSERT INTO "products" VALUES ('p-old', 'Old burger'))",
                     R"(CREATE TABLE "orders" ("id" TEXT NOT NULL PRIMARY KEY))",
                     R"(INSERT INTO "orders" VALUES ('o-old'))",
                 });

    auto db = open();
    EXPECT_EQ(await(db->getProductById("p-old")), std::nullopt);

    SQLite::Database file = raw();
    EXPECT_EQ(file.execAndGet("PRAGMA user_version;").getInt(), 7);
    const auto stored = storedSchema(file);
    EXPECT_EQ(stored.size(), 8u);
    for (const auto& [name, create] : expectedCreates()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(stored.at(name), asStored(create));  // created whole, nothing added afterwards
        EXPECT_EQ(file.execAndGet("SELECT COUNT(*) FROM \"" + name + "\"").getInt(), 0);
    }
}

TEST_F(SchemaTest, NewerVersionIsLeftAsItIsAndMarked7)
{
    std::string futureProducts = createOf("products");
    // SQLite wants table constraints after all columns, so the extra column goes in just before
    // the PRIMARY KEY clause.
    futureProducts.insert(futureProducts.find(", PRIMARY KEY"), R"(, "calories" INTEGER NULL)");
    // Holds products and none of the other seven tables, so an upgrade that created missing tables
    // would show up in the comparison with the earlier schema.
    writeFile(9, {futureProducts, R"(INSERT INTO "products" ("id", "store_id", "name", "description", "base_price", "category_ids", "product_type", "calories") VALUES ('p-9', 's', 'Salad', 'Green', 9.5, '[]', 'simple', 120))"});
    std::map<std::string, std::string> before;
    {
        // Taken before the AppDatabase exists, and in its own block so this connection is closed
        // by the time the file is opened for real.
        SQLite::Database file = raw();
        before = storedSchema(file);
    }

    auto db = open();
    const auto product = await(db->getProductById("p-9"));
    ASSERT_TRUE(product);
    EXPECT_EQ(product->name, "Salad");

    SQLite::Database file = raw();
    EXPECT_EQ(storedSchema(file), before);  // no table created, dropped or altered
    EXPECT_EQ(file.execAndGet("PRAGMA user_version;").getInt(), 7);
}

TEST_F(SchemaTest, FailingUpgradeStepFailsTheStatementAndLeavesTheFileAsItWas)
{
    // A version-4 file that already has one of the version-5 columns: ADD COLUMN fails midway.
    const std::string clashing = without(createOf("zelbo_config"),
        {R"(, "minio_endpoint" TEXT NULL, "minio_access_key" TEXT NULL, "minio_secret_key" TEXT NULL)",
         R"(, "minio_use_s_s_l" INTEGER NOT NULL DEFAULT 1 CHECK ("minio_use_s_s_l" IN (0, 1)), "printer_port" TEXT NULL)"});
    // The clashing table keeps minio_bucket, the fourth of the columns to be added. The three
    // before it can be added, then the duplicate name fails, which leaves partial work to undo.
    auto statements = schemaWith({{"orders", ordersBefore7()}, {"zelbo_config", clashing}});
    statements.insert(statements.end(), rows.begin(), rows.end());
    writeFile(4, statements);

    auto db = open();
    // The failure to open reaches whoever awaits the statement, not the code that constructed the
    // database.
    EXPECT_THROW(await(db->getConfig()), SQLite::Exception);
    EXPECT_THROW(await(db->getConfig()), SQLite::Exception);  // tried again, fails again

    SQLite::Database file = raw();
    EXPECT_EQ(file.execAndGet("PRAGMA user_version;").getInt(), 4);
    // The nine columns of version 4 plus the planted minio_bucket make ten. Had the first three
    // additions survived, there would be thirteen.
    EXPECT_EQ(columnsOf(file, "zelbo_config").size(), 10u);  // minio_endpoint was rolled back
    EXPECT_EQ(file.execAndGet("SELECT COUNT(*) FROM zelbo_config").getInt(), 1);
}

TEST_F(SchemaTest, OpeningWaitsForTheFirstStatementAndCreatesTheFolder)
{
    const QString nested = _dir.filePath("Documents/sub/zelbo.db");
    AppDatabase db(nested);
    // Constructing the object touches nothing on disk, not even for a path whose folders are
    // missing.
    EXPECT_FALSE(QFile::exists(nested));

    EXPECT_EQ(await(db.getAllCategories()).size(), 0u);
    EXPECT_TRUE(QFile::exists(nested));
}

TEST_F(SchemaTest, UnopenableLocationFailsItsStatementsUntilTheWayIsClear)
{
    // A plain file stands where the database's folder should be.
    QFile blocker(_dir.filePath("Documents"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppDatabase db(DatabaseConnection::forFile(_dir.filePath("Documents/zelbo.db")));

    std::string first;
    // A try block instead of EXPECT_THROW, because the message is needed afterwards to check that
    // the error says something.
    try {
        await(db.getConfig());
        FAIL() << "opening should fail";
    } catch (const SQLite::Exception& error) {
        first = error.what();
    }
    EXPECT_FALSE(first.empty());
    // A write fails like the read did. It is not kept for later either: the insert of the same key
    // further down would otherwise clash with it.
    EXPECT_THROW(await(db.insertProduct(productRow("p-1"))), SQLite::Exception);

    // Once the way is clear (a drive mounted late), the next statement opens it: a sale taken then
    // is stored.
    ASSERT_TRUE(QFile::remove(_dir.filePath("Documents")));
    EXPECT_EQ(await(db.getAllCategories()).size(), 0u);
    await(db.insertProduct(productRow("p-1")));
    // Opened read-only, so this connection cannot create the file; if nothing had been stored
    // there, the constructor would throw.
    SQLite::Database file(_dir.filePath("Documents/zelbo.db").toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(file.execAndGet("SELECT COUNT(*) FROM products").getInt(), 1);
}

// Another program holds a write lock (a backup copying the file): statements wait for it rather
// than failing at once.
TEST_F(SchemaTest, AStatementWaitsForAnotherConnectionsLock)
{
    auto db = open();
    // Opens the file and finishes the schema work before the lock is taken, so that the insert
    // alone has to wait.
    await(db->getConfig());
    SQLite::Database other = raw();
    // IMMEDIATE takes the write lock now. A plain BEGIN would take it only at the first write, and
    // the insert would meet no lock.
    other.exec("BEGIN IMMEDIATE");
    auto inserting = db->insertProduct(productRow("p-1"));
    // The insert waits for the lock; the other connection lets go while it waits.
    QTimer::singleShot(300, [&] { other.exec("COMMIT"); });
    // The timer fires only while this thread runs its event loop, so the COMMIT comes during this
    // wait. The insert runs on the worker thread, which leaves this one free to release the lock.
    await(std::move(inserting));
    EXPECT_EQ(raw().execAndGet("SELECT COUNT(*) FROM products").getInt(), 1);
}

TEST_F(SchemaTest, FilesAreReadableAndWritableByTheOwnerOnly)
{
    auto db = open();
    await(db->insertProduct(productRow("p-1")));  // the write-ahead log and its index now exist

    // The log and its index exist beside the file only while a connection is open, so db has to
    // stay alive through this loop. Both hold database content and need the same protection as the
    // main file.
    for (const QString suffix : {"", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix.toStdString());
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(path() + suffix).constData(), &status), 0);
        // The mask drops the file type bits of st_mode and keeps the permissions; 0600 is read and
        // write for the owner and nothing for group or others.
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
}

TEST_F(SchemaTest, AnOlderFileOpenToOthersIsTightened)
{
    {
        SQLite::Database file = raw();
        file.exec("CREATE TABLE \"notes\" (\"text\" TEXT)");
    }
    // Set explicitly, so the starting mode does not depend on the umask of the machine running the
    // tests.
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0644), 0);

    auto db = open();
    // Permissions are tightened as part of opening, so a statement has to run before the mode is
    // read again.
    await(db->getConfig());
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(SchemaTest, CommitsGoToAWriteAheadLogSyncedInFull)
{
    auto db = open();
    // Asked through run, on the worker's own connection: synchronous is a setting of each
    // connection, and a second one would report its own value. journal_mode, by contrast, is kept
    // in the file once it is WAL.
    const auto [journal, synchronous] = await(db->run([](SQLite::Database& sql) {
        return std::pair(sql.execAndGet("PRAGMA journal_mode;").getString(),
                         sql.execAndGet("PRAGMA synchronous;").getInt());
    }));
    EXPECT_EQ(journal, "wal");
    // With a write-ahead log, FULL syncs the log at every commit, so a committed sale survives a
    // power cut. NORMAL, value 1, could lose the latest commits.
    EXPECT_EQ(synchronous, 2);  // FULL
}

}  // namespace
}  // namespace zelbo::db::test
