#include "platform/Log.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/DispatchQueue.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdlib>

namespace qv {
namespace {
DispatchQueue& logQueue()
{
    // Lives for the process; lines queued before exit are written before static objects go away.
    static DispatchQueue* queue = [] {
        auto* created = new DispatchQueue(QStringLiteral("quenvale.log"));
        std::atexit([] { flushLog(); });
        return created;
    }();
    return *queue;
}
} // namespace

QString logFilePath()
{
    // Never destroyed: the log thread may still read it while the process exits.
    static const QString* path = [] {
        const QString folder = logsDirectory();
        QDir().mkpath(folder);
        return new QString(folder + QStringLiteral("/Quenvale.log"));
    }();
    return *path;
}

void log(const QString& message)
{
    logQueue().async([message] { writeLogLine(message); });
}

void writeLogLine(const QString& message)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    const QByteArray line = (QLatin1Char('[') + stamp + QStringLiteral("] ") + message + QLatin1Char('\n')).toUtf8();
    QFile file(logFilePath());
    // Append only: the log never replaces an existing file.
    if (file.exists() && file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(line);
        return;
    }
    if (!file.exists())
        (void)writeFileAtomically(logFilePath(), line);
}

void flushLog()
{
    logQueue().sync([] {});
}

void installQtMessageHandler()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        const char* kind = "debug";
        switch (type) {
        case QtDebugMsg:
            kind = "debug";
            break;
        case QtInfoMsg:
            kind = "info";
            break;
        case QtWarningMsg:
            kind = "warning";
            break;
        case QtCriticalMsg:
            kind = "critical";
            break;
        case QtFatalMsg:
            kind = "fatal";
            break;
        }
        log(QStringLiteral("qt %1: %2").arg(QLatin1String(kind), message));
        // Qt aborts after a fatal message: the line must be on disk first.
        if (type == QtFatalMsg)
            flushLog();
    });
}

} // namespace qv
