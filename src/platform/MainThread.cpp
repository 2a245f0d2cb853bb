#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cstdio>
#include <cstdlib>

void onMain(QObject* context, std::function<void()> fn)
{
    if (!context)
        return;
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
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
