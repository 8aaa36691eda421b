// A kiosk killed in the middle of a sale, at each point of the payment: its next start reports the
// sale unless its order was recorded, with what the shop needs to find it on the TEF terminal.
#include "data/database/app_database.h"
#include "data/repositories/payment_journal.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "tef/tef_test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/SQLiteCpp.h>

#include <functional>
#include <memory>
#include <optional>

namespace zelbo::test {
namespace {

class InterruptedPayment : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(simulator.isRunning()); }
    void TearDown() override
    {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(5000);
        }
    }

    QString databasePath() const { return dir.filePath(QStringLiteral("zelbo.db")); }
    PaymentJournal journal() const { return PaymentJournal(dir.path()); }

    void startChild()
    {
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setStandardOutputFile(QProcess::nullDevice());
        child.start(QStringLiteral(PAYMENT_CHILD_PATH),
                    {databasePath(), simulator.baseUrl().toString(), QString::fromLatin1(TefSimulator::apiKey)});
        ASSERT_TRUE(child.waitForStarted(5000));
    }
    // Kills the child once `reached` holds (checked while its output is read).
    void killWhen(const std::function<bool()>& reached, const char* what)
    {
        const bool ok = QTest::qWaitFor(
            [&] {
                childOutput += child.readAllStandardError();
                return reached();
            },
            20000);
        child.kill();
        ASSERT_TRUE(child.waitForFinished(5000));
        ASSERT_TRUE(ok) << "never reached: " << what << "; the child said: " << childOutput.toStdString();
    }
    bool saidState(const char* kind) const { return childOutput.contains(QByteArray("state ") + kind); }
    std::optional<PaymentAttempt> openAttempt() const { return journal().leftOpen(); }
    std::int64_t orders() const
    {
        if (!QFile::exists(databasePath()))
            return 0;
        try {
            SQLite::Database db(databasePath().toStdString(), SQLite::OPEN_READONLY);
            db.setBusyTimeout(2000);
            return db.execAndGet("SELECT count(*) FROM sqlite_master WHERE name = 'orders'").getInt() == 0
                       ? 0
                       : db.execAndGet(R"(SELECT count(*) FROM "orders")").getInt64();
        } catch (const SQLite::Exception&) {
            return 0;  // the child is still setting the file up (its journal mode): nothing stored yet
        }
    }
    // The next start's check, over the same folder.
    void restart()
    {
        auto database = std::make_shared<db::AppDatabase>(databasePath());
        runTask(reportInterruptedPayment(std::make_shared<PaymentJournal>(dir.path()), database));
    }

    TefSimulator simulator;
    QTemporaryDir dir;
    QProcess child;
    QByteArray childOutput;
    LogCapture log;
};

TEST_F(InterruptedPayment, KilledWhileTheCustomerIsAtThePinpad)
{
    simulator.setScenario(QJsonObject{{"scenario", "approved"}, {"delay", 30}});
    startChild();
    killWhen([&] { return !simulator.requests().isEmpty() && openAttempt(); }, "the payment request");

    const auto attempt = openAttempt();
    ASSERT_TRUE(attempt);
    EXPECT_EQ(attempt->amount, 38.7);
    EXPECT_EQ(attempt->method, PaymentMethodType::creditCard);
    ASSERT_EQ(attempt->lines.size(), 1u);
    EXPECT_EQ(attempt->lines[0].quantity, 3);
    EXPECT_FALSE(attempt->tef);

    restart();
    EXPECT_TRUE(log.containsPrefix("❌ Interrupted sale: R$ 38.70 by credit_card, started "));
    EXPECT_TRUE(log.contains("❌ Interrupted sale: " + attempt->summary().toStdString()
                             + ". The kiosk stopped before its order was recorded: check the TEF terminal"));
    EXPECT_TRUE(attempt->summary().endsWith(QStringLiteral("; no TEF transaction recorded")));
    const auto kept = journal().interruptedSales();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], *attempt);
    EXPECT_FALSE(openAttempt()) << "reported once, not at every start";
    EXPECT_EQ(orders(), 0);

    // A second start finds nothing new to say.
    log.clear();
    restart();
    EXPECT_FALSE(log.containsPrefix("❌ Interrupted sale"));
    EXPECT_EQ(journal().interruptedSales().size(), 1u);
}

