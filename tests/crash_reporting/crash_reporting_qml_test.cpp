// Screens time start-up, pages and their own operations through the QML singleton.
#include "data/services/crash_reporting/crash_reporter.h"
#include "data/services/crash_reporting/crash_reporting_qml.h"

#include "crash_reporting/envelope_receiver.h"

#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QTemporaryDir>

namespace zelbo {
namespace {

TEST(CrashReportingQmlTest, StartUpPagesAndScreenTransactionsAreTraced)
{
    QTemporaryDir dir;
    test::EnvelopeReceiver receiver;
    CrashReporterOptions options;
    options.dsn = receiver.dsn();
    options.queueDirectory = dir.path();
    options.installCrashHandler = false;  // this test process keeps the default signal handling
    CrashReporter::init(options);
    registerCrashReportingQml();

    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
import QtQuick.Window
import Zelbo.CrashReporting

Window {
    width: 120; height: 200; visible: true
    Rectangle { id: page; anchors.fill: parent; color: "teal" }
    Component.onCompleted: {
        const payment = CrashReporting.startTransaction("payment", "payment.flow")
        const tef = CrashReporting.startChild(payment, "http.client", "TEF /pagamento")
        CrashReporting.startChild(tef, "http.wait", "customer at the pinpad")
        CrashReporting.finish(tef)
        CrashReporting.finish(payment, "cancelled")
        CrashReporting.finish(payment)  // an unknown handle does nothing
        CrashReporting.pageShown("WelcomeScreen", page)
    }
}
)");
    ASSERT_EQ(engine.rootObjects().size(), 1);
    instrumentRootWindow(engine);

    ASSERT_TRUE(receiver.waitFor(3));
    std::map<std::string, nlohmann::json> byName;
    for (const auto& tx : receiver.payloads("transaction"))
        byName[tx["transaction"]] = tx;
    ASSERT_EQ(byName.size(), 3u);

    const nlohmann::json& start = byName["application start"];
    EXPECT_EQ(start["contexts"]["trace"]["op"], "app.start.cold");
    EXPECT_LT(start["start_timestamp"].get<double>(), start["timestamp"].get<double>());

    const nlohmann::json& page = byName["WelcomeScreen"];
    EXPECT_EQ(page["contexts"]["trace"]["op"], "ui.load");

    const nlohmann::json& payment = byName["payment"];
    EXPECT_EQ(payment["contexts"]["trace"]["status"], "cancelled");
    ASSERT_EQ(payment["spans"].size(), 2u);
    EXPECT_EQ(payment["spans"][0]["description"], "TEF /pagamento");
    EXPECT_EQ(payment["spans"][1]["parent_span_id"], payment["spans"][0]["span_id"]);
}

}  // namespace
}  // namespace zelbo
