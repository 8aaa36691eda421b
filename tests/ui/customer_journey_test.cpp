// The whole customer journey through the real shell, with real peers on 127.0.0.1: nats-server
// with a token, the TEF simulator, the S3 server, a temporary database and a printer port that is
// a file. Checked from the outside: the stored order and its lines, the order body a back-office
// subscriber receives, the receipt bytes on the printer port.
#include "app/startup.h"
#include "data/repositories/order_syncer_providers.h"
#include "data/services/nats/nats_providers.h"
#include "data/services/tef/tef_providers.h"
#include "images/config_database.h"
#include "support/nats_server.h"
#include "support/s3_server.h"
#include "support/wait_for.h"
#include "tef/tef_test_support.h"
#include "ui/app/language.h"
#include "ui/cart/view_models/cart_view_model_provider.h"
#include "ui/payment/view_models/payment_rules.h"
#include "ui/shell_harness.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <SQLiteCpp/SQLiteCpp.h>

namespace zelbo {
namespace {

using test::ShellHarness;

// One token serves three parties: the NATS server is built with it, the configuration row carries
// it as apiKey, and the back-office client connects with it. Change it here and all three still
// agree.
const QString token = QStringLiteral("journey-token");
// The subject contains the store id, so it goes with the store-1 that the catalogue rows carry.
// receivedOrders() checks every message against it.
const QString ordersSubject = QStringLiteral("store.store-1.orders.created");

// Encodes a 64x64 single-colour image as PNG in memory, so the S3 server has real picture bytes to
// hand out without a file on disk.
QByteArray picture()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(0xE6, 0x7E, 0x22));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One stored order with its lines, read back from the database file.
struct StoredOrder {
    QString orderNumber;
    double totalAmount = 0;
    QString paymentMethod;
    // Taken from whether synced_at is set; the time itself is not read.
    bool synced = false;
    std::vector<std::tuple<QString, qint64, QString>> lines;  // product id, quantity, observations
};

// Owns all the peers and the kiosk under test. SetUp() brings them up in the order they depend on
// each other, the helpers drive the screens or read the results from outside, and each test sets
// its own TEF or NATS condition before the step that meets it.
class CustomerJourney : public testing::Test {
protected:
    // The order matters: the peers run before the configuration row is written, because the row
    // holds their addresses, and the row and the catalogue are stored before the shell starts. A
    // fatal failure in here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(_tef.isRunning());
        // Approval is the default, and a test replaces the scenario when it needs another. The
        // delay leaves a moment between the tap and the answer, in which the card view can be
        // seen.
        _tef.setScenario({{"scenario", "approved"}, {"delay", 0.2}});
        _nats.start();
        ASSERT_TRUE(_s3.start()) << _s3.error().toStdString();
        _printerPort = _dir.filePath(QStringLiteral("printer-port"));
        // Opening for writing creates the file, so the port exists and is empty before the kiosk
        // writes to it. An empty file later means that nothing was printed.
        QFile port(_printerPort);
        ASSERT_TRUE(port.open(QIODevice::WriteOnly));
        port.close();

        _database.attach(_container);
        db::ZelboConfigCompanion row = test::ConfigDatabase::row(
            _s3.endpoint(), QStringLiteral("kiosk"), false, QStringLiteral(R"({"storeName":"Lanchonete Central"})"));
        row.natsUrl = _nats.url();
        row.apiKey = token;
        row.printerPort = std::optional<QString>(_printerPort);
        _database.store(row);
        _storeCatalogue();
        // _tefUrl is looked at when the provider is evaluated, not when the override is installed.
        // That lets a test set the address after SetUp() has run, as long as it does so before the
        // payment.
        _container.overrideWith<TefSettings>(tefSettingsProvider, [this](Ref&) {
            return TefSettings{_tefUrl.value_or(_tef.baseUrl()), QString::fromLatin1(test::TefSimulator::apiKey)};
        });

