// Connecting, subscribing and publishing against a real nats-server.
#include "data/services/nats/nats_service.h"

#include "core/errors.h"
#include "nats_test_support.h"
#include "support/log_capture.h"
#include "support/nats_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

#include <qcoro/qcorotask.h>

namespace zelbo::test {
namespace {

const QString kStore = QStringLiteral("loja-7");

// The store's subjects as the back office writes them, in their wire-format order.
const QStringList kStoreSubjects{
    QStringLiteral("store.loja-7.products.created"),   QStringLiteral("store.loja-7.products.updated"),
    QStringLiteral("store.loja-7.products.deleted"),   QStringLiteral("store.loja-7.categories.created"),
    QStringLiteral("store.loja-7.categories.updated"), QStringLiteral("store.loja-7.categories.deleted"),
    QStringLiteral("store.loja-7.config.updated"),
};

class NatsServiceTest : public ::testing::Test {
protected:
    void SetUp() override { server.start(); }

    std::unique_ptr<NatsService> makeService(QString storeId = kStore, std::optional<QString> apiKey = {})
    {
        return std::make_unique<NatsService>(server.url(), std::move(storeId),
                                             apiKey ? apiKey : server.token(), inbox.handler(),
                                             quickTimings());
    }

    NatsServer server;
    Inbox inbox;
    LogCapture log;
};

TEST_F(NatsServiceTest, ConnectsAndHandsOverEveryStoreSubjectInArrivalOrder)
{
    auto service = makeService();
    runTask(service->connect());
    EXPECT_TRUE(service->isConnected());
    EXPECT_TRUE(log.contains("🔌 Connecting to NATS at " + server.url().toStdString() + "..."));
    EXPECT_TRUE(log.contains("✅ Connected to NATS successfully"));
    EXPECT_TRUE(log.contains("✅ Subscribed to store.loja-7 events"));

    ASSERT_TRUE(server.waitForSubscriptions(QStringLiteral("zelbo-loja-7"), 7));
    RawNatsClient backOffice(server.url(), server.token());
    std::vector<std::pair<QString, QByteArray>> expected;
    for (int round = 0; round < 2; ++round) {
        for (const QString& subject : kStoreSubjects) {
            const QByteArray payload = QStringLiteral(R"({"n":%1})").arg(expected.size()).toUtf8();
            backOffice.publish(subject, payload);
            expected.emplace_back(subject, payload);
            // Subjects of another store, or not catalogue events, must never arrive.
            backOffice.publish(QStringLiteral("store.loja-70.products.created"), "{}");
            backOffice.publish(QStringLiteral("store.loja-7.orders.created"), "{}");
        }
    }
    ASSERT_TRUE(inbox.waitForCount(expected.size()));
    EXPECT_EQ(inbox.messages(), expected);
}

TEST_F(NatsServiceTest, IdentifiesItselfByStoreAndAuthenticatesWithTheToken)
{
    auto service = makeService();
    runTask(service->connect());
    EXPECT_EQ(server.clientNames(), QStringList{QStringLiteral("zelbo-loja-7")});
    EXPECT_TRUE(server.waitForSubscriptions(QStringLiteral("zelbo-loja-7"), 7));
}

TEST_F(NatsServiceTest, ConnectWhileConnectedOnlyLogs)
{
    auto service = makeService();
    runTask(service->connect());
    log.clear();
    runTask(service->connect());
    EXPECT_EQ(log.lines(), std::vector<std::string>{"✅ Already connected to NATS"});
    EXPECT_EQ(server.clientNames(), QStringList{QStringLiteral("zelbo-loja-7")});
}

TEST_F(NatsServiceTest, ConcurrentConnectsShareOneAttempt)
{
    for (const bool tokenAccepted : {true, false}) {
        SCOPED_TRACE(tokenAccepted ? "accepted" : "refused");
        log.clear();
        auto service = makeService(kStore, tokenAccepted ? server.token() : QStringLiteral("wrong"));
        auto first = service->connect();
        auto second = service->connect();
        if (tokenAccepted) {
            runTask(std::move(first));
            runTask(std::move(second));
            EXPECT_EQ(server.clientNames(), QStringList{QStringLiteral("zelbo-loja-7")});
        } else {
            EXPECT_THROW(runTask(std::move(first)), NatsError);
            EXPECT_THROW(runTask(std::move(second)), NatsError);
        }
        EXPECT_EQ(service->isConnected(), tokenAccepted);
        const auto lines = log.lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "🔌 Connecting to NATS at " + server.url().toStdString() + "..."), 1);
        runTask(service->disconnect());
    }
}

