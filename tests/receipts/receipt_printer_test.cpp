// Customer receipts: the exact bytes on the port, the port's failures, the printer entry built from
// the configuration row and the payment flow's way to it, and printing that never holds up the event loop.
#include "data/repositories/order_repository.h"
#include "data/repositories/receipt_reprint.h"
#include "data/services/receipt_printer/receipt_layout.h"
#include "data/services/receipt_printer/receipt_printer_providers.h"
#include "data/services/receipt_printer/receipt_printer_service.h"
#include "ui/payment/view_models/payment_effects.h"

#include "core/errors.h"
#include "core/provider_container.h"
#include "printer/printer_golden_bytes.h"
#include "support/file_database.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>
#include <QTimer>

#include <atomic>
#include <system_error>
#include <thread>

namespace zelbo::test {
namespace {

using namespace std::chrono_literals;

// Prints receipts into an ordinary file that takes the place of the printer port, then compares
// its bytes with stored hex dumps or searches them for text. Orders and card data come from
// builders with fixed dates and numbers, so the same input gives the same bytes on each run. The
// base fixture owns the folder, the print worker and the log capture; one derived fixture adds a
// container with a configuration row, the other a database of recorded orders. runTask finishes
// each print before the file is read, and a changed configuration row takes effect once
// zelboConfigProvider is invalidated.
OrderItemModel itemOf(qint64 quantity, QString name, double unitPrice, std::optional<QString> observations,
                      QList<OrderItemOptionModel> options = {})
{
    return OrderItemModel({.id = "i", .orderId = "o", .productId = "p", .productName = std::move(name),
                           .quantity = quantity, .unitPrice = unitPrice, .observations = std::move(observations),
                           .options = std::move(options)});
}

// The total is taken as given, not added up from the items, so a caller has to keep the two in
// step. One moment serves as both creation and update time.
OrderModel orderOf(QString number, QDateTime createdAt, QList<OrderItemModel> items, double total,
                   QString paymentMethod)
{
    return OrderModel({.id = "o", .orderNumber = std::move(number), .storeId = "loja-1", .zelboId = "totem-01",
                       .status = "received", .orderType = "zelbo", .totalAmount = total,
                       .paymentStatus = "paid", .paymentMethod = std::move(paymentMethod),
                       .createdAt = createdAt, .updatedAt = createdAt, .items = std::move(items)});
}

// Three lines (an option, observations, empty observations), a card payment, the customer's copy.
OrderModel fullOrder()
{
    // An option exists on one line only, so the full receipt covers lines with and without
    // options.
    const OrderItemOptionModel doneness({.optionName = "Ponto", .optionItemName = "Bem passado"});
    // Built from local date and time parts, so the hour and day read the same in whatever time
    // zone the test runs. The total agrees with the lines: 3 × 4.50 + 2 × 6.25 + 1 × 19.90 =
    // 45.90. The third item's observations are present but empty, unlike the first's, which are
    // absent.
    return orderOf("totem-01-aB3_x-9Kq2", QDateTime(QDate(2025, 3, 7), QTime(11, 5, 9), Qt::LocalTime),
                   {itemOf(3, "Suco de laranja", 4.5, std::nullopt),
                    itemOf(2, QStringLiteral("Pão de queijo"), 6.25, QStringLiteral("sem sal")),
                    itemOf(1, "X-Burguer", 19.9, QString(), {doneness})},
                   45.9, "credit");
}

TefTransacaoData fullTef()
{
    TefTransacaoData tef;
    tef.resultadoTransacao = "0";
    tef.nomeBandeira = "VISA";
    tef.nsuTransacao = "000123";
    tef.codigoAutorizacao = "A1B2C3";
    tef.comprovanteDiferenciadoPortador = "VIA CLIENTE\r\nVISA CREDITO\r\nVALOR: 45,90";
    // Differs from the customer's text, so printing the store's copy by mistake would change the
    // bytes.
    tef.comprovanteDiferenciadoLoja = "VIA LOJA - NAO IMPRIMIR";
    tef.panMascarado = "4111********1111";
    return tef;
}

OrderModel minimalOrder()
{
    // The last second of a year: a shift by a time zone or by rounding would move the day, the
    // month and the year at once.
    return orderOf("totem-01-Zz", QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59), Qt::LocalTime),
                   {itemOf(1, "Agua", 3.0, std::nullopt)}, 3.0, "pix");
}

