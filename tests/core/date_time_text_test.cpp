// Catalogue date-times: every ISO 8601 form the back office may send, fractions dropped, never rounded.
#include "core/date_time_text.h"

#include <gtest/gtest.h>

#include <optional>

namespace zelbo {
namespace {

constexpr qint64 kMoment = 1741356309;  // 2025-03-07T14:05:09Z (11:05:09 in the pinned zone, UTC-3)

struct ParseCase {
    const char* text;
    std::optional<qint64> epochMs;  // nothing: not a date-time
    bool utc = false;               // held as UTC rather than local or offset time
};

TEST(ParseIsoDateTime, ReadsEveryFormAndDropsWhatLiesBelowTheMillisecond)
{
    const ParseCase cases[] = {
        {"2025-03-07T14:05:09Z", kMoment * 1000, true},
        {"2025-03-07T14:05:09.9996Z", kMoment * 1000 + 999, true},
        {"2025-03-07T14:05:09.999999999Z", kMoment * 1000 + 999, true},
        {"2025-03-07T14:05:09.25Z", kMoment * 1000 + 250, true},
        {"2025-03-07T14:05:09,5Z", kMoment * 1000 + 500, true},
        {"2025-03-07T14:05:09.250731+00:00", kMoment * 1000 + 250, true},  // a zero offset is UTC
        {"2025-03-07T11:05:09-03:00", kMoment * 1000},
        {"2025-03-07T11:05:09.1-0300", kMoment * 1000 + 100},
        {"2025-03-07T16:05:09+02", kMoment * 1000},
        {"2025-03-07T11:05:09", kMoment * 1000},  // no zone: local time
        {"2025-03-07T11:05:09.9999", kMoment * 1000 + 999},
        {"2025-03-07T14:05Z", (kMoment - 9) * 1000, true},
        {"20250307T140509Z", kMoment * 1000, true},
        {"20250307T140509.9996Z", kMoment * 1000 + 999, true},
        {"20250307T110509-0300", kMoment * 1000},
        {"20250307T110509", kMoment * 1000},
        {"2025-03-07", std::nullopt},
        {"2025-03-07 14:05:09Z", std::nullopt},
        {"2025-03-07T14:05:09.Z", std::nullopt},
        {"2025-03-07T14:05:09ZZ", std::nullopt},
        {"2025-03-07T14:05:09+3", std::nullopt},
        {"2025-02-30T14:05:09Z", std::nullopt},
        {"2025-03-07T24:00:00Z", std::nullopt},
        {"2025-03-07T14:05:60Z", std::nullopt},
        {"2025-0307T140509Z", std::nullopt},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QDateTime> parsed = parseIsoDateTime(QString::fromLatin1(c.text));
        ASSERT_EQ(parsed.has_value(), c.epochMs.has_value());
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->toMSecsSinceEpoch(), *c.epochMs);
        EXPECT_EQ(parsed->timeSpec() == Qt::UTC, c.utc);
    }
}

}  // namespace
}  // namespace zelbo
