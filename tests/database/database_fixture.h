#pragma once
// A database file in a fresh temporary folder, with a second raw connection for setting up
// fixtures and looking at what was really stored.

#include "core/wait.h"
#include "data/database/app_database.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <string>

namespace zelbo::db::test {

// Awaits a task on the test thread's event loop and rethrows its failure.
template <typename T>
T await(QCoro::Task<T> task)
{
    return zelbo::waitFor(std::move(task));
}

class DatabaseTest : public ::testing::Test {
protected:
    QString path() const { return _dir.filePath("zelbo.db"); }

    // A new AppDatabase over the file (opened at its first statement).
    std::unique_ptr<AppDatabase> open() const
    {
        return std::make_unique<AppDatabase>(DatabaseConnection::forFile(path()));
    }

    // A plain connection to the same file, outside the worker.
    SQLite::Database raw() const
    {
        return SQLite::Database(path().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    }

    std::int64_t scalar(const std::string& sql) const
    {
        SQLite::Database db = raw();
        return db.execAndGet(sql).getInt64();
    }

    bool isNull(const std::string& sql) const
    {
        SQLite::Database db = raw();
        return db.execAndGet(sql).isNull();
    }

    QTemporaryDir _dir;
};

// Complete companions with the required fields, for tests that are about something else.
inline ProductsCompanion productRow(const QString& id, bool available = true)
{
    ProductsCompanion c;
    c.id = id;
    c.storeId = "store-1";
    c.name = "Product " + id;
    c.description = "Description of " + id;
    c.basePrice = 12.5;
    c.categoryIds = R"(["cat-1"])";
    c.available = available;
    c.productType = "simple";
    return c;
}

inline CategoriesCompanion categoryRow(const QString& id, std::int64_t sortOrder)
{
    CategoriesCompanion c;
    c.id = id;
    c.storeId = "store-1";
    c.name = "Category " + id;
    c.sortOrder = sortOrder;
    return c;
}

inline OrdersCompanion orderRow(const QString& id)
{
    OrdersCompanion c;
    c.id = id;
    c.orderNumber = "A-001";
    c.storeId = "store-1";
    c.status = "pending";
    c.orderType = "takeaway";
    c.totalAmount = 31.9;
    c.paymentStatus = "approved";
    return c;
}

inline OrderItemsCompanion orderItemRow(const QString& id, const QString& orderId)
{
    OrderItemsCompanion c;
    c.id = id;
    c.orderId = orderId;
    c.productId = "p-1";
    c.productName = "Burger";
    c.quantity = std::int64_t(2);
    c.unitPrice = 15.95;
    return c;
}

inline ZelboConfigCompanion configRow(std::int64_t id, const QString& apiKey)
{
    ZelboConfigCompanion c;
    c.id = id;
    c.storeId = "store-1";
    c.zelboId = "kiosk-1";
    c.apiKey = apiKey;
    c.apiBaseUrl = "https://api.example.test";
    c.storeConfiguration = "{}";
    return c;
}

}  // namespace zelbo::db::test
