#include "platform/Log.h"
#include "platform/LogValue.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/DispatchQueue.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace qv {
namespace {
std::atomic<qint64> g_waiting { 0 };
std::atomic<qint64> g_dropped { 0 };

// "yyyy-MM-dd HH:mm:ss.SSS" in local time, with the C library alone: the exit handler writes the last
// lines after Qt's date and locale data may already be gone.
QByteArray localStamp()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local {};
    ::localtime_r(&now.tv_sec, &local);
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
        local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, int(now.tv_nsec / 1000000));
    return QByteArray(text, std::min(length, int(sizeof text) - 1));
}

// Control characters would corrupt the file for readers (a NUL ends the text for many tools); they are
// written as \xHH. Line feeds stay: a message of several lines is several physical lines.
QByteArray escapedUtf8(const QString& message)
{
    const QByteArray utf8 = message.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7f) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out.append(escape, 4);
        } else {
            out.append(c);
        }
    }
    return out;
}
void writeDroppedLine(qint64 dropped)
{
    if (dropped > 0)
        writeLogLine(QStringLiteral("log: %1 righe scartate, coda piena").arg(dropped));
}
} // namespace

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

QString logValue(const QString& value)
{
    QString out = value;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    out.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    out.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    out.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    out.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return out;
}

void log(const QString& message)
{
    // A burst faster than the disk drops lines instead of growing without bound; the next line taken
    // (or the next flush) first says how many were dropped.
    if (g_waiting.fetch_add(1) >= kMaxWaitingLogLines) {
        g_waiting.fetch_sub(1);
        g_dropped.fetch_add(1);
        return;
    }
    const qint64 dropped = g_dropped.exchange(0);
    const bool queued = logQueue().async([message, dropped] {
        g_waiting.fetch_sub(1);
        writeDroppedLine(dropped);
        writeLogLine(message);
    });
    if (!queued) {
        g_waiting.fetch_sub(1);
        g_dropped.fetch_add(dropped);
    }
}

void writeLogLine(const QString& message)
{
    const QByteArray line = '[' + localStamp() + "] " + escapedUtf8(message) + '\n';
    // Append only: the log never replaces an existing file.
    FileError ignored; // nowhere to log that the log failed
    (void)appendToFileBuffered(logFilePath(), line, ignored);
}

void flushLog()
{
    logQueue().sync([] { writeDroppedLine(g_dropped.exchange(0)); });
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