TEST_F(NatsServiceTest, RefusedTokenFailsWithTheServersAnswerAndSchedulesARetry)
{
    // An empty key counts as no key at all.
    for (const QString& token : {QStringLiteral("not-the-token"), QString()}) {
        SCOPED_TRACE(token.toStdString());
        log.clear();
        auto service = makeService(kStore, token);
        try {
            runTask(service->connect());
            FAIL() << "connected with a refused token";
        } catch (const NatsError& e) {
            EXPECT_STREQ(e.what(), "Expected '+OK', got '-ERR 'Authorization Violation''");
        }
        EXPECT_TRUE(log.contains("❌ Failed to connect to NATS: Expected '+OK', got '-ERR 'Authorization Violation''"));
        EXPECT_FALSE(service->isConnected());
        EXPECT_TRUE(service->hasPendingReconnect());
        runTask(service->disconnect());
    }
}

TEST_F(NatsServiceTest, UnusableUrlFailsTheAttemptAndSchedulesARetry)
{
    for (const QString& url : {QString(), QStringLiteral("localhost:4222"), QStringLiteral("nats://")}) {
        SCOPED_TRACE(url.toStdString());
        log.clear();
        NatsService service(url, kStore, server.token(), inbox.handler(), quickTimings());
        EXPECT_THROW(runTask(service.connect()), ZelboException);
        EXPECT_TRUE(log.contains("❌ Failed to connect to NATS: Exception: Invalid NATS URL: " + url.toStdString()));
        EXPECT_TRUE(service.hasPendingReconnect());
    }
}

TEST_F(NatsServiceTest, CredentialsInTheUrlAreMaskedInTheLog)
{
    const QString url = QStringLiteral("nats://user:hunter2@127.0.0.1:%1").arg(server.port());
    NatsService service(url, kStore, server.token(), inbox.handler(), quickTimings());
    try {
        runTask(service.connect());
    } catch (const std::exception&) {
        // Whether the server accepts both credentials does not matter here.
    }
    EXPECT_TRUE(log.contains("🔌 Connecting to NATS at nats://***@127.0.0.1:" + std::to_string(server.port()) + "..."));
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
}

TEST_F(NatsServiceTest, UnsafeStoreIdsNeverReachTheServer)
{
    const QStringList unsafe{QString(),          QStringLiteral("*"),      QStringLiteral(">"),
                             QStringLiteral("loja.*"), QStringLiteral("loja.>"), QStringLiteral("lo*ja"),
                             QStringLiteral("lo ja"),  QStringLiteral("loja\t"), QStringLiteral("loja\n7"),
                             QStringLiteral(".loja"),  QStringLiteral("loja."),  QStringLiteral("a..b"),
                             QStringLiteral("loja\u00a07")};
    for (const QString& storeId : unsafe) {
        SCOPED_TRACE(storeId.toStdString());
        EXPECT_FALSE(isSafeStoreId(storeId));
        log.clear();
        auto service = makeService(storeId);
        EXPECT_THROW(runTask(service->connect()), ZelboException);
        EXPECT_TRUE(log.containsPrefix("❌ Failed to connect to NATS: Exception: Invalid store id \""));
        EXPECT_FALSE(service->isConnected());
        // Retrying cannot help until the configuration changes.
        EXPECT_FALSE(service->hasPendingReconnect());
    }
    EXPECT_TRUE(server.clientNames().isEmpty());

    for (const QString& storeId : {QStringLiteral("loja-7"), QStringLiteral("42"), QStringLiteral("rede.loja"),
                                   QStringLiteral("São_Paulo")})
        EXPECT_TRUE(isSafeStoreId(storeId)) << storeId.toStdString();
}

TEST_F(NatsServiceTest, PublishesCompactJsonInTheGivenKeyOrder)
{
    auto service = makeService();
    runTask(service->connect());
    RawNatsClient backOffice(server.url(), server.token());
    const QString subject = QStringLiteral("store.loja-7.orders.created");
    backOffice.subscribe(subject);

    nlohmann::ordered_json body;
    body["store_id"] = "loja-7";
    body["order_number"] = 12;
    body["total_amount"] = 25.5;
    body["customer"] = nullptr;
    body["items"] = nlohmann::ordered_json::array({{{"quantity", 2}, {"observations", "sem cebola, é"}}});
    body["active"] = true;
    runTask(service->publishMessage(subject, body));

    const auto message = backOffice.nextMessage(5s);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->first, subject);
    EXPECT_EQ(message->second.toStdString(),
              R"({"store_id":"loja-7","order_number":12,"total_amount":25.5,"customer":null,)"
              R"("items":[{"quantity":2,"observations":"sem cebola, é"}],"active":true})");
    EXPECT_TRUE(log.contains("📤 Published message to store.loja-7.orders.created"));
}