        // The back office subscribes before the kiosk connects, because core NATS does not keep
        // messages for subscribers that come later. An order published before this point would be
        // lost to the test.
        _backOffice = std::make_unique<test::RawNatsClient>(_nats.url(), token);
        _backOffice->subscribe(ordersSubject);
        _backOffice->flush();
        // As start-up does: the NATS connection in the background.
        _natsHold = _container.listen(natsServiceProvider);
        // Waiting here means that a test starts with the connection attempt finished, so a payment
        // made while the server runs can be published at once.
        ASSERT_TRUE(test::waitFor(_container.future(initializeNatsProvider)));
        ASSERT_TRUE(_shell.start());
        // As start-up does once the first frame is up: orders that wait are sent at every connection.
        _syncHold = _container.listen(orderSyncWiringProvider);
    }

    // Writes two categories and three products into the attached database. Each insert is waited
    // for, so the rows are all there when the shell reads the menu.
    void _storeCatalogue()
    {
        auto database = _container.read(appDatabaseProvider);
        db::CategoriesCompanion lanches;
        lanches.id = "cat-lanches";
        lanches.storeId = "store-1";
        lanches.name = "Lanches";
        lanches.sortOrder = std::int64_t(1);
        test::waitFor(database->categories.insert(lanches));
        // The copy keeps the store id; only the id, name and sort order are replaced.
        db::CategoriesCompanion bebidas = lanches;
        bebidas.id = "cat-bebidas";
        bebidas.name = "Bebidas";
        bebidas.sortOrder = std::int64_t(2);
        test::waitFor(database->categories.insert(bebidas));
        const struct {
            const char* id;
            const char* name;
            double price;
            const char* category;
        } products[] = {
            {"p-burger", "X-Burger", 12.9, "cat-lanches"},
            {"p-salada", "X-Salada", 14.5, "cat-lanches"},
            {"p-suco", "Suco de Laranja", 7.0, "cat-bebidas"},
        };
        for (const auto& p : products) {
            db::ProductsCompanion c;
            c.id = QString::fromLatin1(p.id);
            c.storeId = "store-1";
            c.name = QString::fromUtf8(p.name);
            c.description = "Feito na hora";
            c.basePrice = p.price;
            // The column holds a JSON array as text: for p-burger it becomes ["cat-lanches"],
            // which ties the product to the category by id.
            c.categoryIds = QStringLiteral(R"(["%1"])").arg(QLatin1String(p.category));
            c.available = true;
            c.productType = "simples";
            // The path is the object key in the S3 server, for example products/p-burger.png. No
            // object is stored for p-suco, so its picture cannot be fetched.
            c.imagePath = std::optional<QString>(QStringLiteral("products/%1.png").arg(QLatin1String(p.id)));
            test::waitFor(database->products.insert(c));
        }
    }

