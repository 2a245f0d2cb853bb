#include "platform/DispatchQueue.h"

#include <gtest/gtest.h>

#include <QString>

#include <mutex>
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
    DispatchQueue queue(QStringLiteral("quenvale.test"));
    queue.asyncAfter(std::chrono::milliseconds(60), [&] { order.push_back(QStringLiteral("late")); });
    queue.asyncAfter(std::chrono::milliseconds(10), [&] { order.push_back(QStringLiteral("early")); });
    queue.async([&] { queue.sync([&] { order.push_back(QStringLiteral("nested")); }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    queue.sync([] {});
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("nested"), QStringLiteral("early"), QStringLiteral("late")}));
}
