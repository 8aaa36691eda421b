// The adapter's bounded connect: a connection that completes too late is closed, not leaked.
#include "data/services/nats/nats_client.h"

#include "nats_test_support.h"
#include "support/nats_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace zelbo::test {
namespace {

TEST(NatsClientTest, ConnectionCompletingAfterTheLimitIsClosed)
{
    NatsServer server;
    server.start();
    NatsConnectOptions options;
    options.url = server.url().toStdString();
    options.name = "late-client";
    options.token = server.token()->toStdString();
    // The library would wait far longer than we do.
    options.libraryTimeout = 20000ms;

    server.freeze();
    try {
        runTask(NatsClient::connect(options, 300ms));
        FAIL() << "connected to a frozen server";
    } catch (const NatsError& e) {
        EXPECT_STREQ(e.what(), "Connection timed out after 300 ms");
    }
    server.thaw();
    // The late connection reaches the server, then its worker closes it.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return server.monitor(QStringLiteral("varz")).value("total_connections").toInt() >= 1; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.clientNames().isEmpty(); }, 5000))
        << server.clientNames().join(',').toStdString();
}

TEST(NatsClientTest, ClosedPortFailsAtOnceWithTheLibrarysText)
{
    NatsConnectOptions options;
    options.url = QStringLiteral("nats://127.0.0.1:%1").arg(NatsServer::freePort()).toStdString();
    options.name = "refused-client";
    try {
        runTask(NatsClient::connect(options, 5000ms));
        FAIL() << "connected to a closed port";
    } catch (const NatsError& e) {
        EXPECT_STRNE(e.what(), "");
        EXPECT_EQ(std::string(e.what()).find("timed out"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace zelbo::test
