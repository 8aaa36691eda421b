/*
 * Puts the application's queries on top of one shared SQLite connection. The constructor installs
 * the migration as the connection's setup step, and each query builds a job or calls a table
 * object, which passes its statement to that connection. Simple operations return the table's task
 * directly; the others await it and turn rows or change counts into an optional or a bool. Work
 * that needs several statements is packed into a single job, so that it runs as one unit on the
 * worker.
 */
#include "data/database/app_database.h"

#include "core/errors.h"
#include "data/database/category_filter.h"

#include <SQLiteCpp/Statement.h>

namespace zelbo::db {

// The table members copy _connection, which works because it is declared before them and so is
// initialised first.
AppDatabase::AppDatabase(std::shared_ptr<DatabaseConnection> connection)
    : _connection(std::move(connection)),
      products(_connection),
      categories(_connection),
      productOptions(_connection),
      optionItems(_connection),
      orders(_connection),
      orderItems(_connection),
      banners(_connection),
      zelboConfig(_connection)
{
    _connection->setSetup([](SQLite::Database& db) {
        migrate(db, schemaVersion, migration(), allTables());
        registerCategoryFilter(db);
    });
}

std::shared_ptr<DatabaseConnection> AppDatabase::_openConnection()
{
    // A connection that knows its file: the payment journal is kept beside it.
    try {
        return DatabaseConnection::forFile(defaultDatabasePath());
    } catch (const ZelboException&) {
        // No documents folder: the path is looked up again on the worker at the first statement,
        // so its absence fails that statement (and every later one) instead of the construction.
        return std::make_shared<DatabaseConnection>([] { return openDatabaseFile(defaultDatabasePath()); });
    }
}

std::shared_ptr<AppDatabase> AppDatabase::openDefault()
{
    return std::make_shared<AppDatabase>(_openConnection());
}

std::vector<const TableInfo*> AppDatabase::allTables()
{
    return {
        &ProductsDescription::info(), &CategoriesDescription::info(), &productOptionsInfo(),
        &optionItemsInfo(),           &OrdersDescription::info(),     &OrderItemsDescription::info(),
        &bannersInfo(),               &ZelboConfigDescription::info(),
    };
}

MigrationStrategy AppDatabase::migration()
{
    MigrationStrategy strategy;
    strategy.onCreate = [](Migrator& m) { m.createAll(); };
    strategy.onUpgrade = [](Migrator& m, int from, int to) {
        // True when the upgrade passes through this version: going from 5 to 7 skips steps 4 and 5
        // and runs 6 and 7. The steps stand in ascending order, so a new one belongs at the end.
        const auto step = [&](int version) { return from < version && to >= version; };
        const TableInfo& config = ZelboConfigDescription::info();
        if (step(4)) {
            // Files before version 4 are not worth converting: start over with the full schema.
            for (const TableInfo* table : m.allTables())
                m.dropTable(*table);
            // The full schema already contains the columns added by the later steps, so the
            // function returns here; going on would add them a second time.
            m.createAll();
            return;
        }
        if (step(5))
            for (const char* column :
                 {"minio_endpoint", "minio_access_key", "minio_secret_key", "minio_bucket", "minio_use_s_s_l"})
                m.addColumn(config, column);
        if (step(6))
            m.addColumn(config, "printer_port");
        if (step(7))
            m.addColumn(OrdersDescription::info(), "tef_data");
    };
    return strategy;
}

// Coroutine bodies keep temporaries out of co_await expressions (g++ 12 destroys them twice).

QCoro::Task<std::vector<Category>> AppDatabase::getAllCategories()
{
    return categories.select(std::nullopt, "sort_order");
}

QCoro::Task<std::vector<Product>> AppDatabase::getAvailableProducts()
{
    return products.select(Condition{"available", toSql(true)});
}

QCoro::Task<std::optional<Product>> AppDatabase::getProductById(QString id)
{
    auto task = products.select(Condition{"id", std::move(id)});
    auto rows = co_await task;
    co_return singleOrNothing(std::move(rows), ProductsDescription::info());
}

QCoro::Task<std::int64_t> AppDatabase::insertProduct(ProductsCompanion companion)
{
    return products.insert(std::move(companion));
}

QCoro::Task<bool> AppDatabase::updateProduct(ProductsCompanion companion)
{
    // Without an id there is no row to address, so the task fails with InvalidDataError before any
    // statement is started.
    if (!companion.id.present())
        throw InvalidDataError("ProductsCompanion", {"id"});
    // The key is copied out first because the companion is moved into the same call.
    SqlValue key = companion.id.value();
    auto task = products.updateByKey(std::move(companion), std::move(key));
    const int changed = co_await task;
    // An unknown id changes 0 rows and yields false, not an error.
    co_return changed > 0;
}

QCoro::Task<int> AppDatabase::deleteProduct(QString id)
{
    return products.deleteByKey(std::move(id));
}

QCoro::Task<std::optional<ZelboConfigData>> AppDatabase::getConfig()
{
    auto task = zelboConfig.select();
    auto rows = co_await task;
    co_return singleOrNothing(std::move(rows), ZelboConfigDescription::info());
}

QCoro::Task<std::int64_t> AppDatabase::insertConfig(ZelboConfigCompanion companion)
{
    return zelboConfig.insertOrReplace(std::move(companion));
}

QCoro::Task<std::int64_t> AppDatabase::insertOrder(OrdersCompanion companion)
{
    return orders.insert(std::move(companion));
}

QCoro::Task<std::int64_t> AppDatabase::insertOrderItem(OrderItemsCompanion companion)
{
    return orderItems.insert(std::move(companion));
}

QCoro::Task<std::optional<Order>> AppDatabase::getOrderById(QString id)
{
    auto task = orders.select(Condition{"id", std::move(id)});
    auto rows = co_await task;
    co_return singleOrNothing(std::move(rows), OrdersDescription::info());
}

QCoro::Task<void> AppDatabase::insertOrderWithItems(OrdersCompanion order, std::vector<OrderItemsCompanion> items)
{
    // Refused before the worker sees it, as a single insert would be.
    throwIfMissing(OrdersDescription::companionName, order.missingRequired());
    // The lines are checked before the job is built, so a gap in the last line fails the call
    // before even the order row is written.
    for (const OrderItemsCompanion& item : items)
        throwIfMissing(OrderItemsDescription::companionName, item.missingRequired());
    // The job takes ownership of the order and its lines, since it runs on the worker and must not
    // refer to the caller's data.
    auto job = [order = std::move(order), items = std::move(items)](SQLite::Database& db) {
        OrdersTable::insertNow(db, order);
        for (const OrderItemsCompanion& item : items)
            OrderItemsTable::insertNow(db, item);
    };
    // If inserting a line throws, the transaction also takes back the order row inserted before
    // it.
    auto task = _connection->transaction(std::move(job));
    co_await task;
}

QCoro::Task<bool> AppDatabase::hasOrderSince(std::int64_t createdAtSeconds, double totalAmount)
{
    auto job = [createdAtSeconds, totalAmount](SQLite::Database& db) {
        // The amounts are floating-point, so they are compared with a tolerance of half a centavo:
        // for 25.90, a stored 25.904 matches (difference 0.004) and 25.91 does not (0.01).
        SQLite::Statement select(db, R"(SELECT EXISTS (SELECT 1 FROM "orders" WHERE "created_at" >= ?)"
                                     R"( AND abs("total_amount" - ?) < 0.005))");
        select.bind(1, static_cast<int64_t>(createdAtSeconds));
        select.bind(2, totalAmount);
        // SELECT EXISTS yields one row whether or not an order matches, so the result of the step
        // needs no check.
        select.executeStep();
        return select.getColumn(0).getInt() != 0;
    };
    auto task = run(std::move(job));
    co_return co_await task;
}

QCoro::Task<bool> AppDatabase::isCatalogueEmpty()
{
    auto job = [](SQLite::Database& db) {
        // Both tables have to be empty: a single category without products already gives false.
        // EXISTS can stop at the first row, so nothing is counted.
        return db.execAndGet(R"(SELECT NOT EXISTS (SELECT 1 FROM "products") AND NOT EXISTS (SELECT 1 FROM "categories"))")
                   .getInt()
               != 0;
    };
    auto task = run(std::move(job));
    co_return co_await task;
}

QCoro::Task<std::vector<StoredOrder>> AppDatabase::getUnsyncedOrders()
{
    auto job = [](SQLite::Database& db) {
        // "rowid" breaks ties: two orders with the same "created_at" come out in the order they
        // were inserted.
        SQLite::Statement select(db, R"(SELECT * FROM "orders" WHERE "synced_at" IS NULL)"
                                     R"( ORDER BY "created_at", "rowid")");
        std::vector<StoredOrder> unsynced;
        while (select.executeStep()) {
            StoredOrder stored{OrdersTable::map(select), {}};
            // The lines are read while the outer statement is still open, within the same job, so
            // no other job on the worker comes between an order and its lines.
            stored.items = OrderItemsTable::selectNow(db, Condition{"order_id", stored.order.id}, "rowid");
            unsynced.push_back(std::move(stored));
        }
        return unsynced;
    };
    auto task = _connection->run(std::move(job));
    co_return co_await task;
}

QCoro::Task<std::optional<StoredOrder>> AppDatabase::getLastOrder()
{
    // The return type is spelled out because the lambda returns both std::nullopt and a
    // StoredOrder.
    auto job = [](SQLite::Database& db) -> std::optional<StoredOrder> {
        // Rows are only ever added, so the highest row number is the newest.
        SQLite::Statement select(db, R"(SELECT * FROM "orders" ORDER BY "rowid" DESC LIMIT 1)");
        if (!select.executeStep())
            return std::nullopt;
        StoredOrder stored{OrdersTable::map(select), {}};
        stored.items = OrderItemsTable::selectNow(db, Condition{"order_id", stored.order.id}, "rowid");
        return stored;
    };
    auto task = _connection->run(std::move(job));
    co_return co_await task;
}

QCoro::Task<bool> AppDatabase::updateOrder(Order order)
{
    OrdersCompanion values = OrdersCompanion::fromRow(order);
    // The check comes while the id is still present; it is removed from the values only
    // afterwards.
    throwIfMissing("OrdersCompanion", values.missingRequired());
    values.id = Value<QString>::absent();  // the key is the condition, not a value to set
    // The key comes from the order parameter, which lives in the coroutine frame and still holds
    // the id removed from the values.
    auto task = orders.updateByKey(std::move(values), order.id);
    const int changed = co_await task;
    co_return changed > 0;
}

}  // namespace zelbo::db