    // welcome -> EN -> start -> Lanches -> X-Burger -> quantity 2 + observations -> add ->
    // floating cart -> checkout -> credit card: the journey up to the tap on the card.
    void shopAndCheckOut()
    {
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
        // English is picked so that the tests can compare English texts, and so that
        // finishToWelcome() can tell that the language went back to Portuguese.
        ASSERT_TRUE(_shell.click(QStringLiteral("languageButton_en")));
        ASSERT_TRUE(_shell.click(QStringLiteral("startOrderButton")));
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
        ASSERT_TRUE(_shell.click(QStringLiteral("category_cat-lanches")));
        ASSERT_TRUE(_shell.click(QStringLiteral("productCard_p-burger")));
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productDetailScreen")));
        // The detail page starts at quantity 1, so a single tap gives the 2 that the stored order
        // line is checked for.
        ASSERT_TRUE(_shell.click(QStringLiteral("increaseQuantityButton")));
        // The click gives the field the focus; type() names no target, so the text goes to
        // whatever has it.
        ASSERT_TRUE(_shell.click(QStringLiteral("observationsField")));
        _shell.type(QStringLiteral("sem cebola"));
        ASSERT_TRUE(_shell.click(QStringLiteral("addToCartButton")));
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
        ASSERT_TRUE(_shell.click(QStringLiteral("cartFab")));
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("cartScreen")));
        // Two burgers at 12.90 make 25.80. The same total is expected on the cart page and again
        // on the payment page.
        EXPECT_TRUE(_shell.waitForText(QStringLiteral("R$ 25.80")));
        ASSERT_TRUE(_shell.click(QStringLiteral("checkoutButton")));
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("paymentScreen")));
        EXPECT_TRUE(_shell.waitForText(QStringLiteral("Payment Method")));
        EXPECT_TRUE(_shell.waitForText(QStringLiteral("R$ 25.80")));
    }

    // An item that exists but is hidden counts as not shown, and so does one that cannot be found.
    bool shown(const char* objectName)
    {
        QQuickItem* item = _shell.find(QString::fromLatin1(objectName));
        return item && test::isShown(item);
    }
    // The item is looked up again at every poll, so a view that is created only after the wait
    // began is found too.
    bool waitShown(const char* objectName, int timeoutMs = 10000)
    {
        return ShellHarness::waitUntil([&] { return shown(objectName); }, timeoutMs);
    }

    // Reads the orders through the kiosk's own database object, inside one run() call. Everything
    // is copied into plain values before the statements go out of scope, so the result stays valid
    // and each call gives a fresh snapshot.
    std::vector<StoredOrder> storedOrders()
    {
        auto database = _container.read(appDatabaseProvider);
        return test::waitFor(database->run([](SQLite::Database& db) {
            std::vector<StoredOrder> orders;
            SQLite::Statement query(db, R"(SELECT "id", "order_number", "total_amount", "payment_method",
                "synced_at" IS NOT NULL FROM "orders" ORDER BY rowid)");
            while (query.executeStep()) {
                StoredOrder order;
                order.orderNumber = QString::fromStdString(query.getColumn(1).getString());
                order.totalAmount = query.getColumn(2).getDouble();
                order.paymentMethod = QString::fromStdString(query.getColumn(3).getString());
                order.synced = query.getColumn(4).getInt() != 0;
                // A missing observation reads as an empty string, so the tuples can be compared
                // without a null case. The statement is made anew for each order, which leaves
                // only one value to bind.
                SQLite::Statement lines(db, R"(SELECT "product_id", "quantity", coalesce("observations", '')
                    FROM "order_items" WHERE "order_id" = ? ORDER BY rowid)");
                lines.bind(1, query.getColumn(0).getString());
                while (lines.executeStep()) {
                    order.lines.emplace_back(QString::fromStdString(lines.getColumn(0).getString()),
                        lines.getColumn(1).getInt64(), QString::fromStdString(lines.getColumn(2).getString()));
                }
                orders.push_back(std::move(order));
            }
            return orders;
        }));
    }

    // The order bodies the back office received within `wait`, in order.
    std::vector<QJsonObject> receivedOrders(std::chrono::milliseconds wait)
    {
        std::vector<QJsonObject> bodies;
        // The kiosk lives on this thread's event loop, which must turn while the back office waits.
        const auto take = [&] {
            // The 1 ms limit keeps each look at the socket short, so control returns to the event
            // loop between polls. A long blocking wait here would stop the kiosk from publishing.
            while (auto message = _backOffice->nextMessage(std::chrono::milliseconds(1))) {
                EXPECT_EQ(message->first, ordersSubject);
                // The order sits under the "order" key of the message. A message without it still
                // adds an empty object, so the number of entries equals the number of messages.
                bodies.push_back(QJsonDocument::fromJson(message->second).object()[QStringLiteral("order")].toObject());
            }
            return !bodies.empty();
        };
        // `wait` is an upper limit: the first message ends this step early. The step after it runs
        // its full 300 ms because its condition stays false, so a call that finds nothing takes
        // about wait + 300 ms.
        ShellHarness::waitUntil(take, int(wait.count()));
        // A repeat would come right behind.
        ShellHarness::waitUntil([&] { take(); return false; }, 300);
        return bodies;
    }

    // Reads the whole file from the start each time, so it can be polled while the receipt is
    // being written. A file that cannot be opened reads as empty.
    QByteArray printed()
    {
        QFile port(_printerPort);
        return port.open(QIODevice::ReadOnly) ? port.readAll() : QByteArray();
    }

    // Leaves the success view and checks that the session was reset for the next customer.
    void finishToWelcome()
    {
        ASSERT_TRUE(_shell.click(QStringLiteral("finishOrderButton")));
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
        // A depth of 1 means that the shopping pages were taken off the stack, not that a welcome
        // page was put on top of them.
        EXPECT_EQ(_shell.depth(), 1);
        EXPECT_TRUE(_shell.waitForText(QStringLiteral("Bem-vindo")));
        EXPECT_EQ(Language::current(), QStringLiteral("pt"));
    }

    QTemporaryDir _dir;
    test::TefSimulator _tef;
    // Empty means the simulator's own address.
    std::optional<QUrl> _tefUrl;
    test::NatsServer _nats{token};
    test::S3Server _s3{{QStringLiteral("kiosk"), QStringLiteral("kiosk-access"), QStringLiteral("kiosk-secret"),
                        {{QStringLiteral("products/p-burger.png"), picture(), {}},
                         {QStringLiteral("products/p-salada.png"), picture(), {}}},
                        {}}};
    QString _printerPort;
    // Members are destroyed in reverse order of declaration. The container stands after the
    // servers and before the subscriptions and the shell, so the shell and the subscriptions go
    // first, then the container, and the servers last.
    ProviderContainer _container;
    test::ConfigDatabase _database;
    Subscription _natsHold;
    Subscription _syncHold;
    std::unique_ptr<test::RawNatsClient> _backOffice;
    ShellHarness _shell{_container};
};