TefTransacaoData minimalTef()
{
    TefTransacaoData tef;
    tef.resultadoTransacao = "0";
    tef.nsuTransacao = "";
    // Mixes both kinds of line break and ends with one, while the full receipt's text ends
    // without.
    tef.comprovanteDiferenciadoPortador = "A\r\nB\nC\r\n";
    return tef;
}

// Shared base for the receipt cases. The folder is declared first and so destroyed last, after the
// worker, the log capture and whatever a derived fixture adds, such as an open database inside it.
class ReceiptTest : public ::testing::Test {
protected:
    // Only a path: the file does not exist until something is printed, which lets a case check
    // that nothing was.
    QString port() const { return dir.filePath("lp0"); }
    std::shared_ptr<ReceiptPrinterService> printerOn(QString portPath)
    {
        // The pause function passed in returns at once, so printing does not wait for a real
        // printer. Printers made here share the fixture's worker.
        return std::make_shared<ReceiptPrinterService>(
            std::make_shared<BematechPrinterCommand>([](std::chrono::milliseconds) {}), std::move(portPath),
            worker);
    }
    Bytes printed() const { return readFileBytes(port().toStdString()); }
    Bytes golden(const char* name) const
    {
        // ZELBO_TEST_DIR is a macro that has to be set by the build, so the dumps are found
        // whatever the working directory is.
        return readHexGolden(std::string(ZELBO_TEST_DIR) + "/receipts/fixtures/" + name);
    }

    QTemporaryDir dir;
    std::shared_ptr<PrinterWorker> worker = std::make_shared<PrinterWorker>();
    LogCapture log;
};

TEST_F(ReceiptTest, ReceiptsMatchTheirGoldenBytes)
{
    const struct {
        const char* golden;
        OrderModel order;
        std::optional<QString> storeName;
        TefTransacaoData tef;
    } cases[] = {
        {"full_receipt.hex", fullOrder(), QStringLiteral("Lanchonete do Zé"), fullTef()},
        {"minimal_receipt.hex", minimalOrder(), std::nullopt, minimalTef()},
    };
    // One printer serves both cases in turn, so the second print also shows that nothing of the
    // first receipt is left over.
    auto printer = printerOn(port());
    for (const auto& c : cases) {
        runTask(printer->printOrderReceipt(c.order, c.storeName, c.tef));
        // Every receipt truncates the port file, so it holds exactly the last one.
        EXPECT_TRUE(bytesMatch(golden(c.golden), printed())) << c.golden;
    }
}

