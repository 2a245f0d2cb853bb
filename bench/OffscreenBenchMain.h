#pragma once

#include "platform/ProcessExit.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// The main of a benchmark that paints views: offscreen, and never the user's own settings or log.
inline int runOffscreenBenchmarks(int argc, char** argv)
{
    QTemporaryDir home;
    for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME" })
        qputenv(name, QDir(home.path()).filePath(QString::fromLatin1(name)).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Work a case left on a queue that lives for the process (the home's figures) ends before the statics it
    // reads are destroyed.
    return leaveProcess(0);
}
