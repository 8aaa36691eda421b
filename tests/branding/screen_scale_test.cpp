// Design units and width classes for a window size.
#include "ui/core/themes/screen_scale.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <vector>

namespace zelbo {
namespace {

// Checks both sides of ScreenScale: the static functions that turn a window size into factors or a
// width class, and the object that keeps a size and a text scale and signals changes. The factors
// are ratios to a 1080 by 1920 design, with a height below 700 counted as 700.
TEST(ScreenScaleTest, factorsForWindowSizes)
{
    struct Case {
        qreal width;
        qreal height;
        ScaleFactors expected;
    };
    // r is the smaller of w and h. For 540x600, w is 540 / 1080 = 0.5 and h is 700 / 1920, about
    // 0.365, so r is 0.365.
    const std::vector<Case> cases = {
        {1080, 1920, {1, 1, 1, 1}},
        {540, 960, {0.5, 0.5, 0.5, 0.5}},
        // Short windows scale vertical sizes as if they were 700 high.
        {540, 600, {0.5, 700.0 / 1920, 0.5, 700.0 / 1920}},
        {1080, 700, {1, 700.0 / 1920, 1, 700.0 / 1920}},
        // Wide windows: radii follow the smaller factor.
        {2160, 1920, {2, 1, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const ScaleFactors f = ScreenScale::factorsFor(c.width, c.height);
        EXPECT_DOUBLE_EQ(f.w, c.expected.w);
        EXPECT_DOUBLE_EQ(f.h, c.expected.h);
        EXPECT_DOUBLE_EQ(f.sp, c.expected.sp);
        EXPECT_DOUBLE_EQ(f.r, c.expected.r);
    }
}

TEST(ScreenScaleTest, widthClassBoundaries)
{
    struct Case {
        qreal width;
        const char* name;
    };
    // The first three classes include their upper bounds, 450, 800 and 1920. 450.5 is already
    // TABLET, so widths are not rounded first.
    const std::vector<Case> cases = {
        {0, "MOBILE"},    {450, "MOBILE"},   {450.5, "TABLET"}, {451, "TABLET"}, {800, "TABLET"},
        {801, "DESKTOP"}, {1080, "DESKTOP"}, {1920, "DESKTOP"}, {1921, "4K"},    {3840, "4K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(ScreenScale::nameOf(ScreenScale::widthClassFor(c.width)), QString::fromLatin1(c.name));
    }
}

TEST(ScreenScaleTest, followsTheWindowAndAnnouncesOnlyRealChanges)
{
    ScreenScale scale;
    QSignalSpy changed(&scale, &ScreenScale::windowSizeChanged);
    // A fresh object already has the design size, so setting 1080 again changes nothing and
    // signals nothing.
    scale.setWindowWidth(1080);
    EXPECT_EQ(changed.count(), 0);
    scale.setWindowWidth(540);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(scale.w(), 0.5);
    EXPECT_DOUBLE_EQ(scale.h(), 1);
    EXPECT_DOUBLE_EQ(scale.r(), 0.5);
    EXPECT_EQ(scale.widthClassName(), QStringLiteral("TABLET"));
    scale.setWindowHeight(600);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_DOUBLE_EQ(scale.h(), 700.0 / 1920);
    EXPECT_DOUBLE_EQ(scale.r(), 700.0 / 1920);
}

// Larger text multiplies the font factor alone; the layout's factors stay the window's.
TEST(ScreenScaleTest, textScaleMultipliesFontSizesOnly)
{
    ScreenScale scale;
    scale.setWindowWidth(1920);
    scale.setWindowHeight(1080);
    QSignalSpy textChanged(&scale, &ScreenScale::textSizeChanged);
    QSignalSpy sizeChanged(&scale, &ScreenScale::windowSizeChanged);
    scale.setTextScale(1.5);
    scale.setTextScale(1.5);
    EXPECT_EQ(textChanged.count(), 1);
    EXPECT_EQ(sizeChanged.count(), 0);
    // The font factor is the width factor times the text scale: 1920 / 1080 * 1.5, about 2.667.
    EXPECT_DOUBLE_EQ(scale.sp(), 1920.0 / 1080 * 1.5);
    EXPECT_DOUBLE_EQ(scale.w(), 1920.0 / 1080);
    EXPECT_DOUBLE_EQ(scale.h(), 1080.0 / 1920);
    // A new width changes the fonts too; nothing else announces them.
    scale.setWindowWidth(1080);
    EXPECT_EQ(textChanged.count(), 2);
    EXPECT_DOUBLE_EQ(scale.sp(), 1.5);
    // Height plays no part in sp, so the text signal stays quiet.
    scale.setWindowHeight(1920);
    EXPECT_EQ(textChanged.count(), 2);
    scale.setTextScale(1);
    EXPECT_DOUBLE_EQ(scale.sp(), 1);
    // Nonsense is refused.
    scale.setTextScale(0);
    // Had 0 been taken, sp would be 0 and text would vanish; the earlier scale of 1 stays.
    EXPECT_DOUBLE_EQ(scale.sp(), 1);
}

}  // namespace
}  // namespace zelbo