TEST_F(NatsServiceTest, PublishWaitingForAFrozenServerKeepsTheScreenResponsive)
{
    auto service = makeService();
    runTask(service->connect());
    server.freeze();
    // Ticks of the event loop while the publish waits for its confirmation (at most 1 s).
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    const QString subject = QStringLiteral("store.loja-7.orders.created");
    EXPECT_ANY_THROW(runTask(service->publishMessage(subject, {{"order_number", 1}})));
    timer.stop();
    server.thaw();
    EXPECT_GT(ticks, 20);
    EXPECT_TRUE(log.containsPrefix("❌ Failed to publish to store.loja-7.orders.created: "));
    EXPECT_FALSE(log.contains("📤 Published message to store.loja-7.orders.created"));
}

TEST_F(NatsServiceTest, DisconnectingEndsAPublishWaitingForItsConfirmation)
{
    auto service = makeService();
    runTask(service->connect());
    server.freeze();
    const QString subject = QStringLiteral("store.loja-7.orders.created");
    auto publish = service->publishMessage(subject, {{"order_number", 1}});
    runTask(service->disconnect());
    server.thaw();
    EXPECT_ANY_THROW(runTask(std::move(publish)));
    EXPECT_TRUE(log.containsPrefix("❌ Failed to publish to store.loja-7.orders.created: "));
}

TEST_F(NatsServiceTest, PublishingWhileNotConnectedSendsNothingThenOrLater)
{
    RawNatsClient backOffice(server.url(), server.token());
    const QString subject = QStringLiteral("store.loja-7.orders.created");
    backOffice.subscribe(subject);
    const nlohmann::ordered_json body = {{"order_number", 1}};

    auto service = makeService();
    // Never connected yet.
    runTask(service->publishMessage(subject, body));
    EXPECT_TRUE(log.contains("⚠️  Cannot publish: NATS not connected"));
    runTask(service->connect());
    // Connected once, then disconnected.
    runTask(service->disconnect());
    log.clear();
    runTask(service->publishMessage(subject, body));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"⚠️  Cannot publish: NATS not connected"});

    runTask(service->connect());
    backOffice.flush();
    EXPECT_FALSE(backOffice.nextMessage(500ms).has_value());
}

TEST_F(NatsServiceTest, PublishFailuresReachTheCaller)
{
    auto service = makeService();
    runTask(service->connect());
    struct Case {
        QString subject;
        nlohmann::ordered_json body;
    };
    const std::vector<Case> cases{
        {QString(), {{"a", 1}}},
        {QStringLiteral("store.loja-7.orders.created"), {{"a", std::string("\xff\xfe")}}},
        {QStringLiteral("store.loja-7.orders.created"), nlohmann::ordered_json::array({1, 2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject.toStdString());
        log.clear();
        EXPECT_ANY_THROW(runTask(service->publishMessage(c.subject, c.body)));
        EXPECT_TRUE(log.containsPrefix("❌ Failed to publish to " + c.subject.toStdString() + ": "));
        EXPECT_FALSE(log.containsPrefix("📤"));
    }
    EXPECT_TRUE(service->isConnected());
}

TEST_F(NatsServiceTest, DisconnectCancelsSubscriptionsAndClosesTheClient)
{
    auto service = makeService();
    runTask(service->connect());
    runTask(service->disconnect());
    EXPECT_FALSE(service->isConnected());
    EXPECT_TRUE(log.contains("🔌 Disconnecting from NATS..."));
    EXPECT_TRUE(log.contains("✅ Disconnected from NATS"));
    // Our own close is not a lost connection: no status line, no retry.
    EXPECT_FALSE(log.containsPrefix("📡"));
    EXPECT_FALSE(service->hasPendingReconnect());
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.clientNames().isEmpty(); }, 5000));

    RawNatsClient backOffice(server.url(), server.token());
    backOffice.publish(kStoreSubjects.first(), "{}");
    EXPECT_FALSE(inbox.waitForCount(1, 300));
}

}  // namespace
}  // namespace zelbo::test
