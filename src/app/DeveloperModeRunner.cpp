/*
 * Runs the developer mode a switch selected and returns the exit status. run() looks up the
 * routine, reports a missing one on stderr and in the log, or else starts it and ends the way the
 * switch says.
 */
#include "app/DeveloperModeRunner.h"

#include "platform/Log.h"
#include "uikit/UIShots.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <thread>

DeveloperModeRunner::Mode DeveloperModeRunner::routineFor(DeveloperMode mode)
{
    // Each mode's owner adds its routine here when it lands.
    switch (mode) {
    case DeveloperMode::uiShots:
        return [](const DeveloperSwitch&) { UIShots::run(); };
    // A mode without a case gets an empty function, which run() turns into the printed line and
    // status 2.
    default:
        return {};
    }
}

QString DeveloperModeRunner::unavailableLine(const DeveloperSwitch& chosen)
{
    return QStringLiteral("sviluppo: la modalità %1 (%2) non è ancora disponibile in questa build")
        .arg(chosen.variable, developerModeName(chosen.mode));
}

int DeveloperModeRunner::run(QApplication& app, const DeveloperSwitch& chosen)
{
    const Mode routine = routineFor(chosen.mode);
    if (!routine) {
        const QString line = unavailableLine(chosen);
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        qv::log(line);
        qv::flushLog();
        return unavailableExitStatus;
    }
    qv::log(QStringLiteral("sviluppo: avvio %1 (%2)").arg(developerModeName(chosen.mode), chosen.variable));
    // A queued routine starts only once the event loop turns, so it needs an ending that reaches
    // app.exec(). It captures copies because it runs after this statement.
    if (chosen.start == ModeStart::queued)
        QTimer::singleShot(0, &app, [routine, chosen] { routine(chosen); });
    else
        routine(chosen);

    switch (chosen.end) {
    case ModeEnd::sleepThenExit:
        // Blocks this thread, so its events wait while other threads get another half second.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        qv::flushLog();
        return 0;
    case ModeEnd::exitAtOnce:
        qv::flushLog();
        return 0;
    case ModeEnd::neverReturns:
    case ModeEnd::eventLoopThenExit:
        // The loop's own exit code is dropped: the status is 0 however it ends.
        app.exec();
        qv::flushLog();
        return 0;
    }
    return 0;
}
