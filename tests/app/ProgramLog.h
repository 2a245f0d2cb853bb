#pragma once

#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThread>

// The log of the program these tests start (it shares the test's fresh home).
inline QString programLogText()
{
    QFile file(logsDirectory() + QStringLiteral("/Quenvale.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Waits with an upper bound only, so a missing peer cannot hang the suite.
template <class Condition> bool waitUntil(Condition condition)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 30000) {
        if (condition())
            return true;
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    return false;
}
