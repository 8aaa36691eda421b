// Recording and publishing orders: the stored rows, the published body, NATS present, absent or
// failing, and the order row and its lines written all or nothing.
#include "data/repositories/order_repository.h"

#include "core/clock.h"
#include "data/database/sql_value.h"
#include "domain/models/order_number.h"
#include "order_test_support.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>

namespace zelbo::test {
namespace {

// Each test records an order and then checks the outcome from outside the repository: rows are
// read through a SQLite handle of the test's own, messages through a raw client on the order
// subject, and the repository's report through the captured log. The clock stands still, so stored
// and published times can be compared exactly. The server exists in each test but runs only where
// a test starts it. Clients subscribe before the order is created, because core NATS does not keep
// a message for later subscribers.
class OrderRepositoryTest : public ::testing::Test {
protected:
    // Runs the whole task to its end, publication attempt included, so callers can check rows, log
    // and messages straight away. That also keeps the local repository alive for as long as the
    // coroutine uses it.
    OrderModel createOrder(std::shared_ptr<NatsService> nats, QList<CartItem> cart = sampleCart(),
                           PaymentMethodType method = PaymentMethodType::creditCard)
    {
        OrderRepository repository(db.database, std::move(nats));
        return runTask(repository.createOrderFromCart(std::move(cart), method, kStore, kKiosk, approvedTef()));
    }

    // The next order published on the store's subject, parsed.
    std::optional<nlohmann::json> nextPublished(RawNatsClient& backOffice, std::chrono::milliseconds wait = 3000ms)
    {
        auto message = backOffice.nextMessage(wait);
        if (!message)
            return std::nullopt;
        // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
        // returning void.
        EXPECT_EQ(message->first, kOrdersSubject);
        return nlohmann::json::parse(message->second.toStdString());
    }

    // An order counts as synced exactly when its "synced_at" is not NULL; the time itself is
    // checked in the test of markOrderSynced.
    bool isSynced(const QString& orderId) const
    {
        SQLite::Database raw = db.raw();
        SQLite::Statement query(raw, R"(SELECT "synced_at" FROM "orders" WHERE "id" = ?)");
        query.bind(1, orderId.toStdString());
        EXPECT_TRUE(query.executeStep()) << "no row for " << orderId.toStdString();
        return !query.getColumn(0).isNull();
    }

