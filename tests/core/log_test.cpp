// Console lines: one line per call, breaks inside folded, a group of lines kept together.
#include "core/last_error.h"
#include "core/log.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <thread>

namespace zelbo::log {
namespace {

using Lines = std::vector<std::string>;

TEST(Log, LineBreaksInsideALineAreFolded)
{
    test::LogCapture capture;
    line("first\nsecond\r\nthird");
    EXPECT_EQ(capture.lines(), Lines{"first second  third"});
}

TEST(Log, AGroupOfLinesComesOutWholeAndInOrder)
{
    test::LogCapture capture;
    std::thread other([] {
        for (int i = 0; i < 200; ++i)
            line("other");
    });
    Lines group;
    for (int i = 0; i < 50; ++i)
        group.push_back("event " + std::to_string(i) + (i == 7 ? "\nfolded" : ""));
    lines(group);
    lines({});
    other.join();

    const Lines seen = capture.lines();
    ASSERT_EQ(seen.size(), 250u);
    const auto start = std::find(seen.begin(), seen.end(), "event 0") - seen.begin();
    ASSERT_LE(start + 50, std::ptrdiff_t(seen.size()));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(seen[std::size_t(start + i)], "event " + std::to_string(i) + (i == 7 ? " folded" : ""));
}

// Fields from outside (ids, subjects, server messages) are cut in log lines, and so is a whole
// line past its limit, on a character boundary.
TEST(Log, LongFieldsAndLinesAreCutOnACharacterBoundary)
{
    EXPECT_EQ(clip("short"), "short");
    EXPECT_EQ(clip(std::string(kFieldLimit, 'a')), std::string(kFieldLimit, 'a'));
    EXPECT_EQ(clip(std::string(100000, 'k')), std::string(kFieldLimit, 'k') + "… (100000 bytes)");
    // "ã" is two bytes: a cut between them keeps neither.
    EXPECT_EQ(clip("pão", 2), "p… (4 bytes)");
    EXPECT_EQ(clip(QStringLiteral("ação"), 2), "a… (6 bytes)");
    EXPECT_EQ(clip(QStringLiteral("ação"), 3), "aç… (6 bytes)");

    test::LogCapture capture;
    line("📩 Received product " + std::string(1 << 20, 'x'));
    ASSERT_EQ(capture.lines().size(), 1u);
    const std::string seen = capture.lines().front();
    EXPECT_LT(seen.size(), kLineLimit + 64);
    EXPECT_EQ(seen.rfind("📩 Received product xxx", 0), 0u);
    EXPECT_NE(seen.find("… (1048598 bytes)"), std::string::npos);
}

TEST(Log, CredentialsInAddressesAreMasked)
{
    const struct {
        const char* url;
        const char* shown;
    } cases[] = {
        {"nats://127.0.0.1:4222", "nats://127.0.0.1:4222"},
        {"nats://user:p4ss@127.0.0.1:4222", "nats://***@127.0.0.1:4222"},
        {"nats://s3cr3t-token@host:4222", "nats://***@host:4222"},
        {"nats://a:b@one:4222,nats://two:4222, nats://c@three:4222", "nats://***@one:4222,nats://two:4222, nats://***@three:4222"},
        {"user:p@ss@host", "***@host"},  // not a URL at all: still masked
        {"nats://us er:p4ss@ho st", "nats://***@ho st"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(maskedUrl(QString::fromUtf8(c.url)).toStdString(), c.shown);
    }
}

TEST(Log, TheLastErrorLineKeepsItsKindWithoutTheDetails)
{
    struct Case {
        std::vector<std::string> written;
        std::string kind;
    };
    const Case cases[] = {
        {{"❌ Failed to publish order 42: timeout"}, "Failed to publish order 42"},
        {{"❌  Payment journal not written\nsecond line"}, "Payment journal not written"},
        {{"❌ Error updating config: bad", "✅ Order ok", "⚠️  Slow: 2 s"}, "Error updating config"},
        {{"❌ " + std::string(100, 'x') + ": why"}, std::string(kErrorKindLimit, 'x')},
    };
    for (const Case& c : cases) {
        const auto before = std::chrono::system_clock::now();
        if (c.written.size() == 1)
            line(c.written.front());
        else
            lines(c.written);
        const auto last = lastError();
        ASSERT_TRUE(last.has_value());
        EXPECT_EQ(last->kind, c.kind);
        EXPECT_GE(last->at, before);
    }
}

}  // namespace
}  // namespace zelbo::log
