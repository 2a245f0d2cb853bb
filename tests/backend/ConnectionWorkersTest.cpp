// The workers' queue is bounded: with every worker busy it takes only so many jobs, refuses the next, and takes
// jobs again once it has room.
#include "ConnectionWorkers.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// Holds the single worker inside a job until release is set, so the queue can be filled to a known
// length, then drained, used again and shut down. The mutex guards the flags and the count that
// the test shares with the jobs.
TEST(ConnectionWorkers, TheQueueTakesSoManyJobsWhileEveryWorkerIsBusy)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool busy = false;
    bool release = false;
    int done = 0;
    {
        ConnectionWorkers workers(1, 2);
        ASSERT_TRUE(workers.enqueue([&] {
            std::unique_lock lock(mutex);
            busy = true;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
            ++done;
        }));
        {
            // Until the worker has picked up the first job, that job may still fill one of the two
            // waiting places, and the second count would be refused.
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return busy; });
        }
        const auto count = [&] {
            std::lock_guard guard(mutex);
            ++done;
            changed.notify_all();
        };
        EXPECT_TRUE(workers.enqueue(count));
        EXPECT_TRUE(workers.enqueue(count));
        EXPECT_FALSE(workers.enqueue(count)) << "a third job waiting";
        {
            std::lock_guard guard(mutex);
            release = true;
        }
        changed.notify_all();
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return done >= 3; });
        }
        EXPECT_TRUE(workers.enqueue(count)) << "room again";
        workers.shutdown();
        EXPECT_FALSE(workers.enqueue(count)) << "ending";
    }
    // The held job, the two that waited and the one taken before shutdown: accepted jobs finish,
    // the two refused never run.
    EXPECT_EQ(done, 4);
}

} // namespace
