// Making the client for a configured kiosk and the start-up initialisation with its log lines.
#include "data/services/tef/tef_setup.h"
#include "support/log_capture.h"
#include "tef/tef_test_support.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QJsonArray>
#include <QJsonObject>

namespace zelbo {
namespace {

TEST(TefClientCreation, UnconfiguredKioskHasNoClient)
{
    // The capture has to exist before the call whose lines are checked.
    test::LogCapture log;
    const TefSettings settings{QUrl(QStringLiteral("http://127.0.0.1:8080")), QStringLiteral("secret-key")};
    // The settings are complete, so the null result can only come from the second argument.
    EXPECT_EQ(createTefClient(settings, false), nullptr);
    // The whole list is compared, so a second or repeated line would fail as well.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"TEF not available: Zelbo not configured"});

    // Drops the line from the refused attempt, so the check at the end sees only what the
    // successful creation logs.
    log.clear();
    const auto client = createTefClient(settings, true);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->baseUrl(), settings.baseUrl);
    EXPECT_EQ(client->connectTimeout(), TefClient::defaultConnectTimeout);
    EXPECT_EQ(client->replyTimeout(), TefClient::defaultReplyTimeout);
    EXPECT_TRUE(log.lines().empty());
}

// Two reasons to do nothing, treated differently: a missing client is logged, while a missing
// terminal name returns false without a line and without contacting the service.
TEST(TefInitialization, WithoutClientOrConfiguration)
{
    test::LogCapture log;
    // waitFor alone would hang if the task threw, so these tests also rely on initializeTef()
    // reporting failure through its result.
    EXPECT_FALSE(QCoro::waitFor(initializeTef(nullptr, QStringLiteral("kiosk-1"))));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"TEF not initialized: client not available"});

    test::TefSimulator simulator;
    ASSERT_TRUE(simulator.isRunning());
    TefClient client(simulator.baseUrl(), QString::fromLatin1(test::TefSimulator::apiKey));
    log.clear();
    EXPECT_FALSE(QCoro::waitFor(initializeTef(&client, std::nullopt)));
    EXPECT_TRUE(log.lines().empty());
    // The simulator was running and reachable, so an empty list shows that no request was
    // attempted.
    EXPECT_TRUE(simulator.requests().isEmpty());
}

// One way the service can answer, with the result and the single log line it must lead to.
struct InitCase {
    const char* name;
    QJsonObject scenario;
    bool result;
    const char* logLine;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const InitCase& c, std::ostream* out)
{
    *out << c.name;
}

class TefInitializationOutcomes : public testing::TestWithParam<InitCase> {};

TEST_P(TefInitializationOutcomes, LogAndResult)
{
    const InitCase& c = GetParam();
    test::TefSimulator simulator;
    ASSERT_TRUE(simulator.isRunning());
    // The test parameter is const, so a copy is taken before the path is added to it.
    QJsonObject scenario = c.scenario;
    scenario[QStringLiteral("paths")] = QJsonArray{QStringLiteral("/init")};
    simulator.setScenario(scenario);
    TefClient client(simulator.baseUrl(), QString::fromLatin1(test::TefSimulator::apiKey));

    // Started after the simulator and client are set up, so only lines from the initialisation
    // itself are compared.
    test::LogCapture log;
    EXPECT_EQ(QCoro::waitFor(initializeTef(&client, QStringLiteral("kiosk-7"))), c.result);
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.logLine});
    const QJsonArray requests = simulator.requests();
    // Exactly one request, also in the failing cases: a refusal or a bad status is not retried.
    ASSERT_EQ(requests.size(), 1);
    // The terminal is the last key of the request body, so the closing brace belongs to the
    // expected ending.
    EXPECT_TRUE(requests[0].toObject()[QStringLiteral("body")].toString().endsWith(
        QStringLiteral(R"("terminal":"kiosk-7"})")));
}

// The wording separates an answer that says no ("returned error", with the service's message) from
// a call that did not work ("Failed to initialize", with the HTTP status or the exception). All
// but the accepted answer give false.
INSTANTIATE_TEST_SUITE_P(Cases, TefInitializationOutcomes,
    testing::Values(
        InitCase{"Accepted", {{"scenario", "approved"}}, true, "TEF initialized successfully"},
        InitCase{"Refused", {{"scenario", "failed"}, {"message", "Terminal nao cadastrado"}}, false,
            "TEF init returned error: Terminal nao cadastrado"},
        InitCase{"BadStatus", {{"scenario", "http-error"}, {"code", 500}}, false,
            "Failed to initialize TEF: HTTP 500 Internal Server Error"},
        InitCase{"Unreadable", {{"scenario", "malformed"}}, false,
            "Failed to initialize TEF: Exception: Invalid TEF reply: body is not valid JSON"}),
    [](const testing::TestParamInfo<InitCase>& caseInfo) { return std::string(caseInfo.param.name); });

// Here no HTTP answer exists at all, yet the outcome is the same as for a bad one: false and one
// line.
TEST(TefInitialization, UnreachableServiceIsLoggedAsAFailure)
{
    TefClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(test::closedPort())), QStringLiteral("1"));
    test::LogCapture log;
    EXPECT_FALSE(QCoro::waitFor(initializeTef(&client, QStringLiteral("kiosk-7"))));
    // Fatal because the next line indexes the list.
    ASSERT_EQ(log.lines().size(), 1u);
    // rfind with position 0 can only match at the start, which makes it a prefix test. The rest of
    // the line is the network error's own text and is left open, but it is printed if the check
    // fails.
    EXPECT_EQ(log.lines()[0].rfind("Failed to initialize TEF: ", 0), 0u) << log.lines()[0];
}

}  // namespace
}  // namespace zelbo
