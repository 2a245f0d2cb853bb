#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <cstdio>
#include <cstdlib>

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
