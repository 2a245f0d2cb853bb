// QFile::open with the mode in a variable.
#include <QFile>

bool plantedModeInVariable(const QString& path, const QByteArray& data, bool append)
{
    const QIODevice::OpenMode mode = append ? QIODevice::Append : QIODevice::WriteOnly;
    QFile file(path);
    return file.open(mode) && file.write(data) == data.size();
}
