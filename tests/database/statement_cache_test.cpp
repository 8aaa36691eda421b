// Statements kept by the worker's connection and reused: results stay right, a failure or a
// nested use does not poison them, they hold nothing open between uses, and they do not keep the
// connection from closing.
#include "database_fixture.h"

#include <QFile>

namespace zelbo::db::test {
namespace {

using StatementCacheTest = DatabaseTest;

std::vector<QString> productIds(SQLite::Database& db)
{
    return selectRows(db, ProductsDescription::info(), std::nullopt, "id",
                      [](const SQLite::Statement& row) { return readText(row, "id"); });
}

TEST_F(StatementCacheTest, AReusedStatementTakesEachCallsOwnValues)
{
    auto db = open();
    const auto names = await(db->run([](SQLite::Database& sql) {
        std::vector<QString> out;
        for (const QString id : {"p-1", "p-2", "p-3"}) {
            ProductsTable::insertNow(sql, productRow(id));
            const auto row = ProductsTable::selectNow(sql, Condition{"id", id});
            out.push_back(row.at(0).name);
        }
        return out;
    }));
    EXPECT_EQ(names, (std::vector<QString>{"Product p-1", "Product p-2", "Product p-3"}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products"), 3);
}

TEST_F(StatementCacheTest, AParameterLeftUnboundIsNullNotThePreviousValue)
{
    auto db = open();
    const auto second = await(db->run([](SQLite::Database& sql) {
        const std::string text = "SELECT ?1, ?2;";
        {
            StatementLease statement(sql, text);
            statement->bind(1, "a");
            statement->bind(2, "b");
            statement->executeStep();
        }
        StatementLease statement(sql, text);
        statement->bind(1, "c");
        statement->executeStep();
        return statement->getColumn(1).isNull();
    }));
    EXPECT_TRUE(second);
}

TEST_F(StatementCacheTest, AFailedStatementCanRunAgain)
{
    auto db = open();
    await(db->run([](SQLite::Database& sql) { ProductsTable::insertNow(sql, productRow("p-1")); }));
    // The same SQL text fails on the duplicate key, then succeeds with a new one.
    EXPECT_THROW(await(db->run([](SQLite::Database& sql) { ProductsTable::insertNow(sql, productRow("p-1")); })),
                 SQLite::Exception);
    await(db->run([](SQLite::Database& sql) { ProductsTable::insertNow(sql, productRow("p-2")); }));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products"), 2);
}

TEST_F(StatementCacheTest, TheSameSelectRunsInsideItself)
{
    auto db = open();
    // While the outer select walks its rows, each row runs the very same SQL text again.
    const auto pairs = await(db->run([](SQLite::Database& sql) {
        ProductsTable::insertNow(sql, productRow("p-1"));
        ProductsTable::insertNow(sql, productRow("p-2"));
        std::vector<std::size_t> inner;
        selectRows(sql, ProductsDescription::info(), std::nullopt, "id", [&](const SQLite::Statement&) {
            inner.push_back(productIds(sql).size());
            return 0;
        });
        return inner;
    }));
    EXPECT_EQ(pairs, (std::vector<std::size_t>{2, 2}));
}

TEST_F(StatementCacheTest, AFinishedSelectHoldsNoReadOpen)
{
    auto db = open();
    await(db->run([](SQLite::Database& sql) {
        for (const QString id : {"p-1", "p-2", "p-3"})
            ProductsTable::insertNow(sql, productRow(id));
        // Stops after the first of three rows: the statement is left mid-way by its caller.
        selectRows(sql, ProductsDescription::info(), std::nullopt, "id", [](const SQLite::Statement&) {
            return 0;
        });
        StatementLease first(sql, "SELECT id FROM products ORDER BY id;");
        first->executeStep();
    }));
    // A reader left open on the worker would keep a full checkpoint from resetting the log.
    SQLite::Database other = raw();
    SQLite::Statement checkpoint(other, "PRAGMA wal_checkpoint(TRUNCATE);");
    ASSERT_TRUE(checkpoint.executeStep());
    EXPECT_EQ(checkpoint.getColumn(0).getInt(), 0) << "the checkpoint was blocked";
}

TEST_F(StatementCacheTest, ManyDifferentStatementsStayCorrectPastTheCapacity)
{
    auto db = open();
    const auto count = await(db->run([](SQLite::Database& sql) {
        std::int64_t total = 0;
        for (std::size_t i = 0; i < StatementCache::capacity * 3; ++i) {
            StatementLease statement(sql, "SELECT ? + " + std::to_string(i) + ";");
            statement->bind(1, std::int64_t(1));
            statement->executeStep();
            total += statement->getColumn(0).getInt64() - std::int64_t(i);
        }
        return total;
    }));
    EXPECT_EQ(count, std::int64_t(StatementCache::capacity * 3));
}

TEST_F(StatementCacheTest, TheConnectionStillClosesCleanly)
{
    {
        auto db = open();
        await(db->run([](SQLite::Database& sql) {
            ProductsTable::insertNow(sql, productRow("p-1"));
            productIds(sql);
        }));
    }
    // The last connection to close removes the log; one left open by a statement would not.
    EXPECT_FALSE(QFile::exists(path() + "-wal"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM products"), 1);
}

}  // namespace
}  // namespace zelbo::db::test