    // Declared first, so the moment is fixed before the other members are built and until they are
    // destroyed.
    ScopedFixedClock clock{orderMoment()};
    OrderDatabase db;
    NatsServer server;
    LogCapture log;
};

TEST_F(OrderRepositoryTest, StoresTheOrderRowAndOneRowPerLineInCartOrder)
{
    const OrderModel order = createOrder(nullptr, sampleCart(), PaymentMethodType::pix);

    SQLite::Database raw = db.raw();
    SQLite::Statement row(raw, R"(SELECT "order_number", "store_id", "zelbo_id", "status", "order_type",
        "total_amount", "payment_status", "payment_method", "created_at", "updated_at", "synced_at",
        "tef_data" FROM "orders" WHERE "id" = ?)");
    row.bind(1, order.id().toStdString());
    ASSERT_TRUE(row.executeStep());
    EXPECT_EQ(row.getColumn(0).getString(), order.orderNumber().toStdString());
    EXPECT_EQ(row.getColumn(1).getString(), "loja-1");
    EXPECT_EQ(row.getColumn(2).getString(), "totem-01");
    EXPECT_EQ(row.getColumn(3).getString(), "received");
    EXPECT_EQ(row.getColumn(4).getString(), "zelbo");
    // 39.8 + 19.9 + 13.5 = 73.2, compared with a tolerance because the sum is made of binary
    // fractions.
    EXPECT_DOUBLE_EQ(row.getColumn(5).getDouble(), 2 * 19.9 + 19.9 + 3 * 4.5);
    EXPECT_EQ(row.getColumn(6).getString(), "paid");
    EXPECT_EQ(row.getColumn(7).getString(), "pix");
    // The row keeps whole seconds: 14:05:09.250 is stored as 14:05:09.
    const std::int64_t second = orderMoment().toSecsSinceEpoch();
    EXPECT_EQ(row.getColumn(8).getInt64(), second);
    EXPECT_EQ(row.getColumn(9).getInt64(), second);
    EXPECT_TRUE(row.getColumn(10).isNull());
    EXPECT_EQ(row.getColumn(11).getString(), approvedTef().toJsonText().toStdString());

    // All lines of an order share one "created_at" second, so only the order of insertion, the
    // rowid, can show that they were written in cart order.
    SQLite::Statement lines(raw, R"(SELECT "id", "order_id", "product_id", "product_name", "quantity",
        "unit_price", "observations", "selected_options", "created_at" FROM "order_items" ORDER BY rowid)");
    std::vector<std::string> lineIds;
    while (lines.executeStep()) {
        lineIds.push_back(lines.getColumn(0).getString());
        EXPECT_EQ(lines.getColumn(1).getString(), order.id().toStdString());
        EXPECT_EQ(lines.getColumn(7).getString(), "[]");
        EXPECT_EQ(lines.getColumn(8).getInt64(), second);
    }
    // Fatal on a mismatch, since the loop below indexes three entries.
    ASSERT_EQ(lineIds.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lineIds[static_cast<std::size_t>(i)], order.items()[i].id().toStdString());
    EXPECT_EQ(std::set<std::string>(lineIds.begin(), lineIds.end()).size(), 3u) << "line ids must differ";

    // The second cart line is the same product as the first, but with its own quantity and no
    // observations. Finding it by its own id shows that lines of one product are not merged.
    SQLite::Statement second_line(raw, R"(SELECT "product_id", "quantity", "unit_price", "observations"
        FROM "order_items" WHERE "id" = ?)");
    second_line.bind(1, order.items()[1].id().toStdString());
    ASSERT_TRUE(second_line.executeStep());
    EXPECT_EQ(second_line.getColumn(0).getString(), "p-burger");
    EXPECT_EQ(second_line.getColumn(1).getInt64(), 1);
    EXPECT_DOUBLE_EQ(second_line.getColumn(2).getDouble(), 19.9);
    EXPECT_TRUE(second_line.getColumn(3).isNull()) << "a line without observations stores NULL";
}

TEST_F(OrderRepositoryTest, OrderNumberIsTheKioskIdAndARandomSuffixThatGrowsWithinOneSecond)
{
    OrderRepository repository(db.database, nullptr);
    // The epoch of the suffix, 2^32 seconds later: nine hexadecimal digits of seconds.
    const QDateTime nineDigits = QDateTime::fromMSecsSinceEpoch(orderNumberEpochMsecs + 0x100000000LL * 1000);
    struct Case {
        QDateTime moment;
        std::size_t suffixLength;
    };
    // An hour no other order of this process was numbered in. Seconds count from an epoch with
    // 518 ms, so 12:05:09.250 to .450 share one second.
    const QDateTime base = orderMoment().addSecs(3600);
    // The cases build on each other and must keep this order: the second and third are longer only
    // because the first has already used that second. With the epoch's 518 ms, one counted second
    // runs from .518 to .518, so .250, .350 and .450 fall together and one second later is a new
    // one. The last case has 2 + 9 characters, so its 11 come from the longer time and not from
    // the counter.
    const Case cases[] = {
        {base, 10},                 // 2 + 8 hexadecimal digits of seconds
        {base.addMSecs(100), 11},   // same second: the counter's character too
        {base.addMSecs(200), 11},
        {base.addSecs(1), 10},      // next second: the counter starts again
        {nineDigits, 11},
    };
    for (const Case& c : cases) {
        clock.set(c.moment);
        const QString number = runTask(repository.getNextOrderNumber("totem-01"));
        ASSERT_TRUE(number.startsWith("totem-01-")) << number.toStdString();
        // "totem-01-" is nine characters long; the rest is the suffix.
        const QString suffix = number.mid(9);
        EXPECT_EQ(static_cast<std::size_t>(suffix.size()), c.suffixLength) << number.toStdString();
        // The alphabet's first character is left out of the search, so a suffix containing it
        // fails.
        for (QChar ch : suffix)
            EXPECT_TRUE(orderNumberAlphabet.substr(1).find(static_cast<char>(ch.unicode())) != std::string_view::npos)
                << number.toStdString();
    }
}

TEST_F(OrderRepositoryTest, ConnectedNatsGetsOneMessageAndTheRowIsMarkedSynced)
{
    server.start();
    auto nats = connectedService(server);
    RawNatsClient backOffice(server.url(), server.token());
    backOffice.subscribe(kOrdersSubject);

    const OrderModel order = createOrder(nats);

    const auto body = nextPublished(backOffice);
    ASSERT_TRUE(body);
    const nlohmann::json& published = (*body)["order"];
    EXPECT_EQ(published["id"], order.id().toStdString());
    EXPECT_EQ(published["order_number"], order.orderNumber().toStdString());
    EXPECT_DOUBLE_EQ(published["total_amount"].get<double>(), 2 * 19.9 + 19.9 + 3 * 4.5);
    EXPECT_EQ(published["payment_method"], "credit");
    // The message carries the milliseconds that the row drops.
    EXPECT_EQ(published["created_at"], "2025-03-07T14:05:09.250Z");
    ASSERT_EQ(published["items"].size(), 3u);
    EXPECT_EQ(published["items"][0]["product_id"], published["items"][1]["product_id"]);
    EXPECT_NE(published["items"][0]["id"], published["items"][1]["id"]);
    EXPECT_EQ(published["items"][0]["observations"], "sem cebola");
    EXPECT_TRUE(published["items"][1]["observations"].is_null());
    EXPECT_DOUBLE_EQ(published["items"][2]["unit_price"].get<double>(), 4.5);
    // The TEF data travel as a string holding JSON; the receiver parses it again.
    ASSERT_TRUE(published["tef_data"].is_string());
    const nlohmann::json tef = nlohmann::json::parse(published["tef_data"].get<std::string>());
    EXPECT_EQ(tef["nsuTransacao"], "000123");
    EXPECT_EQ(tef["nomeBandeira"], "VISA");

    // Read without waiting: the mark has to be in the database by the time createOrder returns.
    EXPECT_TRUE(isSynced(order.id()));
    EXPECT_TRUE(log.contains("✅ Order " + order.orderNumber().toStdString() + " published to NATS"));
    // Silence can only be shown by waiting, so this check takes the full 200 ms when it passes.
    EXPECT_FALSE(backOffice.nextMessage(200ms)) << "the order went out twice";
}

TEST_F(OrderRepositoryTest, WithoutAConnectionTheOrderIsKeptUnsyncedAndReturned)
{
    server.start();
    RawNatsClient backOffice(server.url(), server.token());
    backOffice.subscribe(kOrdersSubject);
    // Never connected: a service made for an address where nothing listens.
    auto neverConnected = std::make_shared<NatsService>(QStringLiteral("nats://127.0.0.1:%1").arg(NatsServer::freePort()),
                                                        kStore, std::nullopt,
                                                        [](const QString&, const QByteArray&) {});
    const struct {
        const char* name;
        std::shared_ptr<NatsService> nats;
    } cases[] = {{"no NATS service", nullptr}, {"service not connected", neverConnected}};

    // Both cases must end the same way: a missing service and an unconnected one are no error to
    // the caller.
    for (const auto& c : cases) {
        log.clear();
        const OrderModel order = createOrder(c.nats);
        EXPECT_EQ(order.items().size(), 3) << c.name;
        EXPECT_FALSE(isSynced(order.id())) << c.name;
        EXPECT_TRUE(log.contains("⚠️  NATS not connected. Order " + order.orderNumber().toStdString()
                                 + " saved locally, will sync later."))
            << c.name;
    }
    // The server is up and the client subscribed, so silence here means that neither order was
    // sent.
    EXPECT_FALSE(backOffice.nextMessage(200ms));
    EXPECT_EQ(db.count(R"(SELECT count(*) FROM "orders")"), 2);
}

TEST_F(OrderRepositoryTest, AFailedPublicationIsLoggedAndTheOrderStaysUnsynced)
{
    server.start();
    auto nats = connectedService(server);
    RawNatsClient backOffice(server.url(), server.token());
    backOffice.subscribe(kOrdersSubject);

    // Bigger than the server's largest message: the client refuses to send it.
    QList<CartItem> huge{CartItem("line-1", productOf("p-1", QString(1100 * 1024, QChar('x')), 1.0), 1, {},
                                  std::nullopt)};
    // One text of the product alone is 1100 * 1024 = 1,126,400 bytes, above the NATS default limit
    // of 1,048,576. The order must still be returned, not thrown away with the failed publication.
    const OrderModel order = createOrder(nats, huge);

    EXPECT_FALSE(isSynced(order.id()));
    // Only the prefix is compared, as the rest of the line is the client's own error text.
    EXPECT_TRUE(log.containsPrefix("❌ Failed to publish order to NATS: "));
    EXPECT_FALSE(log.containsPrefix("✅ Order "));
    EXPECT_FALSE(backOffice.nextMessage(200ms));
}

TEST_F(OrderRepositoryTest, WhenOnlyTheSyncedMarkFailsTheMessageIsOutAndTheRowStaysUnsynced)
{
    server.start();
    auto nats = connectedService(server);
    RawNatsClient backOffice(server.url(), server.token());
    backOffice.subscribe(kOrdersSubject);
    // The tables must exist before a trigger can be attached to one of them.
    db.ensureCreated();
    // The trigger refuses updates only, so the order's INSERT passes and the later setting of
    // "synced_at" is what fails.
    db.raw().exec(R"(CREATE TRIGGER refuse_sync BEFORE UPDATE ON "orders"
        BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END)");

    const OrderModel order = createOrder(nats);

    // An unsynced row can therefore belong to an order the back office already has, and sending it
    // again later produces a repeat.
    EXPECT_TRUE(nextPublished(backOffice));
    EXPECT_FALSE(isSynced(order.id()));
    EXPECT_TRUE(log.contains("❌ Failed to publish order to NATS: disk I/O error"));
}

TEST_F(OrderRepositoryTest, AFailureWhileWritingTheLinesLeavesNoOrderBehind)
{
    server.start();
    auto nats = connectedService(server);
    RawNatsClient backOffice(server.url(), server.token());
    backOffice.subscribe(kOrdersSubject);
    db.ensureCreated();
    // The first line goes in, the second fails: the order row is already written by then.
    db.raw().exec(R"(CREATE TRIGGER full_disk BEFORE INSERT ON "order_items"
        WHEN (SELECT count(*) FROM "order_items" WHERE "order_id" = NEW."order_id") >= 1
        BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END)");

    OrderRepository repository(db.database, nats);
    try {
        runTask(repository.createOrderFromCart(sampleCart(), PaymentMethodType::debitCard, kStore, kKiosk,
                                               approvedTef()));
        // Reached only if nothing was thrown; without it a swallowed error would let the test go
        // on to the counts.
        ADD_FAILURE() << "the failed write must reach the caller";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "database or disk is full");
    }
    // RAISE(ABORT) undoes only the failing statement, not the ones before it. The order row and
    // the first line disappear only because the whole transaction is rolled back.
    EXPECT_EQ(db.count(R"(SELECT count(*) FROM "orders")"), 0);
    EXPECT_EQ(db.count(R"(SELECT count(*) FROM "order_items")"), 0);
    EXPECT_FALSE(backOffice.nextMessage(200ms)) << "an order that was not stored must not be published";
}

TEST_F(OrderRepositoryTest, MarkOrderSyncedSetsTheMomentAndIgnoresUnknownIds)
{
    const OrderModel order = createOrder(nullptr);
    OrderRepository repository(db.database, nullptr);
    // Moved on by 90 seconds so that the mark, 14:06:39, cannot be confused with the creation
    // time, 14:05:09.
    clock.set(orderMoment().addSecs(90));

    // An id without a row must neither throw, which would end the test here, nor add a row, which
    // the last count would show.
    runTask(repository.markOrderSynced("no-such-order"));
    runTask(repository.markOrderSynced(order.id()));

    EXPECT_EQ(db.count(R"(SELECT "synced_at" FROM "orders")"), orderMoment().toSecsSinceEpoch() + 90);
    EXPECT_EQ(db.count(R"(SELECT count(*) FROM "orders")"), 1);
}

}  // namespace
}  // namespace zelbo::test