// A copy is the receipt of the sale, byte for byte, with one centred bold "SEGUNDA VIA" line right
// above the order number.
TEST_F(ReceiptTest, ADuplicateIsTheSaleReceiptMarkedAboveTheOrderNumber)
{
    auto printer = printerOn(port());
    runTask(printer->printOrderReceipt(fullOrder(), QStringLiteral("Lanchonete do Zé"), fullTef()));
    // Must be read now, since the copy printed next replaces the contents of the file.
    const Bytes original = printed();
    EXPECT_TRUE(bytesMatch(golden("full_receipt.hex"), original)) << "the sale's receipt is unchanged";
    runTask(printer->printOrderReceipt(fullOrder(), QStringLiteral("Lanchonete do Zé"), fullTef(),
                                       ReceiptCopy::duplicate));
    const Bytes copy = printed();

    const std::string orderLine = "Pedido: #totem-01-aB3_x-9Kq2\n";
    const std::string originalText(original.begin(), original.end());
    // Finds where the mark belongs. The expected copy is then put together from the sale's bytes
    // before this point, the mark, and the sale's bytes from this point on.
    const std::size_t at = originalText.find(orderLine);
    ASSERT_NE(at, std::string::npos);
    Bytes expected(original.begin(), original.begin() + std::ptrdiff_t(at));
    const Bytes mark = parseHexGolden("1B 61 01  1B 45  53 45 47 55 4E 44 41 20 56 49 41 0A  1B 46  1B 61 00");
    expected.insert(expected.end(), mark.begin(), mark.end());
    expected.insert(expected.end(), original.begin() + std::ptrdiff_t(at), original.end());
    EXPECT_TRUE(bytesMatch(expected, copy));
    const std::string copyText(copy.begin(), copy.end());
    // First and last position agree when the text occurs once, but also when it is missing; the
    // byte comparison above rules out the second.
    EXPECT_EQ(copyText.find("SEGUNDA VIA"), copyText.rfind("SEGUNDA VIA")) << "marked once";
}

TEST_F(ReceiptTest, AmountsAndPaymentNamesAsPrinted)
{
    // Two decimals with a point and no thousands separator: 1234 becomes 1234.00 and -3.456 rounds
    // to -3.46. A value that is not a number gives text instead of failing.
    const struct {
        double value;
        const char* text;
    } amounts[] = {{12.5, "12.50"}, {1234, "1234.00"}, {-3.456, "-3.46"}, {std::nan(""), "NaN"}};
    for (const auto& a : amounts)
        EXPECT_EQ(receiptAmount(a.value), a.text) << a.value;

    // Known payment names are translated for the paper; an unknown one such as "voucher", or an
    // empty one, passes through as stored.
    const struct {
        const char* stored;
        const char* printed;
    } methods[] = {{"credit", "Credito"}, {"debit", "Debito"}, {"pix", "PIX"}, {"voucher", "voucher"}, {"", ""}};
    for (const auto& m : methods)
        EXPECT_EQ(receiptPaymentMethod(m.stored), m.printed) << m.stored;
}

TEST_F(ReceiptTest, APortThatCannotBeOpenedFailsWithItsPathAndCause)
{
    // The folder itself is missing, so opening cannot simply create the file as it does for the
    // usual port path.
    const QString missing = dir.filePath("no-such-folder/lp0");
    auto printer = printerOn(missing);
    try {
        runTask(printer->printOrderReceipt(minimalOrder(), std::nullopt, minimalTef()));
        ADD_FAILURE() << "printing to an unopenable port must fail";
    } catch (const std::exception& error) {
        EXPECT_EQ(log::describe(error), "Exception: Could not open printer port: " + missing.toStdString()
                                            + " — No such file or directory");
    }
}

TEST_F(ReceiptTest, AFailedWriteClosesThePortSoTheNextReceiptPrints)
{
    auto command = std::make_shared<BematechPrinterCommand>([](std::chrono::milliseconds) {});
    // Both services share one command set, as a reconfigured printer would not; the point is the port.
    auto broken = std::make_shared<ReceiptPrinterService>(command, "/dev/full", worker);
    auto good = std::make_shared<ReceiptPrinterService>(command, port(), worker);

    // On Linux /dev/full opens normally and refuses each write for lack of space, so this failure
    // comes after the port is open, unlike a path that cannot be opened.
    try {
        runTask(broken->printOrderReceipt(minimalOrder(), std::nullopt, minimalTef()));
        ADD_FAILURE() << "a full device must fail the receipt";
    } catch (const std::system_error& error) {
        // The system error has to arrive with its code intact, not turned into plain text on the
        // way from the worker.
        EXPECT_EQ(error.code(), std::errc::no_space_on_device);
    }
    // The open port belongs to the command set, which the second service shares, so a port left
    // open here would still be there when the next receipt starts.
    EXPECT_FALSE(command->isPortOpen());
    runTask(good->printOrderReceipt(minimalOrder(), std::nullopt, minimalTef()));
    EXPECT_TRUE(bytesMatch(golden("minimal_receipt.hex"), printed()));
}