// Follows one approved payment through every output: the success view, the database, the back
// office and the printer. The order number read from the database links them all.
TEST_F(CustomerJourney, ApprovedOrderIsStoredPublishedPrintedAndTheKioskIsReadyForTheNext)
{
    shopAndCheckOut();
    ASSERT_TRUE(_shell.click(QStringLiteral("paymentMethod_credit_card")));
    ASSERT_TRUE(waitShown("paymentCardView"));
    ASSERT_TRUE(waitShown("orderNumberLabel"));
    EXPECT_TRUE(_shell.visibleTexts().contains(QStringLiteral("Payment approved!")));

    const std::vector<StoredOrder> orders = storedOrders();
    ASSERT_EQ(orders.size(), 1u);
    const StoredOrder& order = orders.front();
    EXPECT_TRUE(_shell.visibleTexts().contains(QStringLiteral("#") + order.orderNumber));
    EXPECT_DOUBLE_EQ(order.totalAmount, 25.8);
    // The stored name is "credit", not the "credit_card" of the button's object name.
    EXPECT_EQ(order.paymentMethod, QStringLiteral("credit"));
    // With NATS connected, the order is already marked as synced when its number is on screen, so
    // no wait is needed here.
    EXPECT_TRUE(order.synced);
    ASSERT_EQ(order.lines.size(), 1u);
    EXPECT_EQ(order.lines.front(), std::make_tuple(QStringLiteral("p-burger"), qint64(2), QStringLiteral("sem cebola")));

    const std::vector<QJsonObject> published = receivedOrders(std::chrono::seconds(5));
    // Exactly one: a second copy within the extra 300 ms would make the size 2 and fail.
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published.front()[QStringLiteral("order_number")].toString(), order.orderNumber);
    EXPECT_EQ(published.front()[QStringLiteral("store_id")].toString(), QStringLiteral("store-1"));

    // The receipt goes out beside the success view.
    ASSERT_TRUE(ShellHarness::waitUntil([&] { return printed().contains(order.orderNumber.toLatin1()); }, 10000));
    EXPECT_TRUE(printed().contains("Lanchonete Central"));

    finishToWelcome();
    // The next customer finds an empty cart and the Portuguese menu.
    ASSERT_TRUE(_shell.click(QStringLiteral("startOrderButton")));
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("productListScreen")));
    EXPECT_TRUE(_shell.waitForText(QStringLiteral("Categorias")));
    EXPECT_FALSE(shown("cartFab"));
}

