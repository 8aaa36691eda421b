#include "core/provider_container.h"
#include "core/wait.h"

#include "support/event_loop.h"
#include "support/fake_timers.h"

#include <QCoroTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using zelbo::AsyncValue;
using zelbo::FutureProvider;
using zelbo::Lifetime;
using zelbo::Provider;
using zelbo::ProviderContainer;
using zelbo::ProviderFamily;
using zelbo::Ref;
using zelbo::test::drainEvents;
using zelbo::test::FakeTimers;

namespace {

struct Fixture : ::testing::Test {
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
};

// Resolves after the event loop has turned once: the shape of real I/O.
QCoro::Task<void> nextTurn()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

}  // namespace

using LazySharing = Fixture;

TEST_F(LazySharing, RuleRunsOnFirstUseOnlyAndEveryReaderGetsTheSameValue)
{
    int runs = 0;
    const Provider<std::shared_ptr<int>> counter{"counter", [&](Ref&) {
                                                     ++runs;
                                                     return std::make_shared<int>(runs);
                                                 }};
    ProviderContainer container(timers);
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(container.exists(counter));
    auto first = container.read(counter);
    auto second = container.read(counter);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(first.get(), second.get());
}

using Watching = Fixture;

TEST_F(Watching, WatcherIsRecomputedWhenWatchedEntryIsInvalidatedButReaderIsNot)
{
    int base = 1;
    int watcherRuns = 0;
    int readerRuns = 0;
    const Provider<int> source{"source", [&](Ref&) { return base; }};
    const Provider<int> watcher{"watcher", [&](Ref& ref) {
                                    ++watcherRuns;
                                    return ref.watch(source) * 10;
                                }};
    const Provider<int> reader{"reader", [&](Ref& ref) {
                                   ++readerRuns;
                                   return ref.read(source) * 100;
                               }};
    ProviderContainer container(timers);
    EXPECT_EQ(container.read(watcher), 10);
    EXPECT_EQ(container.read(reader), 100);
    base = 2;
    container.invalidate(source);
    EXPECT_EQ(container.read(watcher), 20);
    EXPECT_EQ(container.read(reader), 100);
    EXPECT_EQ(watcherRuns, 2);
    EXPECT_EQ(readerRuns, 1);
}

TEST_F(Watching, ListenerHearsOfRecomputationAfterInvalidation)
{
    int base = 1;
    const Provider<int> source{"source", [&](Ref&) { return base; }};
    const Provider<int> doubled{"doubled", [&](Ref& ref) { return ref.watch(source) * 2; }};
    ProviderContainer container(timers);
    std::vector<int> seen;
    auto subscription = container.listen(doubled, [&]() { seen.push_back(container.read(doubled)); });
    base = 5;
    container.invalidate(source);
    drainEvents();
    EXPECT_EQ(seen, std::vector<int>{10});
}

using Invalidation = Fixture;

TEST_F(Invalidation, DiscardsValueRunsCleanUpsAndRecomputesOnNextRead)
{
    int runs = 0;
    std::vector<std::string> cleaned;
    const Provider<int> entry{"entry", [&](Ref& ref) {
                                  const int mine = ++runs;
                                  ref.onDispose([&cleaned, mine]() { cleaned.push_back("run " + std::to_string(mine)); });
                                  return mine;
                              }};
    ProviderContainer container(timers);
    EXPECT_EQ(container.read(entry), 1);
    container.invalidate(entry);
    EXPECT_EQ(cleaned, std::vector<std::string>{"run 1"});
    EXPECT_EQ(runs, 1) << "invalidation alone does not recompute an unobserved entry";
    EXPECT_EQ(container.read(entry), 2);
}

TEST_F(Invalidation, EntryCanInvalidateItself)
{
    int runs = 0;
    std::function<void()> refresh;
    const Provider<int> entry{"entry", [&](Ref& ref) {
                                  refresh = [ref]() mutable { ref.invalidateSelf(); };
                                  return ++runs;
                              }};
    ProviderContainer container(timers);
    EXPECT_EQ(container.read(entry), 1);
    refresh();
    EXPECT_EQ(container.read(entry), 2);
}

