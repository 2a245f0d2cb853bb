/*
 * Gives each server name one log file, which the child writes and this code reads back. routeInto
 * must run before the child is spawned, since it deletes the old file and fills in the launch
 * options; reportEnd later takes its explanation from lastLines.
 */
#include "engines/ServerOutput.h"

#include "platform/AppPaths.h"
#include "platform/Log.h"
#include "platform/FileOpening.h"

#include <QDir>
#include <QFile>

namespace ServerOutput {

QString path(const QString& serverName)
{
    return logsDirectory() + QLatin1Char('/') + serverName + QStringLiteral(".log");
}

void routeInto(ChildProcess::Options& options, const QString& serverName)
{
    const QString file = path(serverName);
    QDir().mkpath(logsDirectory());
    QFile::remove(file); // the child appends: each launch starts a fresh file
    options.stdoutPath = file;
    options.stderrPath = file;
}

QStringList lastLines(const QString& serverName, int count)
{
    const std::unique_ptr<QFile> file = openFileForReading(path(serverName));
    if (!file)
        return {};
    // The end of the file is enough: a loading server writes a few kilobytes at most before it fails.
    constexpr qint64 tail = 16 * 1024;
    // The seek may land inside a line, so the first line read can be a fragment.
    if (file->size() > tail)
        file->seek(file->size() - tail);
    QStringList lines;
    for (const QByteArray& line : file->readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty())
            lines.append(text);
    }
    // With 12 lines and a count of 8 the first 4 are skipped; with fewer lines than the count, the
    // whole list is returned.
    return lines.mid(std::max<qsizetype>(0, lines.size() - count));
}

QString reportEnd(const QString& serverName, int exitCode)
{
    const QStringList lines = lastLines(serverName, 8);
    // The server's lines go in with the last arg call, so a "%1" inside them is not replaced.
    qv::log(QStringLiteral("%1 terminato da solo (codice %2); ultime righe:\n%3")
                .arg(serverName)
                .arg(exitCode)
                .arg(lines.isEmpty() ? QStringLiteral("(nessuna)") : lines.join(QLatin1Char('\n'))));
    QString reason = QStringLiteral("%1 si è chiuso all'avvio (codice %2)").arg(serverName).arg(exitCode);
    if (!lines.isEmpty())
        reason += QStringLiteral(": ") + lines.last();
    return reason;
}

} // namespace ServerOutput
