#pragma once

#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <functional>

// Helpers for the tests that drive real desktop peers (X server, sound server, helper windows).

// Waits for a condition while the main event loop keeps running (the facilities signal through it),
// up to the peer deadline: a loaded machine can take many seconds to deliver an event.
inline bool waitFor(const std::function<bool()>& condition, int ms = int(peerDeadline.count()))
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// Lets the event loop run for a while.
inline void pump(int ms)
{
    waitFor([] { return false; }, ms);
}

// The whole file as UTF-8 text; empty when it cannot be read.
inline QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The build tree; without it, three levels above a test that lives in <build>/tests/<name>/<sub>.
inline QString buildDir()
{
    return binaryDir().isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../../..") : binaryDir();
}