TEST_F(Invalidation, DependantsOfDependantsAreRebuiltAndCleanedUp)
{
    int base = 1;
    int middleCleanups = 0;
    const Provider<int> source{"source", [&](Ref&) { return base; }};
    const Provider<int> middle{"middle", [&](Ref& ref) {
                                   ref.onDispose([&]() { ++middleCleanups; });
                                   return ref.watch(source) + 1;
                               }};
    const Provider<int> top{"top", [&](Ref& ref) { return ref.watch(middle) + 1; }};
    ProviderContainer container(timers);
    EXPECT_EQ(container.read(top), 3);
    base = 10;
    container.invalidate(source);
    EXPECT_EQ(middleCleanups, 1);
    EXPECT_EQ(container.read(top), 12);
}

using Lifetimes = Fixture;

TEST_F(Lifetimes, UnobservedAutoDisposeEntryIsDroppedWithItsCleanUpsButKeptOneStays)
{
    int autoCleanups = 0;
    int keptCleanups = 0;
    const Provider<int> transient{"transient",
                                  [&](Ref& ref) {
                                      ref.onDispose([&]() { ++autoCleanups; });
                                      return 1;
                                  },
                                  Lifetime::AutoDispose};
    const Provider<int> kept{"kept", [&](Ref& ref) {
                                 ref.onDispose([&]() { ++keptCleanups; });
                                 return 2;
                             }};
    ProviderContainer container(timers);
    container.read(transient);
    container.read(kept);
    drainEvents();
    EXPECT_FALSE(container.exists(transient));
    EXPECT_EQ(autoCleanups, 1);
    EXPECT_TRUE(container.exists(kept));
    EXPECT_EQ(keptCleanups, 0);
}

TEST_F(Lifetimes, ListenerKeepsAutoDisposeChainAliveUntilItCloses)
{
    int leafCleanups = 0;
    const Provider<int> leaf{"leaf",
                             [&](Ref& ref) {
                                 ref.onDispose([&]() { ++leafCleanups; });
                                 return 1;
                             },
                             Lifetime::AutoDispose};
    const Provider<int> screen{"screen", [&](Ref& ref) { return ref.watch(leaf) + 1; }, Lifetime::AutoDispose};
    ProviderContainer container(timers);
    auto subscription = container.listen(screen);
    drainEvents();
    EXPECT_TRUE(container.exists(screen));
    EXPECT_TRUE(container.exists(leaf));
    subscription.close();
    drainEvents();
    EXPECT_FALSE(container.exists(screen));
    EXPECT_FALSE(container.exists(leaf));
    EXPECT_EQ(leafCleanups, 1);
}

TEST_F(Lifetimes, ContainerDestructionRunsCleanUpsOfKeptEntries)
{
    int cleanups = 0;
    const Provider<int> kept{"kept", [&](Ref& ref) {
                                 ref.onDispose([&]() { ++cleanups; });
                                 return 1;
                             }};
    {
        ProviderContainer container(timers);
        container.read(kept);
    }
    EXPECT_EQ(cleanups, 1);
}

using Families = Fixture;

TEST_F(Families, MembersAreKeyedByValueAndNamedWithTheirArgument)
{
    int runs = 0;
    const ProviderFamily<Provider<std::string>, std::pair<double, QString>> payment{
        "paymentViewModelProvider", [&](Ref&, const std::pair<double, QString>& key) {
            ++runs;
            return key.second.toStdString() + std::to_string(key.first);
        }};
    ProviderContainer container(timers);
    auto a = container.listen(payment({30.5, "pt"}));
    auto b = container.listen(payment({30.5, QStringLiteral("pt")}));
    auto c = container.listen(payment({12.0, "en"}));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(container.entryNames(),
              (std::vector<std::string>{"paymentViewModelProvider(12, en)", "paymentViewModelProvider(30.5, pt)"}));
    c.close();
    drainEvents();
    EXPECT_FALSE(container.exists(payment({12.0, "en"})));
    EXPECT_TRUE(container.exists(payment({30.5, "pt"})));
}

using AsyncEntries = Fixture;