// The card was charged and the kiosk died before the order's commit (here held back by another
// program's lock on the database, as a slow disk would).
TEST_F(InterruptedPayment, KilledBetweenTheApprovalAndTheOrder)
{
    runTask(db::AppDatabase(databasePath()).getConfig());  // the schema, before it is locked
    SQLite::Database locker(databasePath().toStdString(), SQLite::OPEN_READWRITE);
    locker.exec("BEGIN IMMEDIATE");
    simulator.setScenario(QJsonObject{{"scenario", "approved"}, {"delay", 0}});
    startChild();
    killWhen([&] { return openAttempt() && openAttempt()->tef; }, "the approval in the journal");
    locker.exec("ROLLBACK");

    const auto attempt = openAttempt();
    ASSERT_TRUE(attempt && attempt->tef);
    EXPECT_TRUE(attempt->tef->isAprovada());
    ASSERT_TRUE(attempt->tef->nsuTransacao);
    EXPECT_EQ(orders(), 0);

    restart();
    const QString summary = attempt->summary();
    EXPECT_TRUE(summary.contains(QStringLiteral("; TEF: nsu ") + *attempt->tef->nsuTransacao)) << summary.toStdString();
    EXPECT_TRUE(log.contains("❌ Interrupted sale: " + summary.toStdString()
                             + ". The kiosk stopped before its order was recorded: check the TEF terminal"));
    ASSERT_EQ(journal().interruptedSales().size(), 1u);
    // Identifiers only: no card data reaches the journal.
    QFile kept(journal().interruptedPath());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_FALSE(kept.readAll().contains("panMascarado"));
}

TEST_F(InterruptedPayment, KilledAfterTheOrderWasRecordedReportsNothing)
{
    simulator.setScenario(QJsonObject{{"scenario", "approved"}, {"delay", 0}});
    startChild();
    killWhen([&] { return orders() == 1; }, "the order");
    restart();
    EXPECT_FALSE(log.containsPrefix("❌ Interrupted sale"));
    EXPECT_TRUE(journal().interruptedSales().empty());
    EXPECT_FALSE(openAttempt());
}

TEST_F(InterruptedPayment, ARefusedPaymentLeavesNothingToReport)
{
    simulator.setScenario(QJsonObject{{"scenario", "refused"}, {"delay", 0}});
    startChild();
    killWhen([&] { return saidState("error"); }, "the refusal");
    EXPECT_FALSE(openAttempt());
    restart();
    EXPECT_FALSE(log.containsPrefix("❌ Interrupted sale"));
    EXPECT_TRUE(journal().interruptedSales().empty());
}

// What the status page shows comes from the kept sales; checking them clears them.
TEST(PaymentJournal, KeptSalesAreNewestFirstAndClearedWhenChecked)
{
    QTemporaryDir dir;
    PaymentJournal journal(dir.path());
    std::vector<PaymentAttempt> attempts;
    for (int i = 0; i < 3; ++i) {
        attempts.push_back(PaymentAttempt::of(10.0 + i, PaymentMethodType::pix, {}));
        journal.open(attempts.back());
        ASSERT_TRUE(journal.leftOpen());
        journal.keepAsInterrupted(*journal.leftOpen());
        EXPECT_FALSE(journal.leftOpen());
    }
    const auto kept = journal.interruptedSales();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].amount, 12.0);
    EXPECT_EQ(kept[2].amount, 10.0);
    journal.clearInterruptedSales();
    EXPECT_TRUE(journal.interruptedSales().empty());

    // A journal file that cannot be read is still reported, as what it is.
    QFile broken(journal.attemptPath());
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{not json");
    broken.close();
    LogCapture log;
    const auto unreadable = journal.leftOpen();
    ASSERT_TRUE(unreadable);
    EXPECT_FALSE(unreadable->readable);
    EXPECT_TRUE(unreadable->summary().startsWith(QStringLiteral("an unreadable payment journal entry written ")));
    journal.keepAsInterrupted(*unreadable);
    ASSERT_EQ(journal.interruptedSales().size(), 1u);
    EXPECT_FALSE(journal.interruptedSales()[0].readable);
}

}  // namespace
}  // namespace zelbo::test
