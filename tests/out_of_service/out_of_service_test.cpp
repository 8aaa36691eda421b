// The out-of-service flag: kept in its file across instances on the same home, its change signal,
// a file it cannot read or write, and the container entry that puts it beside the database.
#include "data/services/out_of_service/out_of_service_providers.h"
#include "data/services/out_of_service/out_of_service_service.h"

#include "core/clock.h"
#include "core/provider_container.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace zelbo::test {
namespace {

// Each test gets a fresh home folder, deleted with the fixture, so a flag file written by one test
// cannot change the start state of another.
class OutOfServiceFlag : public ::testing::Test {
protected:
    QString path() const { return _home.filePath(QLatin1String(OutOfServiceService::fileName)); }
    // WriteOnly empties the file first, so a new case fully replaces the previous content. The
    // QFile closes at the end of the helper, which puts the bytes on disk before a service reads
    // them.
    void writeFile(const QByteArray& content)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // A missing file gives a JSON null, and text that is not JSON gives a discarded value because
    // exceptions are switched off. Either one fails a comparison with the expected object instead
    // of throwing.
    nlohmann::json fileContent() const
    {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    }

    QTemporaryDir _home;
    LogCapture _log;
};

TEST_F(OutOfServiceFlag, SurvivesAFreshInstanceOnTheSameHome)
{
    // The fixed clock makes "set_at" predictable, so the whole file can be compared rather than
    // member by member.
    ScopedFixedClock clock(QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9), Qt::UTC));
    {
        // The inner scope destroys the first instance before the second is built, so the second
        // can learn the flag only from the file.
        OutOfServiceService first(path());
        EXPECT_FALSE(first.isOn()) << "a kiosk without the file is in service";
        first.set(true, OutOfServiceSource::backOffice);
    }
    EXPECT_EQ(fileContent(), nlohmann::json::parse(
                                 R"({"out_of_service": true, "set_by": "the back office", "set_at": "2025-03-07T14:05:09Z"})"));
    // Drops the line logged by the first instance's change, leaving only what the second writes
    // while starting.
    _log.clear();
    OutOfServiceService second(path());
    EXPECT_TRUE(second.isOn());
    EXPECT_EQ(_log.lines(), std::vector<std::string>{"⚠️  Kiosk out of service (set by the back office at "
                                                     "2025-03-07T14:05:09Z): the welcome page takes no new order"});

    // Switching off must reach the file as well. The third instance reads it while the second is
    // still alive, so the write cannot be left to the destructor.
    second.set(false, OutOfServiceSource::statusPage);
    EXPECT_FALSE(OutOfServiceService(path()).isOn());
}

TEST_F(OutOfServiceFlag, SignalsOnlyARealChangeAndLogsEveryRequest)
{
    OutOfServiceService flag(path());
    // Three requests make two changes: off to on, on to on, on to off. The spy therefore holds
    // true and then false, while the log has one line for each request.
    QSignalSpy changes(&flag, &OutOfServiceService::isOnChanged);
    flag.set(true, OutOfServiceSource::statusPage);
    flag.set(true, OutOfServiceSource::backOffice);
    flag.set(false, OutOfServiceSource::backOffice);
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0].at(0).toBool(), true);
    EXPECT_EQ(changes[1].at(0).toBool(), false);
    EXPECT_EQ(_log.lines(), (std::vector<std::string>{
                                "Out of service: on (from the status page)",
                                "Out of service: on (from the back office), as it already was",
                                "Out of service: off (from the back office)",
                            }));
}

// A file damaged by hand or by the disk: the kiosk starts in service and says why; the next change
// writes a good file again.
TEST_F(OutOfServiceFlag, UnreadableFileStartsInServiceWithALogLine)
{
    // The first three contents are not JSON objects; the last two are objects without a usable
    // flag. The text "true" is refused rather than converted to a boolean.
    const struct {
        const char* name;
        QByteArray content;
        std::string reason;
    } cases[] = {
        {"not JSON", "out of service", "not a JSON object"},
        {"empty", "", "not a JSON object"},
        {"an array", "[true]", "not a JSON object"},
        {"flag missing", "{}", "\"out_of_service\" is not true or false"},
        {"flag a text", R"({"out_of_service": "true"})", "\"out_of_service\" is not true or false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.content);
        // The previous round's change left its own log line, which would spoil the exact
        // comparison below.
        _log.clear();
        OutOfServiceService flag(path());
        EXPECT_FALSE(flag.isOn());
        EXPECT_EQ(_log.lines(), std::vector<std::string>{"⚠️  Out-of-service flag unreadable (" + path().toStdString()
                                                         + "): " + c.reason + "; the kiosk starts in service"});
        flag.set(true, OutOfServiceSource::statusPage);
        EXPECT_TRUE(OutOfServiceService(path()).isOn());
    }
}

// A folder that cannot hold the file: the change still holds for this run.
TEST_F(OutOfServiceFlag, UnsavedChangeHoldsUntilTheRestart)
{
    // An ordinary file takes the name that the path needs as a folder, so nothing can be created
    // below it, whatever the user's permissions.
    QFile blocker(_home.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unwritable = _home.filePath("blocked/zelbo-out-of-service.json");
    OutOfServiceService flag(unwritable);
    QSignalSpy changes(&flag, &OutOfServiceService::isOnChanged);
    flag.set(true, OutOfServiceSource::backOffice);
    EXPECT_TRUE(flag.isOn());
    EXPECT_EQ(changes.size(), 1);
    ASSERT_EQ(_log.lines().size(), 2u);
    // rfind from position 0 tests only the start of the line, since the reason after the colon
    // depends on the system.
    EXPECT_EQ(_log.lines()[0].rfind("❌ Out-of-service flag not saved (" + unwritable.toStdString() + "): ", 0), 0u)
        << _log.text();
    EXPECT_EQ(_log.lines()[1], "Out of service: on (from the back office)");
    // Nothing was saved, so a new instance starts in service again.
    EXPECT_FALSE(OutOfServiceService(unwritable).isOn());
}

TEST_F(OutOfServiceFlag, TheEntryKeepsTheFileBesideTheDatabase)
{
    const QString databasePath = _home.filePath(QStringLiteral("zelbo.db"));
    // The database override goes in before the flag is read, because the flag's file location
    // follows from the database path.
    const auto entryOf = [&](ProviderContainer& container) {
        container.overrideWith<std::shared_ptr<db::AppDatabase>>(
            appDatabaseProvider, [databasePath](Ref&) { return std::make_shared<db::AppDatabase>(databasePath); });
        return container.read(outOfServiceProvider);
    };
    {
        ProviderContainer container;
        const auto flag = entryOf(container);
        EXPECT_EQ(flag, container.read(outOfServiceProvider)) << "one owner for the whole run";
        EXPECT_EQ(flag->path(), path());
        flag->set(true, OutOfServiceSource::statusPage);
    }
    // The second container stands for a restart: it shares only the folder with the first, which
    // is already destroyed.
    ProviderContainer restarted;
    EXPECT_TRUE(entryOf(restarted)->isOn());
}

}  // namespace
}  // namespace zelbo::test
