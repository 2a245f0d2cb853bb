/*
 * Turns the status answer into a PaneStatus, or into no value if a field is missing, a number does
 * not parse or the tty is not under /dev/.
 */
#include "agent/terminal/PaneStatus.h"

#include <QStringList>

// For example, "0 on 4321 /dev/pts/3" gives not in mode, synchronized, pid 4321.
std::optional<PaneStatus> PaneStatus::parse(const QString& output)
{
    const QStringList pieces = output.trimmed().split(u' ', Qt::SkipEmptyParts);
    if (pieces.size() != 4)
        return std::nullopt;
    bool ok = false;
    const qlonglong mode = pieces.at(0).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    const qint32 pid = pieces.at(2).toInt(&ok);
    if (!ok || pid < 2)
        return std::nullopt;
    if (!pieces.at(3).startsWith(QStringLiteral("/dev/")))
        return std::nullopt;
    PaneStatus status;
    status.inMode = mode != 0;
    status.synchronized = pieces.at(1) == QStringLiteral("1") || pieces.at(1) == QStringLiteral("on");
    status.panePID = pid;
    status.tty = pieces.at(3);
    return status;
}
