#include "platform/DispatchQueue.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

TEST(DispatchQueue, RunsBlocksInSubmissionOrderOffTheCaller)
{
    std::vector<int> order;
    std::mutex mutex;
    DispatchQueue queue(QStringLiteral("quenvale.test"));
    for (int i = 0; i < 50; ++i)
        queue.async([&, i] {
            EXPECT_TRUE(queue.isCurrent());
            EXPECT_EQ(DispatchQueue::currentLabel(), QStringLiteral("quenvale.test"));
            std::lock_guard lock(mutex);
            order.push_back(i);
        });
    queue.sync([] {});
    ASSERT_EQ(order.size(), 50u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_FALSE(queue.isCurrent());
}

TEST(DispatchQueue, DelayedBlocksRunByDueTimeAndSyncFromInsideDoesNotDeadlock)
{
    std::vector<QString> order;
    std::promise<void> lateRan;
    DispatchQueue queue(QStringLiteral("quenvale.test"));
    queue.asyncAfter(std::chrono::milliseconds(60), [&] {
        order.push_back(QStringLiteral("late"));
        lateRan.set_value();
    });
    queue.asyncAfter(std::chrono::milliseconds(10), [&] { order.push_back(QStringLiteral("early")); });
    queue.async([&] { queue.sync([&] { order.push_back(QStringLiteral("nested")); }); });
    // The last block due runs last: whatever the machine's load, the others ran before it.
    ASSERT_EQ(lateRan.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    queue.sync([] {});
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("nested"), QStringLiteral("early"), QStringLiteral("late")}));
}

TEST(DispatchQueue, DestroyedFromItsOwnBlockFinishesTheDueWork)
{
    // The worker keeps running after its queue object is gone: it must touch none of it.
    auto finished = std::make_shared<std::promise<QString>>();
    auto* queue = new DispatchQueue(QStringLiteral("quenvale.test.self"));
    // Both blocks are queued before the first one deletes the queue.
    std::promise<void> go;
    queue->async([queue, gate = go.get_future().share()] {
        gate.wait();
        delete queue;
    });
    queue->async([finished] { finished->set_value(DispatchQueue::currentLabel()); });
    go.set_value();
    auto result = finished->get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(result.get(), QStringLiteral("quenvale.test.self"));
}

TEST(DispatchQueue, SyncOnAStoppingQueueFailsAtOnce)
{
    auto* queue = new DispatchQueue(QStringLiteral("quenvale.test.stop"));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> blocking;
    queue->async([&] {
        blocking.set_value();
        released.wait();
    });
    blocking.get_future().wait();
    // The destructor waits for the running block; meanwhile the queue (still whole) takes no more work.
    std::thread destroyer([queue] { delete queue; });
    bool stopping = false;
    for (int i = 0; i < 6000 && !(stopping = !queue->async([] {})); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(stopping) << "the queue never started stopping";
    // From a helper thread, so a sync that waits for ever fails the test instead of hanging it.
    auto answered = std::make_shared<std::promise<bool>>();
    auto ran = std::make_shared<std::atomic<bool>>(false);
    std::thread([queue, answered, ran] { answered->set_value(queue->sync([ran] { *ran = true; })); }).detach();
    auto answer = answered->get_future();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "sync waited for ever";
    EXPECT_FALSE(answer.get());
    EXPECT_FALSE(*ran);
    release.set_value();
    destroyer.join();
}

// Before the process ends it waits for work under way and work that is due, on every queue, also on one
// that is never destroyed, but not for delayed work; a block that does not finish is named, not waited for.
TEST(DispatchQueue, SettlingWaitsForDueWorkOnEveryQueueWithinTheBound)
{
    auto* leaked = new DispatchQueue(QStringLiteral("quenvale.test-leaked"));
    DispatchQueue owned(QStringLiteral("quenvale.test-owned"));
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<int> finished { 0 };
    leaked->async([gate, &finished] {
        gate.wait();
        ++finished;
    });
    leaked->async([&finished] { ++finished; });
    owned.asyncAfter(std::chrono::hours(1), [] { ADD_FAILURE() << "delayed work is not run to settle"; });

    const QStringList stuck = DispatchQueue::settleAll(std::chrono::milliseconds(100));
    EXPECT_TRUE(stuck.contains(QStringLiteral("quenvale.test-leaked"))) << stuck.join(u", ").toStdString();
    EXPECT_FALSE(stuck.contains(QStringLiteral("quenvale.test-owned")));

    std::thread opener([&release] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release.set_value();
    });
    const QStringList busy = DispatchQueue::settleAll(std::chrono::seconds(10));
    opener.join();
    EXPECT_FALSE(busy.contains(QStringLiteral("quenvale.test-leaked")));
    EXPECT_EQ(finished.load(), 2) << "settled only once the due block after the running one ran too";
}

// A child process started while the worker runs (Qt starts it in the parent's memory until it runs its
// program) changes nothing in the hand-overs that follow: the caller's write before the block and the
// block's write before the caller goes on stay ordered. The ThreadSanitizer build checks exactly that.
TEST(DispatchQueue, HandOversAfterAChildProcessStartedStayOrdered)
{
    DispatchQueue queue(QStringLiteral("quenvale.test.child"));
    queue.sync([] {});
    int value = 1;
    QProcess child;
    child.start(QStringLiteral("/bin/true"), {});
    ASSERT_TRUE(child.waitForFinished(30000)) << child.errorString().toStdString();
    EXPECT_EQ(child.exitCode(), 0);
    value = 2;
    queue.sync([&value] { value *= 10; });
    EXPECT_EQ(value, 20);
}
