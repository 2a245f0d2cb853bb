#include "ProcessorTime.h"
#include "platform/FileOpening.h"

#include <QFile>
#include <QList>

long long processorTicks(pid_t pid)
{
    const std::unique_ptr<QFile> stat = openFileForReading(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat)
        return -1;
    const QByteArray line = stat->readAll();
    // The command name may hold blanks and parentheses: the fields are counted from its closing one.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}
