// The log file: the console's lines with their local time, capped in size and rotated, secrets filtered.
#include "core/log.h"
#include "core/log_file.h"
#include "data/services/crash_reporting/secret_scrubber.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

namespace zelbo::log {
namespace {

std::vector<std::string> fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<std::string> lines;
    for (const QByteArray& l : file.readAll().split('\n'))
        if (!l.isEmpty())
            lines.push_back(l.toStdString());
    return lines;
}

// The line without its "yyyy-MM-dd HH:mm:ss.zzz " stamp; empty when the stamp is missing.
std::string unstamped(const std::string& fileLine)
{
    static const QRegularExpression stamp(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )"));
    const QString text = QString::fromStdString(fileLine);
    const QRegularExpressionMatch match = stamp.match(text);
    return match.hasMatch() ? text.mid(match.capturedLength()).toStdString() : std::string();
}

TEST(LogFile, ConsoleLinesGoToTheFileWithTheirLocalTimeAndSecretsFiltered)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logs/zelbo.log"));
    auto scrubber = std::make_shared<SecretScrubber>();
    scrubber->addSecret(QStringLiteral("s3cr3t-object-store"));
    test::LogCapture console;
    {
        LogFile file({.path = path, .scrub = [scrubber](std::string t) { return scrubber->scrub(std::move(t)); }});
        ASSERT_TRUE(file.isOpen());
        line("✅ Connected to NATS successfully");
        lines({"started with --api-key=abc123xyz", "secret s3cr3t-object-store\nfolded"});
        file.flush();
        const std::vector<std::string> written = fileLines(path);
        ASSERT_EQ(written.size(), 3u);
        EXPECT_EQ(unstamped(written[0]), "✅ Connected to NATS successfully");
        EXPECT_EQ(unstamped(written[1]), "started with --api-key=[Filtered]");
        EXPECT_EQ(unstamped(written[2]), "secret [Filtered] folded");
    }
    // The console keeps its lines exactly as they were.
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"✅ Connected to NATS successfully",
                                                        "started with --api-key=abc123xyz",
                                                        "secret s3cr3t-object-store folded"}));
    // Gone with the file object: later lines are the console's only.
    line("after");
    EXPECT_EQ(fileLines(path).size(), 3u);
    EXPECT_EQ(QFile(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

TEST(LogFile, FilesAreRotatedAtTheirSizeAndOnlySoManyAreKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zelbo.log"));
    constexpr int kLines = 100;
    {
        LogFile file({.path = path, .maxBytes = 400, .keptFiles = 3});
        for (int i = 0; i < kLines; ++i)
            line("line " + std::to_string(i));
        file.flush();
    }
    const QStringList names = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(names, (QStringList{"zelbo.log", "zelbo.log.1", "zelbo.log.2"}));

    // Oldest file first, each within its cap, the lines in order and the newest last.
    std::vector<std::string> kept;
    for (const QString& name : {QStringLiteral("zelbo.log.2"), QStringLiteral("zelbo.log.1"), QStringLiteral("zelbo.log")}) {
        EXPECT_LE(QFile(dir.filePath(name)).size(), 400);
        for (const std::string& l : fileLines(dir.filePath(name)))
            kept.push_back(unstamped(l));
    }
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back(), "line 99");
    const int first = std::stoi(kept.front().substr(5));
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i], "line " + std::to_string(first + static_cast<int>(i)));

    // A restart appends to the current file.
    {
        LogFile file({.path = path, .maxBytes = 400, .keptFiles = 3});
        line("after restart");
        file.flush();
    }
    EXPECT_EQ(unstamped(fileLines(path).back()), "after restart");
}

TEST(LogFile, AFolderThatCannotBeWrittenLeavesTheConsoleAlone)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("logs")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
    blocker.close();
    test::LogCapture console;
    LogFile file({.path = dir.filePath(QStringLiteral("logs/zelbo.log"))});
    EXPECT_FALSE(file.isOpen());
    line("still here");
    file.flush();
    EXPECT_TRUE(console.contains("still here"));
    EXPECT_TRUE(console.containsPrefix("❌ Log file not written: cannot open "));
}

// The logs folder goes away under a running kiosk (deleted by hand, replaced by a file): the
// kiosk keeps logging to the console, rotation never finds a file to close, and the file comes
// back as soon as its folder can be made again.
TEST(LogFile, ALostFolderCostsOnlyItsLinesAndTheFileComesBackWhenItCan)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("logs"));
    const QString path = folder + QStringLiteral("/zelbo.log");
    test::LogCapture console;
    LogFile file({.path = path, .maxBytes = 300, .keptFiles = 2, .retryInterval = std::chrono::milliseconds(0)});
    ASSERT_TRUE(file.isOpen());
    line("before");
    file.flush();

    struct Case {
        const char* name;
        bool blockWithAFile;  // a file where the folder was: it cannot be made again until removed
    };
    for (const Case& c : {Case{"deleted", false}, Case{"replaced by a file", true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(folder).removeRecursively());
        if (c.blockWithAFile) {
            QFile blocker(folder);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        // Enough lines to rotate several times while there is no folder.
        for (int i = 0; i < 40; ++i)
            line(std::string(c.name) + " " + std::to_string(i));
        file.flush();
        EXPECT_TRUE(console.contains(std::string(c.name) + " 39"));
        if (c.blockWithAFile) {
            EXPECT_FALSE(file.isOpen());
            EXPECT_FALSE(QFileInfo(folder).isDir());
            ASSERT_TRUE(QFile::remove(folder));
        }
        line(std::string("back after ") + c.name);
        file.flush();
        EXPECT_TRUE(file.isOpen());
        std::vector<std::string> written;
        for (const std::string& l : fileLines(path))
            written.push_back(unstamped(l));
        EXPECT_NE(std::find(written.begin(), written.end(), std::string("back after ") + c.name), written.end());
    }
}

}  // namespace
}  // namespace zelbo::log
