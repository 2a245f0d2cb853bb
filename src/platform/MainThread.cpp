#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>

void onMain(QObject* context, std::function<void()> fn)
{
    auto* app = QCoreApplication::instance();
    if (!context || !app)
        return;
    // Queued on the application object, not on the context: a context living on another thread would
    // otherwise run fn there. The context only decides whether fn still runs.
    QMetaObject::invokeMethod(
        app,
        [guard = QPointer<QObject>(context), fn = std::move(fn)] {
            if (guard)
                fn();
        },
        Qt::QueuedConnection);
}

void onMain(std::function<void()> fn)
{
    onMain(QCoreApplication::instance(), std::move(fn));
}

void onMainAndWait(const std::function<void()>& fn)
{
    auto* app = QCoreApplication::instance();
    if (!app || isMainThread()) {
        fn();
        return;
    }
    // Kept when the queued call goes, run or dropped, as a blocking connection's wait ends; through a
    // std::promise, which the ThreadSanitizer build follows (it cannot see Qt's semaphore), so what fn wrote
    // is ordered before the caller reads it there too.
    struct Done {
        std::promise<void> promise;
        ~Done() { promise.set_value(); }
    };
    auto done = std::make_shared<Done>();
    std::future<void> finished = done->promise.get_future();
    QMetaObject::invokeMethod(app, [&fn, done = std::move(done)] { fn(); }, Qt::QueuedConnection);
    finished.wait();
}

bool isMainThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void requireMainThread(const char* what)
{
    if (!isMainThread()) {
        std::fprintf(stderr, "%s must run on the main thread\n", what);
        std::abort();
    }
}
