/*
 * Drives a connectivity monitor by hand to pin down when coming online counts. Some tests pass
 * states and times straight to update(); others start the monitor and push a state through the
 * handler it gave to a fake path source, so the report takes the monitor's own queue. The last
 * tests turn to the system path source: which interfaces count as usable, and that it keeps
 * probing when NetworkManager cannot answer.
 */
#include "account/sync/ConnectivityMonitor.h"

#include "account/sync/NetworkPathSource.h"
#include "account/sync/SystemNetworkPathSource.h"
#include "platform/DispatchQueue.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

namespace {

// A path source the test drives; counts how often it was started.
class FakePathSource final : public NetworkPathSource {
public:
    // Both references point at variables of the test, because the source moves into the monitor
    // and can no longer be reached from outside.
    explicit FakePathSource(std::atomic<int>& starts, Handler& handler)
        : m_starts(starts)
        , m_handler(handler)
    {
    }
    void start(Handler handler) override
    {
        ++m_starts;
        // Kept outside the source, the handler can still be called after the monitor and this
        // source are destroyed.
        m_handler = std::move(handler);
    }

private:
    std::atomic<int>& m_starts;
    Handler& m_handler;
};

const QDateTime t0(QDate(2025, 3, 14), QTime(9, 0), QTimeZone::utc());

TEST(ConnectivityMonitor, comingOnlineIsDebounced)
{
    struct Step {
        double second;
        bool online;
        // Expected result of update() for this step; the steps with true add up to the row's
        // callbacks.
        bool counted;
    };
    struct Row {
        const char* name;
        QList<Step> steps;
        int callbacks;
    };
    // The debounce is 3 s and runs from the last counted arrival, not from going offline: counted
    // at 0, offline at 2, online at 3 counts again because 3 - 0 reaches the limit, while online
    // at 2 falls short. A repeated online state does not count even 10 s later, as no offline
    // state came between.
    const Row rows[] = {
        { "first satisfied path calls back", { { 0, true, true } }, 1 },
        { "launch offline, later online", { { 0, false, false }, { 5, true, true } }, 1 },
        { "back within the debounce", { { 0, true, true }, { 1, false, false }, { 2, true, false } }, 1 },
        { "back after exactly the debounce", { { 0, true, true }, { 2, false, false }, { 3, true, true } }, 2 },
        { "two satisfied updates", { { 0, true, true }, { 10, true, false } }, 1 },
        { "offline only", { { 0, false, false }, { 1, false, false } }, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::atomic<int> starts = 0;
        NetworkPathSource::Handler handler;
        ManualClock clock;
        // The monitor is not started, so the only states it sees are those passed to update().
        ConnectivityMonitor monitor(3.0, std::make_unique<FakePathSource>(starts, handler), clock);
        int callbacks = 0;
        monitor.setOnBecameOnline([&callbacks] { ++callbacks; });
        for (const Step& step : row.steps) {
            EXPECT_EQ(monitor.update(step.online, t0.addMSecs(qint64(step.second * 1000))), step.counted)
                << step.second;
            EXPECT_EQ(monitor.isOnline(), step.online);
        }
        EXPECT_EQ(callbacks, row.callbacks);
    }
}

TEST(ConnectivityMonitor, withoutACallbackAComingOnlineStillStartsTheDebounce)
{
    std::atomic<int> starts = 0;
    NetworkPathSource::Handler handler;
    ManualClock clock;
    ConnectivityMonitor monitor(3.0, std::make_unique<FakePathSource>(starts, handler), clock);
    // Counts as an arrival at 0 s though nobody is told, so the callback set afterwards stays
    // silent at 2 s, inside the 3 s debounce.
    EXPECT_TRUE(monitor.update(true, t0));
    int callbacks = 0;
    monitor.setOnBecameOnline([&callbacks] { ++callbacks; });
    EXPECT_FALSE(monitor.update(false, t0.addSecs(1)));
    EXPECT_FALSE(monitor.update(true, t0.addSecs(2)));
    EXPECT_EQ(callbacks, 0);
}

TEST(ConnectivityMonitor, startsOnceAndReportsOnItsOwnQueue)
{
    std::atomic<int> starts = 0;
    NetworkPathSource::Handler handler;
    ManualClock clock;
    ConnectivityMonitor monitor(3.0, std::make_unique<FakePathSource>(starts, handler), clock);
    std::promise<QString> called;
    // A promise takes one value and throws on a second, so this also relies on a single callback
    // for the single report below.
    monitor.setOnBecameOnline([&called] { called.set_value(DispatchQueue::currentLabel()); });
    monitor.start();
    monitor.start();
    EXPECT_EQ(starts, 1);
    ASSERT_TRUE(handler);
    handler(true);
    auto future = called.get_future();
    // The callback runs on the monitor's queue, so the test waits for it; readiness is asserted
    // first because get() would otherwise block without limit.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(future.get(), "quenvale.connectivity");
}

TEST(ConnectivityMonitor, anUpdateAfterTheMonitorIsGoneIsIgnored)
{
    std::atomic<int> starts = 0;
    NetworkPathSource::Handler handler;
    ManualClock clock;
    int callbacks = 0;
    {
        ConnectivityMonitor monitor(3.0, std::make_unique<FakePathSource>(starts, handler), clock);
        monitor.setOnBecameOnline([&callbacks] { ++callbacks; });
        monitor.start();
    }
    // The handler has outlived its monitor, as a late report could; the call must reach neither
    // the destroyed monitor nor the callback.
    handler(true);
    EXPECT_EQ(callbacks, 0);
}

TEST(SystemNetworkPathSource, onlyARunningNonLoopbackInterfaceWithARoutableAddressCounts)
{
    // The machine's own interfaces: loopback alone never counts.
    QList<QNetworkInterface> loopbackOnly;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces())
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            loopbackOnly.append(interface);
    // This holds even if the machine lists no loopback interface, since an empty list is not
    // usable either.
    EXPECT_FALSE(SystemNetworkPathSource::anyUsableInterface(loopbackOnly));
    EXPECT_FALSE(SystemNetworkPathSource::anyUsableInterface({}));
}

// A machine without NetworkManager: the GLib backend would load and report its first state for ever; the
// interfaces are probed again and again instead, so coming online is seen.
TEST(SystemNetworkPathSource, WithoutNetworkManagerTheInterfacesAreProbedPeriodically)
{
    // No system bus answers here, so NetworkManager cannot either, whatever the machine runs.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quenvale-no-system-bus");
    SystemNetworkPathSource source(std::chrono::milliseconds(20));
    std::mutex mutex;
    std::condition_variable reported;
    int reports = 0;
    source.start([&](bool) {
        std::lock_guard guard(mutex);
        ++reports;
        reported.notify_all();
    });
    std::unique_lock lock(mutex);
    // One report could be just the initial state; three need repeated probes, and must come even
    // if the state stays the same.
    EXPECT_TRUE(reported.wait_for(lock, peerDeadline, [&] { return reports >= 3; }))
        << "the network state was read once and never again";
}

} // namespace
