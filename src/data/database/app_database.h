#pragma once
// The kiosk's local database: eight tables, the schema version with its upgrade rules, and every
// query the rest of the system runs. One instance per process; it is never closed.

#include "data/database/database_connection.h"
#include "data/database/migration.h"
#include "data/database/tables/banners_table.h"
#include "data/database/tables/categories_table.h"
#include "data/database/tables/option_items_table.h"
#include "data/database/tables/order_items_table.h"
#include "data/database/tables/orders_table.h"
#include "data/database/tables/product_options_table.h"
#include "data/database/tables/products_table.h"
#include "data/database/tables/zelbo_config_table.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace zelbo::db {

// An order's row with its lines' rows, in line order.
struct StoredOrder {
    Order order;
    std::vector<OrderItem> items;
};

// The local SQLite database. Every operation hands its statement to the connection's worker and
// completes on the caller's thread; operations run in the order they are started. Opening the
// file and bringing its schema to `schemaVersion` happen at the first statement.
class AppDatabase {
public:
    static constexpr int schemaVersion = 7;

    // The database over `connection`; the schema migration is installed as its opening step.
    explicit AppDatabase(std::shared_ptr<DatabaseConnection> connection);
    // The database in the file at `path` (tests, tools).
    explicit AppDatabase(QString path) : AppDatabase(DatabaseConnection::forFile(std::move(path))) {}
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    // The process's database at the default location ("zelbo.db" in the documents folder).
    static std::shared_ptr<AppDatabase> openDefault();

    // The database's file, when it has one (see DatabaseConnection::path).
    const std::optional<QString>& path() const { return _connection->path(); }

    // The creation and upgrade rules.
    static MigrationStrategy migration();
    // Every table, in creation order.
    static std::vector<const TableInfo*> allTables();

    // --- Queries and writes. ---

    // Every category, ascending by sort order.
    QCoro::Task<std::vector<Category>> getAllCategories();
    // The products whose available flag is 1, in the table's scan order.
    QCoro::Task<std::vector<Product>> getAvailableProducts();
    QCoro::Task<std::optional<Product>> getProductById(QString id);
    // Plain insert; an existing id fails with SQLite's constraint error. Yields the row number.
    QCoro::Task<std::int64_t> insertProduct(ProductsCompanion companion);
    // Sets the present fields of the product with the companion's id; true when a row changed.
    QCoro::Task<bool> updateProduct(ProductsCompanion companion);
    // The number of deleted rows (0 for an unknown id).
    QCoro::Task<int> deleteProduct(QString id);
    // The configuration row, or nothing; more than one row is a failure.
    QCoro::Task<std::optional<ZelboConfigData>> getConfig();
    // INSERT OR REPLACE: columns the companion leaves absent return to their defaults.
    QCoro::Task<std::int64_t> insertConfig(ZelboConfigCompanion companion);
    QCoro::Task<std::int64_t> insertOrder(OrdersCompanion companion);
    QCoro::Task<std::int64_t> insertOrderItem(OrderItemsCompanion companion);
    QCoro::Task<std::optional<Order>> getOrderById(QString id);
    // Writes every column but id from the record where id matches; true when a row was replaced.
    QCoro::Task<bool> updateOrder(Order order);
    // The order row and its lines' rows in one transaction: all or nothing.
    QCoro::Task<void> insertOrderWithItems(OrdersCompanion order, std::vector<OrderItemsCompanion> items);
    // The orders whose "synced_at" is empty, oldest first (by "created_at", then in the order they
    // were stored), each with its lines in the order they were stored.
    QCoro::Task<std::vector<StoredOrder>> getUnsyncedOrders();
    // The order recorded last (by the order of recording, whatever the clock said when it was made)
    // with its lines in the order they were stored; nothing before the first order.
    QCoro::Task<std::optional<StoredOrder>> getLastOrder();
    // True when an order of `totalAmount` (to the centavo) was created at or after `createdAtSeconds`.
    QCoro::Task<bool> hasOrderSince(std::int64_t createdAtSeconds, double totalAmount);
    // True when no product and no category is stored (a new or reinstalled kiosk).
    QCoro::Task<bool> isCatalogueEmpty();

    // --- Units of work. ---

    // Runs `job(SQLite::Database&)` on the worker, after the statements already started.
    template <typename Job>
    QCoro::Task<JobResult<Job>> run(Job job)
    {
        return _connection->run(std::move(job));
    }

    // Runs `job(SQLite::Database&)` on the worker inside one transaction: all or nothing.
    // Inside, use the tables' synchronous forms (e.g. OrdersTable::insertNow).
    template <typename Job>
    QCoro::Task<JobResult<Job>> transaction(Job job)
    {
        return _connection->transaction(std::move(job));
    }

private:
    static std::shared_ptr<DatabaseConnection> _openConnection();

    std::shared_ptr<DatabaseConnection> _connection;

public:
    // The table members; each lists its columns and key and issues its own statements.
    ProductsTable products;
    CategoriesTable categories;
    ProductOptionsTable productOptions;
    OptionItemsTable optionItems;
    OrdersTable orders;
    OrderItemsTable orderItems;
    BannersTable banners;
    ZelboConfigTable zelboConfig;
};

}  // namespace zelbo::db