TEST_F(ReceiptTest, ThePauseBeforeTheCutDoesNotHoldUpTheEventLoop)
{
    // Atomic because the event loop's thread sets it while the pause function polls it from the
    // printing thread. The plain flag below is read only after the print has finished.
    std::atomic<bool> loopRan{false};
    bool loopRanDuringPause = false;
    // The pause lasts until the event loop has run a timer (or gives up after five seconds).
    auto printer = std::make_shared<ReceiptPrinterService>(
        std::make_shared<BematechPrinterCommand>([&](std::chrono::milliseconds) {
            // At most 500 rounds of 10 ms, five seconds. If printing ran on the event loop's own
            // thread, the timer could not fire meanwhile, the rounds would run out and the flag
            // would stay false.
            for (int i = 0; i < 500 && !loopRan; ++i)
                std::this_thread::sleep_for(10ms);
            loopRanDuringPause = loopRan;
        }),
        port(), worker);
    // Queued before printing starts, but it can fire only when the event loop turns, which happens
    // while runTask waits.
    QTimer::singleShot(0, [&] { loopRan = true; });

    runTask(printer->printOrderReceipt(minimalOrder(), std::nullopt, minimalTef()));
    EXPECT_TRUE(loopRanDuringPause);
}

// The entry and the receipt step of a paid order, over a configuration row in a real database.
class ReceiptEntryTest : public ReceiptTest {
protected:
    void SetUp() override
    {
        // The returned database is the one behind the container's entries, so rows written through
        // it are what the configuration entry reads.
        database = useDatabaseFile(container, dir.filePath("zelbo.db"));
        // Makes printers built by the container use the fixture's worker. The std::function type
        // is spelled out so that the override gets exactly the type it expects.
        container.overrideWith(printerWorkerProvider, std::function<std::shared_ptr<PrinterWorker>(Ref&)>(
                                                          [this](Ref&) { return worker; }));
    }
    void storeConfig(std::optional<QString> printerPort, QString storeConfiguration = "{}")
    {
        db::ZelboConfigCompanion row;
        // The id is the same on each call, so a case can store a second configuration in place of
        // the first; the cases that change the port depend on this.
        row.id = std::int64_t(1);
        row.storeId = "loja-1";
        row.zelboId = "totem-01";
        row.apiKey = "key";
        row.apiBaseUrl = "http://127.0.0.1:9";
        row.storeConfiguration = std::move(storeConfiguration);
        row.printerPort = std::move(printerPort);
        runTask(database->insertConfig(row));
    }
    std::shared_ptr<ReceiptPrinterService> printerEntry() { return runTask(container.future(receiptPrinterProvider)); }

    std::shared_ptr<db::AppDatabase> database;
    ProviderContainer container;
};

TEST_F(ReceiptEntryTest, NoPrinterWithoutARowOrAPort)
{
    // A missing row is not an error: the entry completes with a null printer.
    EXPECT_EQ(printerEntry(), nullptr) << "no configuration row";
    const std::optional<QString> unusable[] = {std::nullopt, QString()};
    for (const auto& portValue : unusable) {
        storeConfig(portValue);
        // The configuration is cached. Without this the null from the previous read would be
        // returned again, and the check would say nothing about the row just stored.
        container.invalidate(zelboConfigProvider);
        EXPECT_EQ(printerEntry(), nullptr);
    }
}

