// What an approved payment does after the TEF service said yes: the order, the cart and the
// receipt, and how their failures leave the success on screen untouched.
#include "domain/fixtures.h"
#include "payment/payment_fixture.h"
#include "ui/cart/view_models/cart_view_model_provider.h"
#include "ui/payment/view_models/payment_view_model_provider.h"

#include <gtest/gtest.h>

#include <QTest>

#include <functional>

namespace zelbo {
namespace {

using test::line;
using test::productPriced;

const PaymentMethod pix(QStringLiteral("pix"), PaymentMethodType::pix, true);
// The number a recorded order is expected to carry into the success state; cases whose order is
// not recorded expect std::nullopt instead.
const QString orderNumber = QStringLiteral("kiosk-1-7hQx_2Kp-a");

// One row of the table: arrange breaks at most one step before the payment starts, and the fields
// after it say what the cart, the recording, the printer and the log must show once it has ended.
struct AfterApprovalCase {
    const char* name;
    std::function<void(test::PaymentFixture&)> arrange;
    bool cartFilled;
    std::optional<QString> orderNumber;
    // Counts attempts, not stored orders: RecordingFails expects 1 here together with no order
    // number.
    std::size_t recordingCalls;
    bool cartEmptied;
    // True once a print has started, even if it then fails, as in PrinterFails.
    bool printed;
    // The whole log in order, not a selection: a line too many fails the case as much as a missing
    // one.
    std::vector<std::string> logLines;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the bytes of the struct.
void PrintTo(const AfterApprovalCase& c, std::ostream* out)
{
    *out << c.name;
}

class AfterApproval : public test::PaymentFixture, public testing::WithParamInterface<AfterApprovalCase> {};

TEST_P(AfterApproval, SuccessStaysWhateverHappensNext)
{
    const AfterApprovalCase& c = GetParam();
    // Runs before the flow is created, so the missing configuration or the prepared failure is
    // already in place when the payment starts.
    c.arrange(*this);
    auto lines = cart();
    if (c.cartFilled) {
        // 2 x 4.50 + 1 x 1.00 = 10.00, the amount the flow below is opened with.
        lines->addItem(line("line-1", productPriced(4.5), 2));
        lines->addItem(line("line-2", productPriced(1.0), 1));
    }
    const test::Flow payment = flow(10.0);

    payment->selectPaymentMethod(pix);
    waitForEnd(payment);

    EXPECT_EQ(payment->state(), PaymentState(PaymentSuccess{10.0, c.orderNumber}));
    EXPECT_EQ(recorded.size(), c.recordingCalls);
    // A cart that was never filled is empty too, which is why EmptyCart passes here with
    // cartEmptied false.
    EXPECT_EQ(lines->isEmpty(), c.cartEmptied || !c.cartFilled);
    // The receipt step starts with the success of a recorded order, or never: once it asked for the
    // printer, a receipt is printing or none will be.
    if (c.orderNumber) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return printerLookups == 1; }, 5000));
    }
    EXPECT_EQ(printerLookups, c.orderNumber ? 1 : 0);
    if (c.printed) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return printsStarted.size() == 1; }, 5000));
    }
    // Checked for the cases without a print as well: NoPrinter gets as far as the lookup and must
    // start nothing.
    EXPECT_EQ(printsStarted.size(), c.printed ? 1u : 0u);
    // A failed receipt's log line is the step's last act.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.lines().size() >= c.logLines.size(); }, 5000));
    // The simulator's transaction identifiers change from run to run: the report line is compared up to them.
    std::vector<std::string> logged = log.lines();
    const std::string report = "❌ Approved payment not recorded: amount R$ 10.00, pix, nsu ";
    // rfind with position 0 matches only at the start of the text, so a line that begins with the
    // report is cut back to it and the other lines are compared in full.
    for (std::string& text : logged)
        if (text.rfind(report, 0) == 0)
            text = report;
    EXPECT_EQ(logged, c.logLines);
}

