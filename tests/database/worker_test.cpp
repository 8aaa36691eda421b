// The worker: order of statements, thread of execution and of resumption, units of work.
#include "database_fixture.h"

#include <QThread>

#include <stdexcept>
#include <thread>

namespace zelbo::db::test {
namespace {

using WorkerTest = DatabaseTest;

TEST_F(WorkerTest, StatementsRunInTheOrderTheyWereStarted)
{
    auto db = open();
    // Started back to back without waiting in between.
    auto insert = db->insertProduct(productRow("p-1"));
    auto seen = db->getProductById("p-1");
    auto deleted = db->deleteProduct("p-1");
    auto gone = db->getProductById("p-1");

    EXPECT_GT(await(std::move(insert)), 0);
    EXPECT_TRUE(await(std::move(seen)));
    EXPECT_EQ(await(std::move(deleted)), 1);
    EXPECT_EQ(await(std::move(gone)), std::nullopt);
}

QCoro::Task<bool> resumesOnCallingThread(AppDatabase& db)
{
    QThread* const caller = QThread::currentThread();
    auto task = db.run([](SQLite::Database&) { return std::this_thread::get_id(); });
    const auto worker = co_await task;
    co_return worker != std::this_thread::get_id() && QThread::currentThread() == caller;
}

TEST_F(WorkerTest, SqlRunsOffTheCallingThreadAndResultsComeBackToIt)
{
    auto db = open();
    EXPECT_TRUE(await(resumesOnCallingThread(*db)));
}

TEST_F(WorkerTest, ATransactionWritesAnOrderAndItsLinesTogetherOrNotAtAll)
{
    auto db = open();
    await(db->transaction([](SQLite::Database& sql) {
        OrdersTable::insertNow(sql, orderRow("o-1"));
        OrderItemsTable::insertNow(sql, orderItemRow("i-1", "o-1"));
        OrderItemsTable::insertNow(sql, orderItemRow("i-2", "o-1"));
    }));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM order_items WHERE order_id = 'o-1'"), 2);

    // The second line reuses a key: the order and the first line are rolled back with it.
    EXPECT_THROW(await(db->transaction([](SQLite::Database& sql) {
                     OrdersTable::insertNow(sql, orderRow("o-2"));
                     OrderItemsTable::insertNow(sql, orderItemRow("i-3", "o-2"));
                     OrderItemsTable::insertNow(sql, orderItemRow("i-1", "o-2"));
                 })),
                 SQLite::Exception);
    EXPECT_EQ(await(db->getOrderById("o-2")), std::nullopt);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM order_items"), 2);

    // Our own exceptions come back unchanged too.
    EXPECT_THROW(await(db->transaction([](SQLite::Database& sql) -> int {
                     OrdersTable::insertNow(sql, orderRow("o-3"));
                     throw std::invalid_argument("stop");
                 })),
                 std::invalid_argument);
    EXPECT_EQ(await(db->getOrderById("o-3")), std::nullopt);
}

TEST_F(WorkerTest, WritesStartedBeforeTheDatabaseGoesAwayAreStillWritten)
{
    {
        auto db = open();
        auto pending = db->insertOrder(orderRow("o-1"));
        Q_UNUSED(pending);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM orders"), 1);
}

TEST_F(WorkerTest, ADatabaseWhoseLastOwnerIsAJobClosesOnTheWorker)
{
    std::shared_ptr<AppDatabase> db = open();
    auto task = db->run([keep = db](SQLite::Database&) { return 7; });
    db.reset();  // the job now holds the last reference and releases it on the worker thread
    EXPECT_EQ(await(std::move(task)), 7);
}

}  // namespace
}  // namespace zelbo::db::test