TEST_F(ReceiptEntryTest, ThePortIsTakenAsStoredAndFollowsAConfigurationRefresh)
{
    storeConfig(QStringLiteral(" /dev/usb/lp0 "));
    // Getting the printer does not open its port, so a path that leads nowhere still gives one.
    // Spaces around the path are kept.
    auto first = printerEntry();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->printerPort(), " /dev/usb/lp0 ");

    storeConfig(port());
    // Compares pointers: until the configuration is invalidated, the container hands out the very
    // same printer, still with the old port.
    EXPECT_EQ(printerEntry(), first) << "a saved row waits for the next refresh";
    container.invalidate(zelboConfigProvider);
    auto second = printerEntry();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->printerPort(), port());
}

// The payment flow's way to the printer (its effects entry): nothing to print with while no port
// is configured, otherwise the printer of the row, whose failures reach the flow.
TEST_F(ReceiptEntryTest, ThePaymentFlowPrintsOnThePrinterOfTheConfiguration)
{
    // Read once, before a row exists, and used for all three configurations below, so
    // receiptPrinter() has to look the printer up on each call and not when the effects are made.
    const PaymentEffects effects = container.read(paymentEffectsProvider);
    storeConfig(QString());
    EXPECT_FALSE(runTask(effects.receiptPrinter()));

    storeConfig(dir.filePath("no-such-folder/lp0"));
    container.invalidate(zelboConfigProvider);
    // An unusable port still gives a print function; the failure appears when that function runs.
    const PrintOrderReceipt failing = runTask(effects.receiptPrinter());
    ASSERT_TRUE(failing);
    EXPECT_THROW(runTask(failing(minimalOrder(), std::nullopt, minimalTef())), std::exception);

    storeConfig(port());
    container.invalidate(zelboConfigProvider);
    const PrintOrderReceipt print = runTask(effects.receiptPrinter());
    ASSERT_TRUE(print);
    runTask(print(minimalOrder(), QStringLiteral("Cantina da Ana"), minimalTef()));
    const Bytes bytes = printed();
    const std::string text(bytes.begin(), bytes.end());
    // initialize, center, bold on, then the header line.
    EXPECT_EQ(text.substr(7, text.find('\n') - 7), "Cantina da Ana");
}

// "Reprint last receipt": the order recorded last, read back from the database, printed as a copy.
class ReprintTest : public ReceiptTest {
protected:
    // Waits until the order is stored, so the order of these calls decides which one was recorded
    // last.
    void store(OrderModel order) { runTask(storeOrder(database, std::move(order))); }
    ReprintOutcome reprint(std::shared_ptr<ReceiptPrinterService> printer,
                           std::optional<QString> storeName = std::nullopt)
    {
        return runTask(reprintLastReceipt(database, std::move(printer), std::move(storeName)));
    }
    // `order` as the payment flow records it, under its own ids, with its TEF data as stored text.
    static OrderModel recorded(const OrderModel& order, const QString& id, QString tefData,
                               std::optional<QDateTime> createdAt = std::nullopt)
    {
        // Without a time of its own the record keeps the order's creation time. The chosen moment
        // goes to the order and to each of its items.
        const QDateTime at = createdAt.value_or(order.createdAt());
        QList<OrderItemModel> items;
        for (const OrderItemModel& item : order.items()) {
            // The builders give every order and item the same ids, which would clash in one
            // database. The number is the list's size before the append, so order "o-2" gets the
            // items "o-2-0", "o-2-1" and "o-2-2".
            items.append(OrderItemModel({.id = id + QStringLiteral("-") + QString::number(items.size()),
                                         .orderId = id, .productId = item.productId(),
                                         .productName = item.productName(), .quantity = item.quantity(),
                                         .unitPrice = item.unitPrice(), .observations = item.observations(),
                                         .options = item.options(), .createdAt = at}));
        }
        return OrderModel({.id = id, .orderNumber = order.orderNumber(), .storeId = order.storeId(),
                           .zelboId = order.zelboId(), .status = order.status(), .orderType = order.orderType(),
                           .totalAmount = order.totalAmount(), .paymentStatus = order.paymentStatus(),
                           .paymentMethod = order.paymentMethod(), .createdAt = at, .updatedAt = at,
                           .items = std::move(items), .tefData = std::move(tefData)});
    }

