#include "platform/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Qt turns timers of 2 s or more into coarse ones (±5 %): a scenario with steps 50 ms apart at 4 s would
// run them out of order. Every timer of the main scheduler is precise, long or short.
TEST(MainScheduler, TimersArePreciseAtAnyDelay)
{
    Scheduler& scheduler = Scheduler::main();
    bool ran = false;
    const auto longToken = scheduler.schedule(4050ms, [] {});
    scheduler.schedule(0ms, [&ran] { ran = true; });
    QElapsedTimer elapsed;
    elapsed.start();
    while (!ran && elapsed.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(ran);
    int timers = 0;
    for (const QTimer* timer : QCoreApplication::instance()->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
        if (!timer->isActive())
            continue;
        ++timers;
        EXPECT_EQ(timer->timerType(), Qt::PreciseTimer) << timer->interval();
    }
    EXPECT_GE(timers, 1);
    scheduler.cancel(longToken);
}

} // namespace
