// Building the service from the configuration row and connecting it at start.
#include "data/services/nats/nats_setup.h"

#include "nats_test_support.h"
#include "support/log_capture.h"
#include "support/nats_server.h"
#include "support/run_task.h"

#include "data/database/app_database.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zelbo::test {
namespace {

// A database over a temporary file; nothing is opened until a statement runs.
struct TempDatabase {
    QTemporaryDir dir;
    std::shared_ptr<db::AppDatabase> database =
        std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(dir.filePath("zelbo.db")));
};

TEST(NatsSetupTest, UnconfiguredKioskHasNoServiceAndStartsWithoutNats)
{
    LogCapture log;
    TempDatabase temp;
    const auto service = buildNatsService(std::nullopt, temp.database, [] {});
    EXPECT_EQ(service, nullptr);
    EXPECT_TRUE(runTask(initializeNats(service.get())) == false);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"⚠️  Zelbo not configured yet - NATS service not available",
                                                     "⚠️  NATS not initialized: Zelbo not configured"}));
}

TEST(NatsSetupTest, ServiceIsBuiltFromTheRowWithoutConnecting)
{
    LogCapture log;
    TempDatabase temp;
    const auto service = buildNatsService(
        NatsConfig{QStringLiteral("nats://127.0.0.1:4222"), QStringLiteral("loja-7"), QString()},
        temp.database, [] {});
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->natsUrl(), QStringLiteral("nats://127.0.0.1:4222"));
    EXPECT_EQ(service->storeId(), QStringLiteral("loja-7"));
    EXPECT_EQ(service->apiKey(), std::nullopt);
    EXPECT_FALSE(service->isConnected());
    EXPECT_FALSE(service->hasPendingReconnect());
    EXPECT_TRUE(log.lines().empty());
}

TEST(NatsSetupTest, InitializationReportsWhetherTheServiceConnected)
{
    NatsServer server;
    server.start();
    struct Case {
        QString apiKey;
        bool connected;
        std::string line;
    };
    const std::vector<Case> cases{
        {*server.token(), true, "✅ NATS initialization complete"},
        {QStringLiteral("wrong"), false,
         "❌ NATS initialization failed: Expected '+OK', got '-ERR 'Authorization Violation''"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LogCapture log;
        TempDatabase temp;
        const auto service =
            buildNatsService(NatsConfig{server.url(), QStringLiteral("loja-7"), c.apiKey}, temp.database, [] {},
                             quickTimings());
        EXPECT_EQ(runTask(initializeNats(service.get())), c.connected);
        EXPECT_EQ(service->isConnected(), c.connected);
        EXPECT_TRUE(log.contains(c.line));
        runTask(service->disconnect());
    }
}

}  // namespace
}  // namespace zelbo::test
