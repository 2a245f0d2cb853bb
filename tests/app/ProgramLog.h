#pragma once

#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

// Waits with an upper bound only, so a missing peer cannot hang the suite.
template <class Condition> bool waitUntil(Condition condition)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < peerDeadline.count()) {
        if (condition())
            return true;
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    return false;
}