TEST_F(CustomerJourney, RefusalOffersTheSameTotalAgainAndStoresNothing)
{
    // Replaces the scenario from SetUp() before the payment begins. There is no delay, so the test
    // waits for the error view directly and does not look for the card view.
    _tef.setScenario({{"scenario", "refused"}, {"message", "SALDO INSUFICIENTE"}, {"delay", 0}});
    shopAndCheckOut();
    ASSERT_TRUE(_shell.click(QStringLiteral("paymentMethod_credit_card")));
    ASSERT_TRUE(waitShown("paymentErrorView"));
    EXPECT_TRUE(_shell.visibleTexts().contains(QStringLiteral("Payment declined")));
    EXPECT_TRUE(_shell.visibleTexts().contains(QStringLiteral("SALDO INSUFICIENTE")));
    ASSERT_TRUE(_shell.click(QStringLiteral("tryAgainButton")));
    ASSERT_TRUE(waitShown("paymentSelectionView"));
    EXPECT_TRUE(_shell.visibleTexts().contains(QStringLiteral("R$ 25.80")));
    EXPECT_TRUE(storedOrders().empty());

    // Cancel: the cart page with the cart as it was.
    ASSERT_TRUE(_shell.click(QStringLiteral("paymentMethod_pix")));
    // The refused scenario still holds, so the second attempt, by another method, ends in the
    // error view too. From there cancelling is tried in place of trying again.
    ASSERT_TRUE(waitShown("paymentErrorView"));
    ASSERT_TRUE(_shell.click(QStringLiteral("paymentCancelButton")));
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("cartScreen")));
    EXPECT_TRUE(_shell.waitForText(QStringLiteral("R$ 25.80")));
    EXPECT_TRUE(receivedOrders(std::chrono::milliseconds(300)).empty());
    EXPECT_TRUE(printed().isEmpty());
}

TEST_F(CustomerJourney, UnreachableTefServiceShowsTheDeclinedViewAndStoresNothing)
{
    // Set before the checkout, so the payment goes to a local port where nobody listens and the
    // connection is refused.
    _tefUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(test::closedPort()));
    shopAndCheckOut();
    ASSERT_TRUE(_shell.click(QStringLiteral("paymentMethod_debit_card")));
    ASSERT_TRUE(waitShown("paymentErrorView"));
    EXPECT_TRUE(_shell.visibleTexts().contains(QStringLiteral("Payment declined")));
    EXPECT_TRUE(_shell.visibleTexts().contains(payment_texts::unreachable));
    EXPECT_TRUE(storedOrders().empty());
}

TEST_F(CustomerJourney, OrderPaidWhileNatsIsDownIsPublishedOnceTheServerIsBack)
{
    shopAndCheckOut();
    // The server stops after the cart is filled and before the card is tapped, so the payment
    // succeeds while publishing cannot.
    _nats.stop();
    ASSERT_TRUE(_shell.click(QStringLiteral("paymentMethod_credit_card")));
    ASSERT_TRUE(waitShown("orderNumberLabel"));
    std::vector<StoredOrder> orders = storedOrders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_FALSE(orders.front().synced);
    EXPECT_TRUE(_shell.visibleTexts().contains(QStringLiteral("#") + orders.front().orderNumber));
    // The kiosk goes back to the welcome page before the server returns, so the later sending
    // cannot depend on the payment page being open.
    finishToWelcome();

    _nats.start();
    // The first client's connection ended with the stopped server, so a new one is made. It has to
    // subscribe before the kiosk reconnects, or the waiting order would go out unheard.
    _backOffice = std::make_unique<test::RawNatsClient>(_nats.url(), token);
    _backOffice->subscribe(ordersSubject);
    _backOffice->flush();
    // The kiosk reconnects by itself (every 5 s) and sends what waited.
    const std::vector<QJsonObject> published = receivedOrders(std::chrono::seconds(20));
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published.front()[QStringLiteral("order_number")].toString(), orders.front().orderNumber);
    // The back office can have the message before the kiosk has written synced_at, so the mark is
    // polled for.
    ASSERT_TRUE(ShellHarness::waitUntil([&] { return storedOrders().front().synced; }, 10000));
}

}  // namespace
}  // namespace zelbo
