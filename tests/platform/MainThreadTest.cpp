#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
// Runs the main thread's event loop until done says so (a bound only so a lost call fails, not hangs).
template <typename Done> bool processEventsUntil(Done done)
{
    for (int i = 0; i < 3000 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return done();
}

// A context object living on a running worker thread.
class WorkerContext {
public:
    WorkerContext()
    {
        m_thread.start();
        m_object = new QObject;
        m_object->moveToThread(&m_thread);
    }
    ~WorkerContext()
    {
        QMetaObject::invokeMethod(
            m_object, [object = m_object] { delete object; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QObject* object() const { return m_object; }

private:
    QThread m_thread;
    QObject* m_object = nullptr;
};
} // namespace

TEST(OnMain, RunsOnTheMainThreadWhateverThreadTheContextLivesOn)
{
    WorkerContext context;
    QThread* ranOn = nullptr;
    onMain(context.object(), [&] { ranOn = QThread::currentThread(); });
    ASSERT_TRUE(processEventsUntil([&] { return ranOn != nullptr; }));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());

    // A context destroyed before the call drops it.
    std::atomic<bool> ran { false };
    QObject* doomed = new QObject;
    onMain(doomed, [&] { ran = true; });
    delete doomed;
    bool later = false;
    onMain([&] { later = true; });
    ASSERT_TRUE(processEventsUntil([&] { return later; }));
    EXPECT_FALSE(ran);
}

// From another thread the call runs on the main thread and the caller goes on once it ran, seeing what it
// wrote; on the main thread it runs inline.
TEST(OnMain, AndWaitRunsOnTheMainThreadAndHandsItsWritesBack)
{
    std::thread::id ranOn;
    int value = 0;
    std::atomic<bool> returned { false };
    std::thread caller([&] {
        onMainAndWait([&] {
            ranOn = std::this_thread::get_id();
            value = 42;
        });
        EXPECT_EQ(value, 42);
        returned = true;
    });
    const bool done = processEventsUntil([&] { return returned.load(); });
    caller.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    bool inlineRan = false;
    onMainAndWait([&] { inlineRan = true; });
    EXPECT_TRUE(inlineRan);
}
