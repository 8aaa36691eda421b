// The hand-over of library callbacks to the application thread: one order for every target,
// nothing delivered to a receiver that is gone, and a burst that leaves room for other events.
#include "data/services/nats/nats_callback_bridge.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <memory>
#include <thread>
#include <vector>

namespace zelbo::nats_detail {
namespace {

struct Recorder : CallbackTarget {
    explicit Recorder(std::vector<int>* list) : seen(list) {}
    std::vector<int>* seen;
    bool onAppThread = true;
};

// Posts `count` deliveries from another thread, alternating between the given targets; each
// records its number in the shared list.
void postFromLibraryThread(const std::vector<void*>& closures, int count)
{
    std::thread([&] {
        for (int i = 0; i < count; ++i) {
            postToTarget(closures[std::size_t(i) % closures.size()], [i](CallbackTarget& target) {
                auto& recorder = static_cast<Recorder&>(target);
                recorder.onAppThread = recorder.onAppThread && QThread::currentThread() == QCoreApplication::instance()->thread();
                recorder.seen->push_back(i);
            });
        }
    }).join();
}

std::vector<int> upTo(int count)
{
    std::vector<int> out(std::size_t(count), 0);
    for (int i = 0; i < count; ++i)
        out[std::size_t(i)] = i;
    return out;
}

TEST(NatsCallbackBridge, DeliveriesToSeveralTargetsKeepTheOrderTheyWerePostedIn)
{
    std::vector<int> seen;
    auto a = std::make_shared<Recorder>(&seen);
    auto b = std::make_shared<Recorder>(&seen);
    CallbackRegistration ra(a), rb(b);

    postFromLibraryThread({ra.closure(), rb.closure()}, 2000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2000; }, 10000));
    EXPECT_EQ(seen, upTo(2000));
    EXPECT_TRUE(a->onAppThread && b->onAppThread);
}

TEST(NatsCallbackBridge, NothingReachesATargetThatIsGone)
{
    std::vector<int> seen;
    auto kept = std::make_shared<Recorder>(&seen);
    auto dropped = std::make_shared<Recorder>(&seen);
    CallbackRegistration rk(kept);
    void* unregistered = nullptr;
    {
        CallbackRegistration rd(dropped);
        unregistered = rd.closure();
    }
    auto late = std::make_shared<Recorder>(&seen);
    CallbackRegistration rl(late);

    // Posted while `late` is alive, delivered after it was destroyed.
    postFromLibraryThread({rk.closure(), unregistered, rl.closure()}, 9);
    late.reset();
    // Deliveries keep their order: once a last one to the kept target arrived, every one before it
    // had its turn.
    std::thread([&] {
        postToTarget(rk.closure(), [](CallbackTarget& target) { static_cast<Recorder&>(target).seen->push_back(-1); });
    }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty() && seen.back() == -1; }, 10000));
    EXPECT_EQ(seen, (std::vector<int>{0, 3, 6, -1}));
}

TEST(NatsCallbackBridge, ABurstLetsOtherEventsRunBeforeItEnds)
{
    std::vector<int> seen;
    auto target = std::make_shared<Recorder>(&seen);
    CallbackRegistration registration(target);

    postFromLibraryThread({registration.closure()}, 5000);
    // Queued after the whole burst had arrived.
    std::size_t deliveredBeforeOther = 0;
    bool otherRan = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            deliveredBeforeOther = seen.size();
            otherRan = true;
        },
        Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 5000 && otherRan; }, 10000));
    EXPECT_LT(deliveredBeforeOther, 5000u);
    EXPECT_EQ(seen, upTo(5000));
}

}  // namespace
}  // namespace zelbo::nats_detail