TEST_F(AsyncEntries, GoFromLoadingToDataAndFutureWaitsForIt)
{
    const FutureProvider<int> answer{"answer", [](Ref) -> QCoro::Task<int> {
                                         auto turn = nextTurn();
                                         co_await turn;
                                         co_return 42;
                                     }};
    ProviderContainer container(timers);
    EXPECT_TRUE(container.read(answer).isLoading());
    EXPECT_EQ(zelbo::waitFor(container.future(answer)), 42);
    EXPECT_TRUE(container.read(answer).hasValue());
    EXPECT_EQ(container.read(answer).value(), 42);
}

TEST_F(AsyncEntries, ErrorIsHeldAndRethrownByFuture)
{
    const FutureProvider<int> broken{"broken", [](Ref) -> QCoro::Task<int> {
                                         auto turn = nextTurn();
                                         co_await turn;
                                         throw zelbo::ZelboException("no route");
                                     }};
    ProviderContainer container(timers);
    EXPECT_THROW(zelbo::waitFor(container.future(broken)), zelbo::ZelboException);
    const auto state = container.read(broken);
    ASSERT_TRUE(state.hasError());
    EXPECT_EQ(state.errorText(), "Exception: no route");
}

TEST_F(AsyncEntries, WatchFutureDependantIsRebuiltWhenSourceIsRecomputedOnly)
{
    int config = 1;
    int serviceRuns = 0;
    std::vector<int> disposed;
    const FutureProvider<int> configEntry{"config", [&](Ref) -> QCoro::Task<int> {
                                              auto turn = nextTurn();
                                              co_await turn;
                                              co_return config;
                                          }};
    const FutureProvider<int> service{"service", [&](Ref ref) -> QCoro::Task<int> {
                                          ++serviceRuns;
                                          auto configRead = ref.watchFuture(configEntry);
                                          const int value = co_await configRead;
                                          ref.onDispose([&disposed, value]() { disposed.push_back(value); });
                                          co_return value * 100;
                                      }};
    ProviderContainer container(timers);
    EXPECT_EQ(zelbo::waitFor(container.future(service)), 100);
    EXPECT_EQ(serviceRuns, 1) << "the source settling must not rebuild a future watcher";
    config = 2;
    container.invalidate(configEntry);
    EXPECT_EQ(disposed, std::vector<int>{1});
    EXPECT_EQ(zelbo::waitFor(container.future(service)), 200);
    EXPECT_EQ(serviceRuns, 2);
}

TEST_F(AsyncEntries, AutoDisposeEntryStaysAliveWhileItsFutureIsAwaited)
{
    int cleanups = 0;
    const FutureProvider<bool> once{"once",
                                    [&](Ref ref) -> QCoro::Task<bool> {
                                        ref.onDispose([&]() { ++cleanups; });
                                        auto turn = nextTurn();
                                        co_await turn;
                                        auto secondTurn = nextTurn();
                                        co_await secondTurn;
                                        co_return true;
                                    },
                                    Lifetime::AutoDispose};
    ProviderContainer container(timers);
    EXPECT_TRUE(zelbo::waitFor(container.future(once)));
    drainEvents();
    EXPECT_EQ(cleanups, 1);
    EXPECT_FALSE(container.exists(once));
}

using Retry = Fixture;

TEST_F(Retry, FailedEntryIsRetriedTenTimesWithDoublingDelaysCappedAtSixPointFourSeconds)
{
    int attempts = 0;
    const FutureProvider<int> flaky{"flaky", [&](Ref) -> QCoro::Task<int> {
                                        ++attempts;
                                        auto turn = nextTurn();
                                        co_await turn;
                                        throw std::runtime_error("down");
                                    }};
    ProviderContainer container(timers);
    auto subscription = container.listen(flaky);
    for (int i = 0; i < 20; ++i) {
        drainEvents();
        timers->advance(10s);
    }
    drainEvents();
    EXPECT_EQ(attempts, 11) << "the first computation plus ten retries";
    using ms = std::chrono::milliseconds;
    EXPECT_EQ(timers->delays(), (std::vector<ms>{ms(200), ms(400), ms(800), ms(1600), ms(3200), ms(6400), ms(6400),
                                                 ms(6400), ms(6400), ms(6400)}));
}

