/*
 * Runs the program as a child process and hands back its exit code and both output streams.
 * modeEnvironment lays a mode's variables over the test's own environment; callers may still
 * insert or remove some before passing the result to runMode.
 */
#pragma once

#include "support/TestEnvironment.h"
#include "BuildPaths.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <utility>

// The program run in one developer mode, to its end, with its standard streams kept.
struct ModeRun {
    // Meaningful once finished is true; a crash, or the kill at the time limit, reads -1.
    int status = -1;
    bool finished = false;
    QString out;
    QString err;
};

inline QProcessEnvironment modeEnvironment(const QList<std::pair<QString, QString>>& variables)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : variables)
        environment.insert(name, value);
    return environment;
}

inline ModeRun runMode(const QProcessEnvironment& environment, int limitMilliseconds = int(peerDeadline.count()))
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QV_PROGRAM_PATH), {});
    ModeRun run;
    // The limit counts from the moment the program has started, as the first wait has none.
    run.finished = process.waitForStarted(-1) && process.waitForFinished(limitMilliseconds);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(-1);
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
