// The back office's commands to one kiosk, through a real nats-server: the out-of-service command
// sets the flag and its file, another kiosk's commands never arrive, and every bad payload gets one
// log line and changes nothing.
#include "data/services/nats/nats_setup.h"
#include "data/services/out_of_service/out_of_service_service.h"

#include "events_fixture.h"

#include <QSignalSpy>

namespace zelbo::test {
namespace {

// Drives a kiosk service and a raw back-office client against one server, and judges the result by
// the log, the flag object and the flag's file. A test calls connectKiosk first, since that builds
// both ends, then publishes and waits for a log line as the sign that the message was handled. The
// flag object is shared with the service, so the tests see a command's effect directly. A second
// OutOfServiceService made on the same path shows what was saved.
const QString kKiosk = QStringLiteral("totem-01");

class KioskCommandsTest : public ::testing::Test {
protected:
    // The server runs before connectKiosk asks for its URL, and the database and flag file both
    // live in this test's own directory, so no state passes from one test to the next.
    void SetUp() override
    {
        server.start();
        database = std::make_shared<db::AppDatabase>(db::DatabaseConnection::forFile(dir.filePath("zelbo.db")));
        flag = std::make_shared<OutOfServiceService>(flagPath());
    }
    void TearDown() override
    {
        // Null when a test has already disconnected and reset its service, as the kiosk id test
        // does.
        if (service)
            runTask(service->disconnect());
    }

    // Connects the kiosk `kioskId` of store loja-1 and waits until the server has all its subscriptions.
    void connectKiosk(const QString& kioskId, int subscriptions)
    {
        // The service gets the same flag object the tests read, so a command shows up in
        // flag->isOn() without reading the file.
        service = buildNatsService(NatsConfig{server.url(), kStore, server.token(), kioskId}, database, [] {}, {},
                                   flag);
        runTask(service->connect());
        // Plain NATS does not keep messages for later subscribers: a command published before the
        // subscription exists would be lost, and the test would wait for a line that never comes.
        ASSERT_TRUE(server.waitForSubscriptions(QStringLiteral("zelbo-") + kStore, subscriptions));
        backOffice = std::make_unique<RawNatsClient>(server.url(), server.token());
    }

    QString flagPath() const { return dir.filePath(QLatin1String(OutOfServiceService::fileName)); }
    // For example store.loja-1.kiosks.totem-01.commands.
    QString ownSubject() const { return NatsService::commandsSubject(kStore, kKiosk); }

    // Publishes on the kiosk's own subject and waits for a log line that begins with `expected`.
    void send(const QByteArray& payload, const std::string& expected, const QString& subject = {})
    {
        backOffice->publish(subject.isEmpty() ? ownSubject() : subject, payload);
        // The wait looks at the whole captured log, so a line logged earlier also satisfies it.
        // Clear the log first when the same text may already be there.
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.containsPrefix(expected); }, 5000))
            << "waited for \"" << expected << "\", got:\n"
            << log.text();
    }

    // Members are destroyed in reverse order: the service goes before the flag, database and
    // server it works with, and the directory holding their files goes last.
    QTemporaryDir dir;
    NatsServer server;
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<OutOfServiceService> flag;
    std::unique_ptr<NatsService> service;
    std::unique_ptr<RawNatsClient> backOffice;
    LogCapture log;
};

TEST_F(KioskCommandsTest, BackOfficeTakesTheKioskOutOfServiceAndBack)
{
    // Eight subscriptions are the seven event subjects plus this kiosk's commands subject.
    connectKiosk(kKiosk, 8);
    EXPECT_TRUE(log.contains("✅ Listening for back-office commands on store.loja-1.kiosks.totem-01.commands"));
    QSignalSpy changes(flag.get(), &OutOfServiceService::isOnChanged);

    send(R"({"command": "out_of_service", "on": true})", "Out of service: on (from the back office)");
    EXPECT_TRUE(flag->isOn());
    // A new object on the same path has only the file to go by, so this checks what was written
    // and not the value in memory.
    EXPECT_TRUE(OutOfServiceService(flagPath()).isOn()) << "saved for the next start";

    // The extra "reason" key does not make the command invalid: the flag still goes off.
    send(R"({"command": "out_of_service", "on": false, "reason": "printer fixed"})",
         "Out of service: off (from the back office)");
    EXPECT_FALSE(flag->isOn());
    EXPECT_FALSE(OutOfServiceService(flagPath()).isOn());
    // One signal for each of the two switches, on and then off.
    EXPECT_EQ(changes.size(), 2);
}