TEST_F(Retry, RecoveringEntryStopsRetryingAndShowsItsData)
{
    int attempts = 0;
    const FutureProvider<int> flaky{"flaky", [&](Ref) -> QCoro::Task<int> {
                                        auto turn = nextTurn();
                                        co_await turn;
                                        if (++attempts < 3)
                                            throw std::runtime_error("not yet");
                                        co_return 7;
                                    }};
    ProviderContainer container(timers);
    auto subscription = container.listen(flaky);
    for (int i = 0; i < 5; ++i) {
        drainEvents();
        timers->advance(1s);
    }
    drainEvents();
    EXPECT_EQ(attempts, 3);
    ASSERT_TRUE(container.read(flaky).hasValue());
    EXPECT_EQ(container.read(flaky).value(), 7);
    EXPECT_EQ(timers->pendingCount(), 0u);
}

TEST_F(Retry, ProgrammingErrorsAreNeverRetried)
{
    int syncAttempts = 0;
    int asyncAttempts = 0;
    const Provider<int> buggy{"buggy", [&](Ref&) -> int {
                                  ++syncAttempts;
                                  throw zelbo::ProgrammingError("bug");
                              }};
    const FutureProvider<int> buggyAsync{"buggyAsync", [&](Ref) -> QCoro::Task<int> {
                                             ++asyncAttempts;
                                             auto turn = nextTurn();
                                             co_await turn;
                                             throw std::out_of_range("index");
                                         }};
    ProviderContainer container(timers);
    EXPECT_THROW(container.read(buggy), zelbo::ProgrammingError);
    EXPECT_THROW(zelbo::waitFor(container.future(buggyAsync)), std::out_of_range);
    timers->advance(60s);
    drainEvents();
    EXPECT_EQ(syncAttempts, 1);
    EXPECT_EQ(asyncAttempts, 1);
    EXPECT_EQ(timers->pendingCount(), 0u);
}

TEST_F(Retry, SynchronousFailureIsRetriedToo)
{
    int attempts = 0;
    const Provider<int> flaky{"flaky", [&](Ref&) -> int {
                                  if (++attempts < 2)
                                      throw std::runtime_error("busy");
                                  return 5;
                              }};
    ProviderContainer container(timers);
    EXPECT_THROW(container.read(flaky), std::runtime_error);
    timers->advance(200ms);
    EXPECT_EQ(container.read(flaky), 5);
}

using Overrides = Fixture;

TEST_F(Overrides, OverriddenRuleReplacesTheDeclaredOne)
{
    const Provider<int> real{"real", [](Ref&) { return 1; }};
    const FutureProvider<int> realAsync{"realAsync", [](Ref) -> QCoro::Task<int> { co_return 1; }};
    ProviderContainer container(timers);
    container.overrideWith(real, std::function<int(Ref&)>([](Ref&) { return 2; }));
    container.overrideWith(realAsync, std::function<QCoro::Task<int>(Ref)>([](Ref) -> QCoro::Task<int> { co_return 3; }));
    EXPECT_EQ(container.read(real), 2);
    EXPECT_EQ(zelbo::waitFor(container.future(realAsync)), 3);
}

using Cycles = Fixture;

TEST_F(Cycles, CircularDependencyIsAProgrammingError)
{
    std::function<int(Ref&)> backEdge;
    const Provider<int> a{"a", [&](Ref& ref) { return backEdge(ref); }};
    const Provider<int> b{"b", [&](Ref& ref) { return ref.watch(a); }};
    backEdge = [&](Ref& ref) { return ref.watch(b); };
    ProviderContainer container(timers);
    EXPECT_THROW(container.read(a), zelbo::ProgrammingError);
}

TEST_F(AsyncEntries, RuleThatNeverSuspendsNotifiesListenersThatReadItBack)
{
    const FutureProvider<int> immediate{"immediate", [](Ref) -> QCoro::Task<int> { co_return 9; }};
    ProviderContainer container(timers);
    std::vector<int> seen;
    auto subscription = container.listen(immediate, [&]() {
        const auto state = container.read(immediate);
        if (state.hasValue())
            seen.push_back(state.value());
    });
    drainEvents();
    EXPECT_EQ(seen, std::vector<int>{9});
}