// The rows are ordered by how far the work after the approval gets: no recording attempt, a failed
// one, an order without a printer, an order whose print fails. The last argument turns each name
// into the test's suffix, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AfterApproval,
    testing::Values(
        AfterApprovalCase{"EmptyCart", [](test::PaymentFixture&) {}, false, std::nullopt, 0, false, false, {}},
        AfterApprovalCase{"NoConfiguration", [](test::PaymentFixture& f) { f.config.reset(); }, true, std::nullopt, 0, false, false, {}},
        AfterApprovalCase{"RecordingFails", [](test::PaymentFixture& f) { f.recordingFailure = "disk I/O error"; }, true, std::nullopt, 1, false, false,
            {"Error creating order: Exception: disk I/O error",
             "❌ Approved payment not recorded: amount R$ 10.00, pix, nsu "}},
        AfterApprovalCase{"NoPrinter", [](test::PaymentFixture& f) { f.printerConfigured = false; }, true, orderNumber, 1, true, false, {}},
        AfterApprovalCase{"PrinterFails", 
            [](test::PaymentFixture& f) { f.printingFailure = "Cannot open printer port /dev/usb/lp9"; }, true, orderNumber, 1, true, true,
            {"Receipt printing failed: Exception: Cannot open printer port /dev/usb/lp9"}}),
    [](const testing::TestParamInfo<AfterApprovalCase>& caseInfo) { return std::string(caseInfo.param.name); });

class Receipt : public test::PaymentFixture {};

TEST_F(Receipt, SuccessIsShownWhileTheReceiptIsStillPrinting)
{
    // The timer is not started yet, so the print that waits for it stays unfinished while the
    // success state is checked.
    QTimer gate;
    gate.setSingleShot(true);
    printGate = &gate;
    cart()->addItem(line("line-1", productPriced(10.0), 1));
    const test::Flow payment = flow(10.0);

    payment->selectPaymentMethod(pix);
    waitForEnd(payment);
    ASSERT_TRUE(QTest::qWaitFor([&] { return printsStarted.size() == 1; }, 5000));
    EXPECT_TRUE(payment->isSuccess());
    EXPECT_EQ(printsFinished, 0);

    gate.start(0);
    // The fixture holds only the address of the local timer, so the print has to be past it before
    // the test returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return printsFinished == 1; }, 5000));
}

TEST_F(Receipt, StoreNameComesFromTheStoreConfiguration)
{
    // The name is a JSON number, not text: the receipt is still printed, but without a store name.
    config->storeConfiguration = QStringLiteral(R"({"storeName": 42})");
    cart()->addItem(line("line-1", productPriced(10.0), 1));
    const test::Flow payment = flow(10.0);
    payment->selectPaymentMethod(pix);
    waitForEnd(payment);
    ASSERT_TRUE(QTest::qWaitFor([&] { return printsFinished == 1; }, 5000));
    EXPECT_FALSE(printsStarted[0].storeName.has_value());
}

class ClosedScreen : public test::PaymentFixture {};

TEST_F(ClosedScreen, ApprovalAfterTheScreenClosedStillRecordsAndPrints)
{
    // The delay keeps the request pending long enough for the screen to close before the answer
    // arrives.
    simulator.setScenario({{"scenario", "approved"}, {"delay", 1}});
    auto lines = cart();
    lines->addItem(line("line-1", productPriced(10.0), 1));
    const auto provider = paymentViewModelProvider({10.0, QStringLiteral("pt")});
    // Watches the lifetime of the flow without extending it; a shared pointer held here would make
    // both expiry checks below meaningless.
    std::weak_ptr<PaymentViewModel> weak;
    {
        // This block plays the screen: its end drops the subscription and the shared pointer
        // together, after the request has reached the simulator.
        Subscription screen = container.listen(provider);
        auto vm = container.read(provider);
        weak = vm;
        vm->selectPaymentMethod(pix);
        ASSERT_TRUE(QTest::qWaitFor([&] { return paymentBodies().size() == 1; }, 5000));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !container.exists(provider); }, 5000));
    EXPECT_FALSE(weak.expired()) << "the running payment keeps its flow";

    // The print comes last, so once it has finished the order and the cart can be checked without
    // another wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return printsFinished == 1; }, 10'000));
    EXPECT_EQ(recorded.size(), 1u);
    EXPECT_TRUE(lines->isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return weak.expired(); }, 5000)) << "the flow goes once it ended";

    // A new screen for the same key starts again at the method choice.
    Subscription again = container.listen(provider);
    // Idle, not the success of the earlier payment: the dropped entry leaves no state behind for
    // its key.
    EXPECT_EQ(container.read(provider)->state(), PaymentState(PaymentIdle{}));
}

}  // namespace
}  // namespace zelbo
