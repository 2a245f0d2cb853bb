#include "platform/Log.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/DispatchQueue.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace qv {
namespace {
DispatchQueue& logQueue()
{
    static DispatchQueue* queue = new DispatchQueue(QStringLiteral("quenvale.log")); // lives for the process
    return *queue;
}
} // namespace

QString logFilePath()
{
    static const QString path = [] {
        const QString folder = logsDirectory();
        QDir().mkpath(folder);
        return folder + QStringLiteral("/Quenvale.log");
    }();
    return path;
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

} // namespace qv
