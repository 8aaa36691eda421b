// The on-disk queue keeps envelopes in order and within its bounds.
#include "data/services/crash_reporting/envelope_queue.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace zelbo {
namespace {

QStringList contents(const EnvelopeQueue& queue)
{
    QStringList out;
    for (const QString& path : queue.pending())
        out << QString::fromUtf8(EnvelopeQueue::read(path));
    return out;
}

TEST(EnvelopeQueueTest, KeepsOrderAndDropsTheOldestBeyondItsBounds)
{
    const struct {
        const char* name;
        int maxCount;
        qint64 maxBytes;
        QStringList pushed;
        QStringList kept;
    } cases[] = {
        {"within bounds", 5, 1000, {"a", "b", "c"}, {"a", "b", "c"}},
        {"count", 2, 1000, {"a", "b", "c", "d"}, {"c", "d"}},
        {"bytes", 10, 10, {"aaaa", "bbbb", "cccc"}, {"bbbb", "cccc"}},
        {"a single envelope over the byte bound is kept", 10, 3, {"a", "bbbbbbbb"}, {"bbbbbbbb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        EnvelopeQueue queue(dir.path(), c.maxCount, c.maxBytes);
        for (const QString& body : c.pushed)
            ASSERT_TRUE(queue.push(body.toUtf8()));
        EXPECT_EQ(contents(queue), c.kept);
        // A queue opened later over the same folder (the next start) sees the same envelopes.
        EXPECT_EQ(contents(EnvelopeQueue(dir.path(), c.maxCount, c.maxBytes)), c.kept);
    }
}

TEST(EnvelopeQueueTest, ReportsDroppedEnvelopesAndUnwritableFolders)
{
    QTemporaryDir dir;
    test::LogCapture log;
    EnvelopeQueue queue(dir.path(), 1, 1000);
    queue.push("a");
    queue.push("b");
    EXPECT_TRUE(log.contains("⚠️  Crash report queue full: dropped 1 oldest report(s)"));

    EnvelopeQueue broken(QStringLiteral("/proc/no-such-folder"), 5, 1000);
    EXPECT_FALSE(broken.push("a"));
    EXPECT_TRUE(log.containsPrefix("❌ Crash report could not be queued: "));
}

}  // namespace
}  // namespace zelbo
