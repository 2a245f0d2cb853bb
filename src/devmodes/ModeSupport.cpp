/*
 * Helpers for running a mode from start to exit: checking for a screen, waiting while events are
 * still handled, reading numbers from the environment, making a private folder, printing and
 * ending the process. The waits share one short pump step, so timers and windows on the calling
 * thread keep working during them.
 */
#include "devmodes/ModeSupport.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace DevModes {

namespace {
void pumpSlice()
{
    // Without an application object there are no events to process, and the step is just the
    // sleep.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Event processing returns at once when nothing is pending; the pause keeps the waiting loops
    // from using a full core.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}
} // namespace

QString noScreenReason()
{
    // This comes first because the platform name and the screen list mean something only once a
    // GUI application exists.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QStringLiteral("nessuno schermo: niente finestre");
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return QStringLiteral("nessuno schermo: piattaforma ") + platform;
    if (QGuiApplication::screens().isEmpty())
        return QStringLiteral("nessuno schermo");
    return {};
}

void pumpFor(double seconds)
{
    // Negative times are raised to zero, and 0.25 becomes 250 ms.
    const QDeadlineTimer deadline(qint64(std::max(0.0, seconds) * 1000.0));
    while (!deadline.hasExpired())
        pumpSlice();
}

bool waitUntil(const std::function<bool()>& condition, double seconds)
{
    const QDeadlineTimer deadline(qint64(std::max(0.0, seconds) * 1000.0));
    // The condition is tested before the deadline, so it gets one try even with zero seconds, and
    // another after the last slice.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        pumpSlice();
    }
    return true;
}

double secondsFromEnvironment(const char* name, double fallback)
{
    if (!qEnvironmentVariableIsSet(name))
        return fallback;
    const QString text = qEnvironmentVariable(name);
    bool ok = false;
    // toDouble accepts surrounding blanks; a value with blanks is not a number here.
    const double value = text.toDouble(&ok);
    if (!ok || text.trimmed() != text || std::isnan(value))
        return fallback;
    return value;
}

qint64 wholeSeconds(double seconds)
{
    // The bound is well inside the range of qint64; converting a value beyond that range, or a
    // NaN, would be undefined.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9.0e15)
        return 0;
    // Rounds towards zero: 2.9 gives 2 and -1.7 gives -1.
    return qint64(std::trunc(seconds));
}

QString makePrivateFolder(const QString& prefix)
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The mask 077 covers the group and other bits: mode 0700 leaves 0 and passes, 0750 leaves 050
    // and is refused.
    struct ::stat info { };
    // The runtime folder must be the user's own and closed to others; else Qt's runtime location,
    // which it creates with mode 0700.
    if (base.isEmpty() || ::stat(QFile::encodeName(base).constData(), &info) != 0 || info.st_uid != ::geteuid()
        || (info.st_mode & 077) != 0)
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        return {};
    // mkdtemp overwrites the six X in place, so the buffer must be writable and end with them;
    // afterwards it holds the real path.
    QByteArray pattern = QFile::encodeName(QDir(base).filePath(prefix + QStringLiteral("XXXXXX")));
    if (!::mkdtemp(pattern.data())) // mkdtemp makes the folder with mode 0700
        return {};
    return QFile::decodeName(pattern);
}

void printError(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

void printOutput(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    // Output to a pipe or file is buffered in blocks, so flushing lets a reader see each line at
    // once.
    std::fflush(stdout);
}

void endProcess(int status, int drainMilliseconds)
{
    qv::flushLog();
    std::this_thread::sleep_for(std::chrono::milliseconds(drainMilliseconds));
    // The second flush picks up lines that other threads logged during the pause.
    qv::flushLog();
    // _Exit need not flush the C streams, so it is done here first.
    std::fflush(stdout);
    std::fflush(stderr);
    // Threads of the bridge may still hold a blocked script; nothing is left to tidy but the process.
    std::_Exit(status);
}

} // namespace DevModes