    // Opened directly, without a container. The initializer can use dir because the base fixture
    // is built first.
    std::shared_ptr<db::AppDatabase> database =
        std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(dir.filePath("zelbo.db")));
};

TEST_F(ReprintTest, TheLastOrderRecordedComesOutAsTheSaleDidMarkedAsACopy)
{
    // Recorded last, though made at an earlier moment (a clock set back between the sales).
    store(recorded(minimalOrder(), "o-1", minimalTef().toJsonText()));
    // Dated 2020 while the order stored before it is dated 2024, so picking the latest creation
    // time would reprint the wrong one.
    const OrderModel last = recorded(fullOrder(), "o-2", fullTef().toJsonText(),
                                     QDateTime(QDate(2020, 1, 1), QTime(8, 0), Qt::LocalTime));
    store(last);

    auto printer = printerOn(port());
    const ReprintOutcome outcome = reprint(printer, QStringLiteral("Lanchonete do Zé"));
    EXPECT_EQ(outcome, (ReprintOutcome{ReprintOutcome::Kind::printed, "totem-01-aB3_x-9Kq2", {}}));
    EXPECT_EQ(outcome.text(), "Printed again: order #totem-01-aB3_x-9Kq2");
    // Read before the next print overwrites it; afterwards printed() returns the receipt made from
    // memory.
    const Bytes copy = printed();

    // Byte for byte the copy of the same order printed straight from memory.
    runTask(printer->printOrderReceipt(last, QStringLiteral("Lanchonete do Zé"), fullTef(), ReceiptCopy::duplicate));
    EXPECT_TRUE(bytesMatch(printed(), copy));
    EXPECT_TRUE(log.contains("✅ Receipt of order totem-01-aB3_x-9Kq2 printed again (SEGUNDA VIA)"));
}

TEST_F(ReprintTest, OutcomesTheOperatorReads)
{
    // With neither a printer nor an order, the missing printer is what gets reported.
    EXPECT_EQ(reprint(nullptr).text(), "Printer not configured");
    EXPECT_EQ(reprint(printerOn(port())).text(), "No order yet");
    EXPECT_FALSE(QFile::exists(port())) << "nothing printed without an order";

    store(recorded(minimalOrder(), "o-1", minimalTef().toJsonText()));
    const QString missing = dir.filePath("no-such-folder/lp0");
    // A failed print comes back as an outcome with a text, not as an exception, so the operator
    // sees the cause; it is logged as well.
    const ReprintOutcome failed = reprint(printerOn(missing));
    EXPECT_EQ(failed.kind, ReprintOutcome::Kind::failed);
    EXPECT_EQ(failed.text(), "Reprint failed: Exception: Could not open printer port: " + missing
                                 + " — No such file or directory");
    EXPECT_TRUE(log.containsPrefix("Receipt reprint failed: Exception: Could not open printer port: "));
}

// TEF data that no longer reads leaves the card lines and the customer copy out, not the receipt.
TEST_F(ReprintTest, UnreadableTefDataPrintsTheCopyWithoutIt)
{
    store(recorded(minimalOrder(), "o-1", QStringLiteral("{not json")));
    EXPECT_EQ(reprint(printerOn(port())).kind, ReprintOutcome::Kind::printed);
    const Bytes copy = printed();
    const std::string text(copy.begin(), copy.end());
    EXPECT_NE(text.find("SEGUNDA VIA"), std::string::npos);
    EXPECT_NE(text.find("Pagamento: PIX"), std::string::npos);
    EXPECT_EQ(text.find("COMPROVANTE TEF"), std::string::npos);
    EXPECT_TRUE(log.containsPrefix("⚠️  TEF data of order totem-01-Zz unreadable ("));
}

}  // namespace
}  // namespace zelbo::test
