#include "agent/bridge/ProcessProbe.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <csignal>

namespace ProcessProbe {
namespace {
// The fields after the command name: the name may hold blanks and parentheses, so cut at the last ')'.
std::optional<QList<QByteArray>> statFields(qint32 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    return text.mid(close + 1).simplified().split(' ');
}
} // namespace

std::optional<quint64> startTicks(qint32 pid)
{
    const auto fields = statFields(pid);
    // Field 22 of the whole line; the list starts at field 3.
    if (!fields || fields->size() < 20)
        return std::nullopt;
    bool ok = false;
    const quint64 ticks = fields->at(19).toULongLong(&ok);
    return ok ? std::optional<quint64>(ticks) : std::nullopt;
}

std::optional<qint32> parentPID(qint32 pid)
{
    const auto fields = statFields(pid);
    if (!fields || fields->size() < 2)
        return std::nullopt;
    bool ok = false;
    const int parent = fields->at(1).toInt(&ok);
    return ok ? std::optional<qint32>(parent) : std::nullopt;
}

bool isAlive(qint32 pid, const std::optional<QString>& reportedStart)
{
    if (pid < 2)
        return false;
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    if (!reportedStart)
        return true;
    bool numeric = false;
    const quint64 reported = reportedStart->trimmed().toULongLong(&numeric);
    if (!numeric)
        return true; // a start time in another form cannot be compared
    const auto actual = startTicks(pid);
    return !actual || *actual == reported;
}
} // namespace ProcessProbe
