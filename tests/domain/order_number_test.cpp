// The order-number suffix: its length rule, its counter within one second, and its characters.
#include "core/clock.h"
#include "domain/models/order_number.h"

#include <gtest/gtest.h>

#include <QSet>

#include <string>
#include <vector>

namespace zelbo {
namespace {

// The start of a whole second in March 2025, 281648702 s after the suffix epoch (8 hexadecimal digits).
constexpr qint64 march2025 = orderNumberEpochMsecs + 281648702000;

TEST(OrderNumberSuffix, CharacterCountIsHexDigitCount)
{
    const std::vector<std::pair<std::uint64_t, int>> cases = {
        {0, 1}, {6, 1}, {15, 1}, {16, 2}, {255, 2}, {256, 3}, {0xFFFFFFFF, 8}, {0x100000000, 9}};
    for (const auto& [n, count] : cases)
        EXPECT_EQ(OrderNumberGenerator::characterCount(n), count) << n;
}

TEST(OrderNumberSuffix, LengthFollowsSecondsAndSameSecondCounter)
{
    OrderNumberGenerator generator;
    struct Step {
        qint64 at;
        int length;
    };
    const std::vector<Step> steps = {
        {march2025, 10},          // 6, 0 and eight digits of seconds
        {march2025 + 999, 11},    // same second: counter 1 adds one character
        {march2025 + 500, 11},    // counter 2
        {march2025 + 1000, 10},   // next second: counter back to 0
        {orderNumberEpochMsecs + 999, 3},  // zero seconds: one character for it
        {orderNumberEpochMsecs + 15000, 3},
        {orderNumberEpochMsecs + 16000, 4},
    };
    for (const Step& step : steps)
        EXPECT_EQ(generator.nextSuffix(step.at).size(), step.length) << step.at;
}

TEST(OrderNumberSuffix, CounterGrowsPastFifteen)
{
    OrderNumberGenerator generator;
    generator.nextSuffix(march2025);
    for (int counter = 1; counter <= 16; ++counter) {
        const int expected = 10 + (counter < 16 ? 1 : 2);
        EXPECT_EQ(generator.nextSuffix(march2025).size(), expected) << counter;
    }
}

TEST(OrderNumberSuffix, DrawsSkipTheFirstCharacter)
{
    // A scripted source: zeros are rejected and drawn again, so "0" never appears.
    std::vector<int> script = {0, 0, 1, 63, 62, 0, 36, 10, 35, 0, 61, 9, 0, 2};
    std::size_t position = 0;
    OrderNumberGenerator generator([&] { return script[position++ % script.size()]; });
    const QString number = generator.nextOrderNumber("kiosk-1", march2025);
    EXPECT_EQ(number, "kiosk-1-1-_AazZ921");
    EXPECT_FALSE(number.mid(8).contains('0'));
}

TEST(OrderNumberSuffix, RealDrawsUseTheWholeAlphabetButZero)
{
    OrderNumberGenerator generator;
    QSet<QChar> seen;
    for (int i = 0; i < 2000; ++i) {
        for (QChar c : generator.nextSuffix(march2025 + i * 1000))
            seen.insert(c);
    }
    EXPECT_FALSE(seen.contains(QChar('0')));
    EXPECT_EQ(seen.size(), 63);
    for (QChar c : seen)
        EXPECT_NE(orderNumberAlphabet.find(static_cast<char>(c.unicode())), std::string_view::npos);
}

TEST(OrderNumberSuffix, ProcessWideNumbersFollowTheClock)
{
    ScopedFixedClock clock(QDateTime::fromMSecsSinceEpoch(march2025 + 3000, Qt::UTC));
    const QString first = nextOrderNumber("K1");
    const QString second = nextOrderNumber("K1");
    EXPECT_TRUE(first.startsWith("K1-"));
    EXPECT_EQ(first.size(), 3 + 10);
    EXPECT_EQ(second.size(), 3 + 11);
}

}  // namespace
}  // namespace zelbo
