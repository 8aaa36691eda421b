// The idle reset's rules on fake timers (when it asks, what restarts or holds the wait, what
// happens at zero), what counts as activity, and how its setting is read.
#include "app/local_flags.h"
#include "domain/fixtures.h"
#include "support/fake_timers.h"
#include "support/log_capture.h"
#include "ui/app/activity_filter.h"
#include "ui/app/idle_reset_view_model.h"
#include "ui/app/idle_reset_watcher.h"
#include "ui/cart/view_models/cart_view_model_provider.h"
#include "utils/local_config.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTouchEvent>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace zelbo {
namespace {

using namespace std::chrono_literals;
using Phase = IdleResetState::Phase;
using Page = IdleResetViewModel::Page;

// One step of a case: something happens, time passes, then the state is checked.
struct Step {
    // Runs before the time of the same step passes, so its effect is already in place when the
    // timers move.
    std::function<void(IdleResetViewModel&)> act;  // may be empty
    // Counted from the end of the previous step, not from the start of the case.
    std::chrono::milliseconds pass;
    Phase phase;
    // At multiplier 1 this is 20 less the whole seconds since the question appeared: 95 s on a
    // customer page with a 90 s wait leaves 20 - 5 = 15. The cases expect 0 in the other phases.
    int secondsLeft;
    // A running total for the whole case, so a step after an expiry would still expect 1.
    int expiries;  // sessionExpired() so far
};

// A new view model behaves as if on the welcome page, where the wait is held, so a case has to
// move to a customer page before time counts.
const auto onCustomerPage = [](IdleResetViewModel& idle) { idle.setPage(Page::customer); };

// Each case is a script played on one view model: a step acts, lets fake time pass and compares
// phase, seconds left and expiries. The state carries over from step to step within a case, never
// between cases.
TEST(IdleReset, WaitQuestionAndCountdown)
{
    // With 90 seconds, 89,999 ms is still waiting and 1 ms more asks with 20 left. Then 1 s, 18 s
    // and 1 s use up the countdown, so the expiry comes at 110 s. The phase after it is waiting,
    // not suspended, because nothing here has left the customer page.
    const struct {
        const char* name;
        int seconds;
        std::vector<Step> steps;
    } cases[] = {
        {"off when 0",
         0,
         {{onCustomerPage, 24h, Phase::off, 0, 0}}},
        {"off when negative",
         -5,
         {{onCustomerPage, 24h, Phase::off, 0, 0}}},
        {"asks after the wait, counts down, then expires",
         90,
         {{onCustomerPage, 89'999ms, Phase::waiting, 0, 0},
          {{}, 1ms, Phase::asking, 20, 0},
          {{}, 1s, Phase::asking, 19, 0},
          {{}, 18s, Phase::asking, 1, 0},
          {{}, 1s, Phase::waiting, 0, 1}}},
        {"activity restarts the wait",
         90,
         {{onCustomerPage, 80s, Phase::waiting, 0, 0},
          {[](IdleResetViewModel& idle) { idle.activity(); }, 80s, Phase::waiting, 0, 0},
          {{}, 10s, Phase::asking, 20, 0}}},
        {"activity closes the question and restarts the wait",
         90,
         {{onCustomerPage, 95s, Phase::asking, 15, 0},
          {[](IdleResetViewModel& idle) { idle.activity(); }, 89s, Phase::waiting, 0, 0},
          {{}, 1s, Phase::asking, 20, 0}}},
        {"Continuar closes the question and restarts the wait",
         90,
         {{onCustomerPage, 109s, Phase::asking, 1, 0},
          {[](IdleResetViewModel& idle) { idle.continueSession(); }, 89s, Phase::waiting, 0, 0},
          {{}, 1s, Phase::asking, 20, 0}}},
        {"the welcome page holds it",
         90,
         {{{}, 24h, Phase::suspended, 0, 0}}},
        {"back on the welcome page: the question goes, nothing expires",
         90,
         {{onCustomerPage, 100s, Phase::asking, 10, 0},
          {[](IdleResetViewModel& idle) { idle.setPage(Page::welcome); }, 24h, Phase::suspended, 0, 0}}},
        {"operator pages hold it",
         90,
         {{[](IdleResetViewModel& idle) { idle.setPage(Page::operatorPage); }, 24h, Phase::suspended, 0, 0},
          {onCustomerPage, 89s, Phase::waiting, 0, 0}}},
        {"a running payment holds it; its end starts a whole wait",
         90,
         {{onCustomerPage, 60s, Phase::waiting, 0, 0},
          {[](IdleResetViewModel& idle) { idle.setPaymentRunning(true); }, 24h, Phase::suspended, 0, 0},
          // Approved or declined: the success or error view starts the wait from the start.
          {[](IdleResetViewModel& idle) { idle.setPaymentRunning(false); }, 89s, Phase::waiting, 0, 0},
          {{}, 1s, Phase::asking, 20, 0},
          {{}, 20s, Phase::waiting, 0, 1}}},
        {"tripled times",
         90,
         {{[](IdleResetViewModel& idle) {
               // The multiplier stretches both times: 90 s becomes 270 s and the countdown 60 s.
               // So 269 s is still waiting, one more second asks with 60, and 59 s later 1 is
               // left. Set during a wait, as in the next case, it gives no credit for the 60 s
               // already spent.
               idle.setMultiplier(3);
               idle.setPage(Page::customer);
           },
           269s, Phase::waiting, 0, 0},
          {{}, 1s, Phase::asking, 60, 0},
          {{}, 59s, Phase::asking, 1, 0},
          {{}, 1s, Phase::waiting, 0, 1}}},
        {"the multiplier changing mid-wait starts the longer wait",
         90,
         {{onCustomerPage, 60s, Phase::waiting, 0, 0},
          {[](IdleResetViewModel& idle) { idle.setMultiplier(3); }, 269s, Phase::waiting, 0, 0},
          {{}, 1s, Phase::asking, 60, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The container and the view model run on these same timers, so a 24h step takes no real
        // time. They are new for each case, which keeps a pending timer of one case out of the
        // next.
        auto timers = std::make_shared<test::FakeTimers>();
        ProviderContainer container(timers);
        IdleResetViewModel idle(container, c.seconds);
        // Connected before the first step, so an expiry in any step is counted.
        QSignalSpy expired(&idle, &IdleResetViewModel::sessionExpired);
        int index = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE("step " + std::to_string(index++));
            if (step.act)
                step.act(idle);
            // Moves the clock through the whole span, including the one-second countdown ticks
            // inside it, before the state is read.
            timers->advance(step.pass);
            EXPECT_EQ(idle.state().phase, step.phase);
            EXPECT_EQ(idle.state().secondsLeft, step.secondsLeft);
            EXPECT_EQ(expired.count(), step.expiries);
        }
    }
}

// Fills a cart in three languages, lets the session run out on one page and checks that all three
// are empty by the time the signal is heard, not just afterwards.
TEST(IdleReset, ExpiryEmptiesEveryLanguagesCart)
{
    auto timers = std::make_shared<test::FakeTimers>();
    ProviderContainer container(timers);
    // Holding the subscriptions keeps a listener on each cart until the test ends, so a cart found
    // empty was emptied and not merely dropped and made anew for lack of listeners.
    std::vector<Subscription> keep;
    for (const char* code : {"pt", "en", "es"}) {
        const auto cart = cartViewModelProvider(QString::fromLatin1(code));
        keep.push_back(container.listen(cart, [] {}));
        container.read(cart)->addItem(test::line(QStringLiteral("line-") + QLatin1String(code), test::burger(), 2));
    }
    IdleResetViewModel idle(container, 30);
    QSignalSpy expired(&idle, &IdleResetViewModel::sessionExpired);
    // Starts as false so that a signal that never arrives fails the check as well.
    bool cartsEmptyWhenTold = false;
    // The slot runs inside the emit, so it sees the carts as a receiver of the signal does.
    // Emptying them after the signal would leave this false.
    QObject::connect(&idle, &IdleResetViewModel::sessionExpired, [&] {
        cartsEmptyWhenTold = true;
        for (const char* code : {"pt", "en", "es"})
            cartsEmptyWhenTold = cartsEmptyWhenTold && container.read(cartViewModelProvider(QString::fromLatin1(code)))->isEmpty();
    });
    idle.setPage(Page::customer);

    // A 30 s wait and 20 s of countdown end at 50 s; this stops at 49 s, with the carts still
    // full.
    timers->advance(30s + 19s);
    EXPECT_EQ(expired.count(), 0);
    EXPECT_FALSE(container.read(cartViewModelProvider(QStringLiteral("en")))->isEmpty());
    timers->advance(1s);
    ASSERT_EQ(expired.count(), 1);
    EXPECT_TRUE(cartsEmptyWhenTold);
    // The shell answers with the welcome page: nothing runs any more.
    idle.setPage(Page::welcome);
    // On a customer page a new wait would start after the expiry and end in a second one. The
    // welcome page holds it, so the count stays at 1 for a whole day.
    timers->advance(24h);
    EXPECT_EQ(idle.state().phase, Phase::suspended);
    EXPECT_EQ(expired.count(), 1);
}

// The session runs out at 5 + 20 = 25 s with no cart ever opened. The check uses exists and not
// read, because read makes the object it is asked for.
TEST(IdleReset, ExpiryWithoutCartsMakesNone)
{
    auto timers = std::make_shared<test::FakeTimers>();
    ProviderContainer container(timers);
    IdleResetViewModel idle(container, 5);
    idle.setPage(Page::customer);
    timers->advance(25s);
    for (const char* code : {"pt", "en", "es"})
        EXPECT_FALSE(container.exists(cartViewModelProvider(QString::fromLatin1(code)))) << code;
}

TEST(IdleReset, PageNamesOfTheShell)
{
    // The kind decides whether the wait runs: customer pages let it run, while the welcome and
    // operator pages hold it. An empty object name counts as the welcome page.
    const struct {
        const char* objectName;
        Page page;
    } cases[] = {
        {"", Page::welcome},
        {"welcomePage", Page::welcome},
        {"configScreen", Page::operatorPage},
        {"statusScreen", Page::operatorPage},
        {"operatorPinPage", Page::operatorPage},
        {"productListScreen", Page::customer},
        {"productDetailScreen", Page::customer},
        {"cartScreen", Page::customer},
        {"paymentScreen", Page::customer},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IdleResetWatcher::pageKindOf(QString::fromLatin1(c.objectName)), c.page) << c.objectName;
}

// Checks each event twice: by the static rule alone, then by sending it through the application
// and counting the callbacks.
TEST(ActivityFilter, PressesCountMovesAndReleasesDoNot)
{
    int count = 0;
    // No call here installs the filter, so the counts below also rely on it hooking itself into
    // the application when it is made.
    ActivityFilter filter([&] { ++count; });
    QObject target;
    const QPointF at(10, 10);
    const struct {
        const char* name;
        // A factory rather than an event, because events cannot be copied into the table; each is
        // built when its case runs.
        std::function<std::unique_ptr<QEvent>()> make;
        bool activity;
    } cases[] = {
        {"mouse press",
         [&] {
             return std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton,
                                                  Qt::LeftButton, Qt::NoModifier);
         },
         true},
        {"double click",
         [&] {
             // Qt delivers the second press of a quick pair as a double click instead of a press,
             // so it has to count by itself.
             return std::make_unique<QMouseEvent>(QEvent::MouseButtonDblClick, at, at, at, Qt::LeftButton,
                                                  Qt::LeftButton, Qt::NoModifier);
         },
         true},
        {"key press", [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier); }, true},
        {"touch begin", [] { return std::make_unique<QTouchEvent>(QEvent::TouchBegin); }, true},
        {"mouse release",
         [&] {
             // The left button is the one that changed, but it is no longer held, hence NoButton
             // for the pressed buttons.
             return std::make_unique<QMouseEvent>(QEvent::MouseButtonRelease, at, at, at, Qt::LeftButton,
                                                  Qt::NoButton, Qt::NoModifier);
         },
         false},
        {"mouse move",
         [&] {
             return std::make_unique<QMouseEvent>(QEvent::MouseMove, at, at, at, Qt::NoButton, Qt::NoButton,
                                                  Qt::NoModifier);
         },
         false},
        {"key release", [] { return std::make_unique<QKeyEvent>(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier); }, false},
        {"timer", [] { return std::make_unique<QEvent>(QEvent::Timer); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto event = c.make();
        EXPECT_EQ(ActivityFilter::isActivity(*event), c.activity);
        // Through the application, as the window's events go: the filter sees it, the event goes on.
        count = 0;
        // sendEvent delivers before it returns, so the count is final on the next line. It does
        // not take ownership; the unique_ptr still frees the event.
        QCoreApplication::sendEvent(&target, event.get());
        EXPECT_EQ(count, c.activity ? 1 : 0);
    }
}

// The first option on the command line wins over the environment. A bad option is logged and the
// environment is used instead; whole numbers from 0 to 86400 are accepted.
TEST(IdleResetSetting, FromTheCommandLineOrTheEnvironment)
{
    const struct {
        const char* name;
        QStringList args;
        // Unset and empty are separate cases with the same result: no value and no log line.
        const char* environment;  // nullptr: unset
        // No value means nothing usable was given, which differs from 0, a valid setting that
        // turns the reset off.
        std::optional<int> seconds;
        // Independent of the result: a bad option beside a good environment value gives 90 and is
        // still logged.
        bool refused;  // a log line says what was ignored
    } cases[] = {
        {"nothing", {}, nullptr, std::nullopt, false},
        {"env 90", {}, "90", 90, false},
        {"env 0 is off", {}, "0", 0, false},
        {"env with spaces", {}, " 45 ", 45, false},
        {"env empty", {}, "", std::nullopt, false},
        {"option", {QStringLiteral("--idle-reset-seconds=120")}, nullptr, 120, false},
        {"option wins", {QStringLiteral("--idle-reset-seconds=30")}, "90", 30, false},
        {"first option counts", {QStringLiteral("--idle-reset-seconds=30"), QStringLiteral("--idle-reset-seconds=60")},
         nullptr, 30, false},
        {"env negative", {}, "-1", std::nullopt, true},
        {"env words", {}, "ninety", std::nullopt, true},
        {"env fraction", {}, "1.5", std::nullopt, true},
        {"env more than a day", {}, "86401", std::nullopt, true},
        {"env a day", {}, "86400", 86400, false},
        {"bad option, env used", {QStringLiteral("--idle-reset-seconds=abc")}, "90", 90, true},
        {"option without value", {QStringLiteral("--idle-reset-seconds=")}, nullptr, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        // Starts empty instead of copying the process environment, so a variable set on the test
        // machine cannot change a result.
        QProcessEnvironment environment;
        if (c.environment)
            environment.insert(QStringLiteral("ZELBO_IDLE_RESET_SECONDS"), QString::fromLatin1(c.environment));
        EXPECT_EQ(idleResetSecondsFrom(c.args, environment), c.seconds);
        EXPECT_EQ(log.containsPrefix("⚠️  "), c.refused) << log.text();
    }
}

TEST(IdleResetSetting, AppliedToTheFlagTheEntryReads)
{
    const QString flag = QString::fromLatin1(idleResetFlag);
    // 7 is neither the default-like 0 nor the 90 used later, so an unwanted write by the refused
    // value would show.
    setLocalConfigValue(flag, 7);
    QProcessEnvironment environment;
    // A refused value leaves the flag as it was.
    environment.insert(QStringLiteral("ZELBO_IDLE_RESET_SECONDS"), QStringLiteral("soon"));
    applyLocalFlags({}, environment);
    EXPECT_EQ(idleResetSecondsSetting(), 7);
    environment.insert(QStringLiteral("ZELBO_IDLE_RESET_SECONDS"), QStringLiteral("90"));
    // The insert above replaced the refused text, so this second call sees just the valid 90.
    applyLocalFlags({}, environment);
    EXPECT_EQ(idleResetSecondsSetting(), 90);

    // Made after the flag is set, so the view model it builds on the first read gets 90.
    ProviderContainer container(std::make_shared<test::FakeTimers>());
    EXPECT_EQ(container.read(idleResetViewModelProvider)->seconds(), 90);
    // The flag outlives this test, so it goes back to 0, off, for the tests that run after it in
    // the same process.
    setLocalConfigValue(flag, 0);
}

}  // namespace
}  // namespace zelbo