TEST_F(KioskCommandsTest, OnlyTheKiosksOwnSubjectIsHeard)
{
    connectKiosk(kKiosk, 8);
    const QByteArray on = R"({"command": "out_of_service", "on": true})";
    // The three subjects miss the kiosk's own in different ways: another kiosk (totem-02), another
    // store (loja-2), and no kiosk token at all. The payload is a valid command, so any of them
    // getting through would turn the flag on.
    backOffice->publish(NatsService::commandsSubject(kStore, QStringLiteral("totem-02")), on);
    backOffice->publish(NatsService::commandsSubject(QStringLiteral("loja-2"), kKiosk), on);
    backOffice->publish(QStringLiteral("store.loja-1.kiosks.commands"), on);
    // Messages from one publisher arrive in order: once this one is handled, the others would have been.
    send("{}", "❌ Back-office command ignored: ");
    EXPECT_FALSE(flag->isOn());
    EXPECT_FALSE(log.containsPrefix("Out of service:")) << log.text();
}

TEST_F(KioskCommandsTest, BadCommandsGetOneLineAndChangeNothing)
{
    // The flag starts on because nearly all payloads below ask for off or an equivalent: one
    // accepted by mistake would change the flag and be noticed.
    flag->set(true, OutOfServiceSource::statusPage);
    connectKiosk(kKiosk, 8);
    const std::string ignored = "❌ Back-office command ignored: Exception: ";
    // Byte positions count from 0: in the "not UTF-8" case the text before the bad byte fills
    // bytes 0 to 26, so the error names byte 27.
    const struct {
        const char* name;
        QByteArray payload;
        std::string line;  // the whole line, or its start when it ends in ": "
    } cases[] = {
        {"not JSON", "{oops", ignored + "Message payload is not valid JSON: "},
        {"empty", "", ignored + "Message payload is not valid JSON: "},
        {"not UTF-8", "{\"command\": \"out_of_service\xff\", \"on\": false}",
         ignored + "Message payload is not valid UTF-8 (at byte 27)"},
        {"not an object", R"([{"command": "out_of_service", "on": false}])",
         ignored + "Message payload must be a JSON object, got array"},
        {"command missing", R"({"on": false})", ignored + "Missing key \"command\""},
        {"command a number", R"({"command": 1, "on": false})", ignored + "Key \"command\" must be a string, got number"},
        {"unknown command", R"({"command": "reboot", "on": false})", ignored + "Unknown command \"reboot\""},
        {"command in capitals", R"({"command": "OUT_OF_SERVICE", "on": false})",
         ignored + "Unknown command \"OUT_OF_SERVICE\""},
        {"on missing", R"({"command": "out_of_service"})",
         ignored + "Command \"out_of_service\" needs \"on\": true or false"},
        {"on a text", R"({"command": "out_of_service", "on": "false"})",
         ignored + "Key \"on\" of command \"out_of_service\" must be true or false, got string"},
        {"on a number", R"({"command": "out_of_service", "on": 0})",
         ignored + "Key \"on\" of command \"out_of_service\" must be true or false, got number"},
        {"on null", R"({"command": "out_of_service", "on": null})",
         ignored + "Key \"on\" of command \"out_of_service\" must be true or false, got null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first two cases expect the same beginning, so without clearing, the second would be
        // satisfied by the first one's line.
        log.clear();
        send(c.payload, c.line);
        // A line ending in ": " is followed by the JSON parser's own message, which is not
        // compared; the other lines must match in full.
        const bool prefix = c.line.size() >= 2 && c.line.compare(c.line.size() - 2, 2, ": ") == 0;
        // Stops the test here if the count is wrong, because the checks below index the first
        // line.
        ASSERT_EQ(log.lines().size(), 1u) << log.text();
        if (prefix)
            EXPECT_EQ(log.lines()[0].rfind(c.line, 0), 0u) << log.lines()[0];
        else
            EXPECT_EQ(log.lines()[0], c.line);
        EXPECT_TRUE(flag->isOn());
        EXPECT_TRUE(OutOfServiceService(flagPath()).isOn());
    }
}

// A kiosk id that would reach other kiosks' subjects (a wildcard) or another subject's shape (a '.')
// is refused at every connection; the catalogue still arrives.
TEST_F(KioskCommandsTest, AKioskIdThatCannotNameItsSubjectListensForNothing)
{
    for (const QString& kioskId : {QStringLiteral("*"), QStringLiteral(">"), QStringLiteral("totem.01")}) {
        SCOPED_TRACE(kioskId.toStdString());
        log.clear();
        // Seven, one fewer than for a usable id: the commands subject is left out.
        connectKiosk(kioskId, 7);
        EXPECT_TRUE(log.contains("⚠️  Kiosk id \"" + kioskId.toStdString()
                                 + "\" cannot name a commands subject (one token without '.', '*', '>' or white "
                                   "space): back-office commands are not received"))
            << log.text();
        EXPECT_TRUE(log.contains("✅ Subscribed to store.loja-1 events"));
        // The connection name waited for depends on the store and not on the kiosk id, so each
        // service is disconnected before the next one connects under the same name.
        runTask(service->disconnect());
        service.reset();
    }
}

}  // namespace
}  // namespace zelbo::test
