// This customer's aids: the record of what they asked for and its end with the order, the look
// larger text gives the screens (customer pages only), and the timer of what closes on its own,
// which waits three times as long while an aid is on.
#include "support/fake_timers.h"
#include "ui/app/customer_aids.h"
#include "ui/app/larger_text_look.h"
#include "ui/core/themes/app_theme.h"
#include "ui/core/themes/screen_scale.h"
#include "ui/core/widgets/closing_timer.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <memory>

Q_IMPORT_QML_PLUGIN(ZelboPlugin)

namespace zelbo {
namespace {

using namespace std::chrono_literals;

TEST(CustomerAidsTest, EitherAidTriplesTheTimesAndTheNextCustomerFindsBothOff)
{
    CustomerAids aids;
    QSignalSpy multiplierChanged(&aids, &CustomerAids::timeMultiplierChanged);
    QSignalSpy audioChanged(&aids, &CustomerAids::audioGuidanceChanged);
    QSignalSpy largerChanged(&aids, &CustomerAids::largerTextChanged);
    EXPECT_EQ(aids.timeMultiplier(), 1);

    aids.setAudioGuidance(true);
    EXPECT_EQ(aids.timeMultiplier(), 3);
    EXPECT_EQ(multiplierChanged.count(), 1);
    // The second aid changes nothing about the times.
    aids.setLargerText(true);
    EXPECT_EQ(aids.timeMultiplier(), 3);
    EXPECT_EQ(multiplierChanged.count(), 1);
    // One of the two still on keeps the times long.
    aids.setAudioGuidance(false);
    EXPECT_EQ(aids.timeMultiplier(), 3);
    aids.setAudioGuidance(true);

    aids.endForNextCustomer();
    EXPECT_FALSE(aids.audioGuidance());
    EXPECT_FALSE(aids.largerText());
    EXPECT_EQ(aids.timeMultiplier(), 1);
    EXPECT_EQ(multiplierChanged.count(), 2);
    EXPECT_EQ(audioChanged.count(), 4);
    EXPECT_EQ(largerChanged.count(), 2);
    // Already off: nothing to announce.
    aids.endForNextCustomer();
    EXPECT_EQ(audioChanged.count(), 4);
    EXPECT_EQ(largerChanged.count(), 2);
}

// Larger text shows on every customer page, the welcome page included, and never on an operator's.
TEST(LargerTextLookTest, CustomerPagesOnlyAndOnlyWhileAsked)
{
    AppTheme theme;
    ScreenScale scale;
    LargerTextLook look;
    look.setTheme(&theme);
    look.setScale(&scale);
    const struct {
        const char* page;
        bool shown;
    } pages[] = {
        {"welcomePage", true},       {"productListScreen", true}, {"productDetailScreen", true},
        {"cartScreen", true},        {"paymentScreen", true},     {"", true},
        {"configScreen", false},     {"statusScreen", false},     {"operatorPinPage", false},
    };
    for (const auto& c : pages) {
        SCOPED_TRACE(c.page);
        look.setPage(QString::fromLatin1(c.page));
        look.setAsked(false);
        EXPECT_FALSE(look.shown());
        EXPECT_DOUBLE_EQ(scale.textScale(), 1);
        EXPECT_FALSE(theme.highContrast());
        look.setAsked(true);
        EXPECT_EQ(look.shown(), c.shown);
        EXPECT_DOUBLE_EQ(scale.textScale(), c.shown ? 1.5 : 1);
        EXPECT_EQ(theme.highContrast(), c.shown);
    }
    // An operator page opened over the menu and closed again.
    look.setPage(QStringLiteral("productListScreen"));
    QSignalSpy shownChanged(&look, &LargerTextLook::shownChanged);
    look.setPage(QStringLiteral("configScreen"));
    EXPECT_DOUBLE_EQ(scale.textScale(), 1);
    look.setPage(QStringLiteral("productListScreen"));
    EXPECT_DOUBLE_EQ(scale.textScale(), 1.5);
    EXPECT_EQ(shownChanged.count(), 2);
    // The order ends: the usual theme, the branded one, comes back.
    look.setAsked(false);
    EXPECT_EQ(theme.targetTheme(), theme.chosenTheme());
    EXPECT_DOUBLE_EQ(scale.sp(), 1);
}

class ClosingTimerTest : public testing::Test {
protected:
    std::shared_ptr<test::FakeTimers> _timers = std::make_shared<test::FakeTimers>();
    ClosingTimer _timer{_timers};
};

TEST_F(ClosingTimerTest, WaitsItsTimeTimesTheMultiplier)
{
    QSignalSpy triggered(&_timer, &ClosingTimer::triggered);
    _timer.setInterval(4000);
    const struct {
        int multiplier;
        std::chrono::milliseconds wait;
    } cases[] = {{1, 4000ms}, {3, 12000ms}, {0, 4000ms}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.multiplier);
        _timer.setMultiplier(c.multiplier);
        _timer.restart();
        EXPECT_TRUE(_timer.running());
        const int before = triggered.count();
        _timers->advance(c.wait - 1ms);
        EXPECT_EQ(triggered.count(), before);
        _timers->advance(1ms);
        EXPECT_EQ(triggered.count(), before + 1);
        EXPECT_FALSE(_timer.running());
    }
}

// An aid turned on halfway gives the whole longer time from then; stop() ends the wait silently.
TEST_F(ClosingTimerTest, AnAidTurnedOnWhileRunningNeverCutsTheWaitShort)
{
    QSignalSpy triggered(&_timer, &ClosingTimer::triggered);
    _timer.setInterval(4000);
    _timer.restart();
    _timers->advance(3000ms);
    _timer.setMultiplier(3);
    _timers->advance(11999ms);
    EXPECT_EQ(triggered.count(), 0);
    _timers->advance(1ms);
    EXPECT_EQ(triggered.count(), 1);

    _timer.restart();
    _timer.stop();
    EXPECT_FALSE(_timer.running());
    _timers->advance(60s);
    EXPECT_EQ(triggered.count(), 1);
    // A multiplier change while stopped starts nothing.
    _timer.setMultiplier(1);
    EXPECT_FALSE(_timer.running());
}

// The configuration page's message is the one that closes on its own: it follows the customer's aids.
TEST(ClosingTimerInQml, TheMessageWaitsThreeTimesAsLongWhileAnAidIsOn)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import Zelbo\nConfigSnackBar {}", QUrl());
    std::unique_ptr<QObject> snack(component.create());
    ASSERT_TRUE(snack) << component.errorString().toStdString();
    EXPECT_EQ(snack->property("closesAfter").toInt(), 4000);
    CustomerAids* aids = CustomerAids::of(engine);
    ASSERT_NE(aids, nullptr);
    aids->setLargerText(true);
    EXPECT_EQ(snack->property("closesAfter").toInt(), 12000);
    aids->endForNextCustomer();
    EXPECT_EQ(snack->property("closesAfter").toInt(), 4000);
}

}  // namespace
}  // namespace zelbo
