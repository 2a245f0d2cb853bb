#pragma once

#include "BuildPaths.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

// The backend program (QV_BACKEND_PATH) on a free port with a private database; stopped with the benchmark.
struct Backend {
    QTemporaryDir dir;
    QProcess process;
    QUrl base;

    // extra: options added to the command line (e.g. --trusted-proxy ADDR).
    bool start(const QStringList& extra = {})
    {
        process.start(QStringLiteral(QV_BACKEND_PATH),
            QStringList { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--database"),
                dir.filePath("b.sqlite") }
                + extra);
        QDeadlineTimer deadline(std::chrono::seconds(60));
        while (!deadline.hasExpired() && process.state() != QProcess::NotRunning) {
            if (process.canReadLine()) {
                const QByteArray line = process.readLine().trimmed();
                const qsizetype at = line.indexOf("listening on ");
                if (at >= 0) {
                    base = QUrl(QString::fromUtf8(line.mid(at + 13)));
                    return base.isValid();
                }
                continue;
            }
            process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        }
        return false;
    }
    ~Backend()
    {
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
    }
};
