// The daily window rule and what it means for ordering, read through the settable clock.
#include "core/clock.h"
#include "domain/models/product.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelbo {
namespace {

struct WindowCase {
    QString start;
    QString end;
    QTime at;
    bool visible;
};

TEST(VisibilityWindow, TextComparisonAtTheEdges)
{
    const std::vector<WindowCase> cases = {
        // Both ends are included, to the minute; seconds do not matter.
        {"11:00", "14:30", QTime(11, 0), true},
        {"11:00", "14:30", QTime(14, 30, 59), true},
        {"11:00", "14:30", QTime(10, 59, 59), false},
        {"11:00", "14:30", QTime(14, 31), false},
        {"11:00", "14:30", QTime(12, 0), true},
        // A one-minute window.
        {"12:00", "12:00", QTime(12, 0, 30), true},
        {"12:00", "12:00", QTime(11, 59), false},
        {"12:00", "12:00", QTime(12, 1), false},
        // Past midnight: never visible, at any time.
        {"22:00", "02:00", QTime(23, 0), false},
        {"22:00", "02:00", QTime(1, 0), false},
        {"22:00", "02:00", QTime(22, 0), false},
        {"22:00", "02:00", QTime(2, 0), false},
        // Without the leading zero the start sorts after every "HH:mm".
        {"9:00", "23:59", QTime(9, 0), false},
        {"9:00", "23:59", QTime(23, 59), false},
        // The whole day.
        {"00:00", "23:59", QTime(0, 0), true},
        {"00:00", "23:59", QTime(23, 59, 59), true},
        // Unusual texts still compare as text: "14:3" is a prefix of "14:30" and sorts first.
        {"11:00", "14:3", QTime(14, 30), false},
        {"11:00", "14:3", QTime(14, 29), true},
        {"", "24:00", QTime(23, 59), true},
    };
    for (const WindowCase& c : cases) {
        const VisibilitySchedule schedule(c.start, c.end);
        EXPECT_EQ(schedule.isVisibleAt(c.at), c.visible)
            << c.start.toStdString() << "-" << c.end.toStdString() << " at " << c.at.toString().toStdString();
    }
}

TEST(VisibilityWindow, NowComesFromTheLocalClock)
{
    const VisibilitySchedule lunch("11:00", "14:30");
    // 14:00 UTC is 11:00 in the pinned zone (UTC-3).
    ScopedFixedClock clock(QDateTime(QDate(2025, 3, 7), QTime(14, 0), Qt::UTC));
    EXPECT_TRUE(lunch.isVisibleNow());
    clock.set(QDateTime(QDate(2025, 3, 7), QTime(13, 59), Qt::UTC));
    EXPECT_FALSE(lunch.isVisibleNow());
    clock.set(QDateTime(QDate(2025, 3, 7), QTime(14, 30), Qt::LocalTime));
    EXPECT_TRUE(lunch.isVisibleNow());
}

TEST(ProductOrdering, AvailabilityAndWindowTogether)
{
    struct Case {
        std::string name;
        bool available;
        std::optional<VisibilitySchedule> schedule;
        bool visible;
        bool canOrder;
    };
    const std::vector<Case> cases = {
        {"available, no window", true, std::nullopt, true, true},
        {"available, inside window", true, VisibilitySchedule("11:00", "14:30"), true, true},
        {"available, outside window", true, VisibilitySchedule("15:00", "18:00"), false, false},
        {"unavailable, inside window", false, VisibilitySchedule("11:00", "14:30"), true, false},
        {"unavailable, no window", false, std::nullopt, true, false},
        {"available, midnight window", true, VisibilitySchedule("22:00", "02:00"), false, false},
    };
    ScopedFixedClock clock(QDateTime(QDate(2025, 3, 7), QTime(12, 15), Qt::LocalTime));
    for (const Case& c : cases) {
        Product::Fields fields = test::burgerFields();
        fields.available = c.available;
        fields.visibilitySchedule = c.schedule;
        const Product product(fields);
        EXPECT_EQ(product.isVisibleNow(), c.visible) << c.name;
        EXPECT_EQ(product.canOrder(), c.canOrder) << c.name;
    }
}

}  // namespace
}  // namespace zelbo
