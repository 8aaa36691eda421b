// The entry routine, run as the real executable in a home folder of the test's own.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

// What one run left behind: its exit code, the non-empty lines of standard output, and the lines
// of standard error that name QML sources.
struct KioskRun {
    int exitCode = -1;
    std::vector<std::string> lines;
    std::vector<std::string> qmlWarnings;
    // Compares whole lines, while mentions looks for the text anywhere within a line.
    bool has(const std::string& line) const
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    bool mentions(const std::string& text) const
    {
        return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.find(text) != std::string::npos; });
    }
};

// Each test has its own temporary home, so it starts without a database. Launches within one test
// share that home: a row stored after the first launch is there for the next.
class Startup : public ::testing::Test {
protected:
    QTemporaryDir home;

    QString databasePath() const { return home.filePath("Documents/zelbo.db"); }

    KioskRun launch(const QStringList& args)
    {
        QProcess kiosk;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        QDir(home.path()).mkpath("run");
        // A runtime folder must belong to its user alone; Qt warns about wider permissions.
        QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
        // Renders without a display, so the test also runs on a machine that has no screen.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("XDG_DOCUMENTS_DIR");
        // The configured services point at closed ports on this machine: nothing outside the test answers.
        env.insert("ZELBO_TEF_URL", "http://127.0.0.1:9");
        env.remove("ZELBO_SENTRY_DSN");
        // Without this variable the configuration folder falls back to .config under HOME, which
        // is the temporary one.
        env.remove("XDG_CONFIG_HOME");
        kiosk.setProcessEnvironment(env);
        // Kept apart so that warnings on standard error do not end up among the lines that has and
        // mentions search.
        kiosk.setProcessChannelMode(QProcess::SeparateChannels);
        kiosk.start(ZELBO_KIOSK_EXE, QStringList(args) << "--quit-after-first-frame");
        // A run of more than 60 seconds is recorded as a failure, but the helper goes on and
        // returns what it could read.
        EXPECT_TRUE(kiosk.waitForFinished(60000)) << "the kiosk did not quit after its first frame";
        KioskRun run;
        run.exitCode = kiosk.exitCode();
        for (const QByteArray& line : kiosk.readAllStandardOutput().split('\n')) {
            if (!line.isEmpty())
                run.lines.push_back(line.toStdString());
        }
        for (const QByteArray& line : kiosk.readAllStandardError().split('\n')) {
            if (line.contains("qrc:") || line.contains(".qml"))
                run.qmlWarnings.push_back(line.toStdString());
        }
        return run;
    }

    // A configuration row as the configuration page writes it.
    void storeConfigRow()
    {
        // Opened without the create flag, so a launch must have made the database first; otherwise
        // the constructor throws.
        SQLite::Database db(databasePath().toStdString(), SQLite::OPEN_READWRITE);
        db.exec(R"(INSERT INTO "zelbo_config" ("id", "store_id", "zelbo_id", "api_key", "api_base_url", "nats_url",
                   "store_configuration", "updated_at") VALUES (1, 'store-1', 'kiosk-1', 'old-key',
                   'http://127.0.0.1:9', 'nats://127.0.0.1:9', '{}', 1700000000))");
    }

    std::string storedApiKey()
    {
        // Opened anew for every read, and read-only by SQLiteCpp's default, so it sees what the
        // finished process has saved.
        SQLite::Database db(databasePath().toStdString());
        return db.execAndGet(R"(SELECT "api_key" FROM "zelbo_config" WHERE "id" = 1)").getString();
    }
    long long storedUpdatedAt()
    {
        SQLite::Database db(databasePath().toStdString());
        return db.execAndGet(R"(SELECT "updated_at" FROM "zelbo_config" WHERE "id" = 1)").getInt64();
    }
    int configRows()
    {
        SQLite::Database db(databasePath().toStdString());
        return db.execAndGet(R"(SELECT COUNT(*) FROM "zelbo_config")").getInt();
    }
};

TEST_F(Startup, FirstStartCreatesTheDatabaseWithEmptyTablesAndShowsTheShell)
{
    const KioskRun run = launch({});
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(QFile::exists(databasePath()));
    SQLite::Database db(databasePath().toStdString());
    EXPECT_EQ(db.execAndGet("PRAGMA user_version;").getInt(), 7);
    // Leaves out SQLite's own tables, such as sqlite_sequence, which would upset the count.
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")
                  .getInt(),
              8);
    EXPECT_EQ(configRows(), 0);
    EXPECT_FALSE(run.mentions("api-key"));
    EXPECT_TRUE(run.mentions("First frame after"));
    // The message is evaluated on failure alone, when the list has a first element to show.
    EXPECT_TRUE(run.qmlWarnings.empty()) << run.qmlWarnings.front();
}

// The cases share one database and run in order, so a stored key lasts into the next case. The
// three that apply nothing come first and still find "old-key"; moving an applying case ahead of
// them would break them. Of two key arguments the first one wins, and the value is everything
// after the first "=", so "--api-key=a=b c" stores "a=b c".
TEST_F(Startup, ApiKeyArgumentEdgeCases)
{
    ASSERT_EQ(launch({}).exitCode, 0);  // creates the database
    storeConfigRow();
    const long long updatedAt = storedUpdatedAt();

    struct Case {
        QStringList args;
        std::string expectedKey;
        bool applied;
    };
    const std::vector<Case> cases = {
        {{}, "old-key", false},
        {{"--api-key="}, "old-key", false},
        {{"x--api-key=ignored", "--other"}, "old-key", false},
        {{"--api-key=first", "--api-key=second"}, "first", true},
        {{"--api-key=a=b c"}, "a=b c", true},
    };
    for (const auto& c : cases) {
        const KioskRun run = launch(c.args);
        const std::string label = c.args.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, 0) << label;
        EXPECT_EQ(storedApiKey(), c.expectedKey) << label;
        // Checked both ways: the line must also be absent when no key was applied.
        EXPECT_EQ(run.has("🔑 Applied --api-key to config"), c.applied) << label;
        EXPECT_FALSE(run.mentions("No config found")) << label;
    }
    EXPECT_EQ(storedUpdatedAt(), updatedAt) << "only api_key changes";
    EXPECT_EQ(configRows(), 1);
}

TEST_F(Startup, ApiKeyWithoutConfigurationRowWarnsAndStoresNothing)
{
    const KioskRun run = launch({"--api-key=secret"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.has("⚠️  No config found in DB — cannot apply --api-key"));
    EXPECT_EQ(configRows(), 0);
    // The key given on the command line must not show up in the output, even in the warning.
    EXPECT_FALSE(run.mentions("secret"));
}

TEST_F(Startup, UnopenableDatabaseEndsTheEntryRoutineWhileApplyingTheKey)
{
    // A file where the documents folder should be: the database cannot be created.
    QFile blocker(home.filePath("Documents"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const KioskRun run = launch({"--api-key=secret"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_FALSE(run.mentions("First frame after")) << "the screen tree must not start";
}

}  // namespace
