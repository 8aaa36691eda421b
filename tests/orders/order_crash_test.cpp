// A kiosk killed while it records orders: after every restart each order is whole or absent.
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <SQLiteCpp/SQLiteCpp.h>

namespace zelbo::test {
namespace {

TEST(OrderCrashTest, KilledAtRandomMomentsEveryOrderIsWholeOrAbsent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("zelbo.db");
    std::int64_t previousOrders = 0;

    for (int round = 0; round < 6; ++round) {
        QProcess writer;
        writer.setStandardOutputFile(QProcess::nullDevice());
        writer.setReadChannel(QProcess::StandardError);
        writer.start(QStringLiteral(ORDER_WRITER_PATH), {path});
        ASSERT_TRUE(writer.waitForStarted(5000));
        // Wait until it is writing, then kill it somewhere in the middle of its work.
        ASSERT_TRUE(writer.waitForReadyRead(10000)) << "the writer never stored an order";
        QThread::msleep(QRandomGenerator::global()->bounded(10, 200));
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(5000));

        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok") << "round " << round;
        // Every order holds exactly as many lines as its total says; no line lacks its order.
        EXPECT_EQ(db.execAndGet(R"(SELECT count(*) FROM "orders" o WHERE
            (SELECT count(*) FROM "order_items" i WHERE i."order_id" = o."id") != CAST(o."total_amount" AS INTEGER))")
                      .getInt64(),
                  0)
            << "round " << round;
        EXPECT_EQ(db.execAndGet(R"(SELECT count(*) FROM "order_items" i WHERE NOT EXISTS
            (SELECT 1 FROM "orders" o WHERE o."id" = i."order_id"))")
                      .getInt64(),
                  0)
            << "round " << round;
        const std::int64_t orders = db.execAndGet(R"(SELECT count(*) FROM "orders")").getInt64();
        EXPECT_GT(orders, previousOrders) << "round " << round << " stored nothing";
        previousOrders = orders;
    }
}

}  // namespace
}  // namespace zelbo::test
