// An approved payment whose order the database will not take: the recording is tried again, and
// when it still fails the sale is reported with the transaction's identifiers, never lost silently.
#include "crash_reporting/envelope_receiver.h"
#include "domain/fixtures.h"
#include "orders/order_test_support.h"
#include "payment/payment_fixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

namespace zelbo {
namespace {

using test::line;
using test::productPriced;

const PaymentMethod credit(QStringLiteral("credit_card"), PaymentMethodType::creditCard, true);

// Wires a payment to an order database that a test can break and repair, and to a local receiver
// for what the crash reporter sends. SetUp leaves one cart line of quantity 3 at 12.90, and 3 ×
// 12.90 = 38.70 is the amount both tests pay.
class UnrecordedPayment : public test::PaymentFixture {
protected:
    void SetUp() override
    {
        test::PaymentFixture::SetUp();
        orders.ensureCreated();
        // The tables are created first, because the repository works on that same database.
        orderRepository = std::make_shared<OrderRepository>(orders.database, nullptr);
        cart()->addItem(line("line-1", productPriced(12.9), 3));
    }

    // Every write into "orders" fails from now on, as on a disk that turned read-only.
    void failOrderWrites()
    {
        // The trigger is stored in the schema and is not TEMP, so it also applies to inserts made
        // through other connections. RAISE(ABORT) undoes the insert and hands its text back as the
        // error message, which the first test looks for in the log and in the report.
        SQLite::Database raw = orders.raw();
        raw.exec(R"(CREATE TRIGGER "read_only" BEFORE INSERT ON "orders")"
                 R"( BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END)");
    }
    // Call it after failOrderWrites(): without IF EXISTS, dropping a missing trigger is an error
    // and throws.
    void allowOrderWrites()
    {
        SQLite::Database raw = orders.raw();
        raw.exec(R"(DROP TRIGGER "read_only")");
    }
    CrashReporterOptions reporterOptions() const
    {
        CrashReporterOptions options;
        options.dsn = receiver.dsn();
        options.queueDirectory = _queue.path();
        options.environment = QStringLiteral("test");
        // An hour is far longer than a test runs, so nothing timed by this interval happens during
        // one.
        options.retryInterval = std::chrono::hours(1);
        options.installCrashHandler = false;
        return options;
    }

    test::OrderDatabase orders;
    test::EnvelopeReceiver receiver;

private:
    QTemporaryDir _queue;
};

TEST_F(UnrecordedPayment, IsReportedWithTheTransactionAndTheSuccessStays)
{
    // A local of the test body, so it is destroyed before the fixture's receiver and queue folder,
    // which its options refer to.
    CrashReporter crashReporting(reporterOptions());
    reporter = &crashReporting;
    failOrderWrites();
    const test::Flow payment = flow(38.7);

    payment->selectPaymentMethod(credit);
    waitForEnd(payment);

    // The customer's card was approved, so the state stays a success. The empty order number is
    // what tells this case from a recorded sale.
    EXPECT_EQ(payment->state(), PaymentState(PaymentSuccess{38.7, std::nullopt}));
    ASSERT_EQ(recorded.size(), 1u);
    const TefTransacaoData& tef = recorded[0].tef;
    // The identifiers are optionals and are dereferenced below, so the test stops here if one is
    // missing.
    ASSERT_TRUE(tef.nsuTransacao && tef.codigoAutorizacao && tef.sequencial && tef.panMascarado);
    EXPECT_EQ(orders.count(R"(SELECT count(*) FROM "orders")"), 0);
    EXPECT_FALSE(cart()->isEmpty()) << "the lines stay for the shop to see";

    // Three attempts, then the error line and the report.
    int retries = 0;
    for (const std::string& text : log.lines())
        retries += text.find("failed, trying again (attempt ") != std::string::npos ? 1 : 0;
    // The first two failures each log a retry line and the last one does not, so three attempts
    // give 2.
    EXPECT_EQ(retries, 2);
    EXPECT_TRUE(log.contains("Error creating order: attempt to write a readonly database"));
    const std::string reportLine = "❌ Approved payment not recorded: amount R$ 38.70, credit_card, nsu "
        + tef.nsuTransacao->toStdString() + ", authorization " + tef.codigoAutorizacao->toStdString()
        + ", sequencial " + tef.sequencial->toStdString();
    EXPECT_TRUE(log.contains(reportLine)) << reportLine;

    crashReporting.flush();
    ASSERT_TRUE(receiver.waitFor(1));
    const auto events = receiver.payloads("event");
    // One event for the sale, not one for each failed attempt.
    ASSERT_EQ(events.size(), 1u);
    const nlohmann::json& event = events[0];
    EXPECT_EQ(event["level"], "error");
    EXPECT_EQ(event["message"]["formatted"], "Approved payment not recorded");
    const nlohmann::json& extra = event["extra"];
    // The amount is sent both in reais and in whole centavos: 38.7 and 3870.
    EXPECT_EQ(extra["amount"], 38.7);
    EXPECT_EQ(extra["valor_centavos"], 3870);
    EXPECT_EQ(extra["payment_method"], "credit_card");
    EXPECT_EQ(extra["nsu_transacao"], tef.nsuTransacao->toStdString());
    EXPECT_EQ(extra["codigo_autorizacao"], tef.codigoAutorizacao->toStdString());
    EXPECT_EQ(extra["sequencial"], tef.sequencial->toStdString());
    // This field was not asserted above; when it is absent, an empty string is expected in the
    // report.
    EXPECT_EQ(extra["data_hora_transacao"], tef.dataHoraTransacao.value_or(QString()).toStdString());
    EXPECT_EQ(extra["failure"], "attempt to write a readonly database");
    // No card data in anything sent.
    const std::string sent = receiver.received().front().dump();
    // Even the masked card number must stay out, so the whole dumped envelope is searched and not
    // just the extra fields.
    EXPECT_EQ(sent.find(tef.panMascarado->toStdString()), std::string::npos);
    EXPECT_EQ(sent.find("VIA CLIENTE"), std::string::npos);
}

TEST_F(UnrecordedPayment, AWriteThatRecoversKeepsTheSameOrder)
{
    failOrderWrites();
    const test::Flow payment = flow(38.7);
    payment->selectPaymentMethod(credit);
    // The wait runs the event loop, so the payment moves on meanwhile. The trigger is dropped
    // after the log line appears; dropping it sooner could let the first write succeed and leave
    // the retry untested.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.containsPrefix("🔄 Recording order "); }, 10'000));
    allowOrderWrites();
    waitForEnd(payment);

    const auto* success = std::get_if<PaymentSuccess>(&payment->state());
    ASSERT_TRUE(success && success->orderNumber);
    EXPECT_EQ(orders.count(R"(SELECT count(*) FROM "orders")"), 1);
    // The cart holds one line of quantity 3, which is one row here. A second row would mean that a
    // failed attempt left something behind or that the retry wrote twice.
    EXPECT_EQ(orders.count(R"(SELECT count(*) FROM "order_items")"), 1);
    SQLite::Database raw = orders.raw();
    // The number given to the customer must be the one stored.
    EXPECT_EQ(raw.execAndGet(R"(SELECT "order_number" FROM "orders")").getString(),
              success->orderNumber->toStdString());
    EXPECT_TRUE(cart()->isEmpty());
    EXPECT_FALSE(log.containsPrefix("❌ Approved payment not recorded"));
}

}  // namespace
}  // namespace zelbo
