// Console lines: one line per call, breaks inside folded, a group of lines kept together.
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

}  // namespace
}  // namespace zelbo::log
