// A QTemporaryFile renamed over the target.
#include <QTemporaryFile>

bool plantedTemporaryRenamed(const QString& target, const QByteArray& data)
{
    QTemporaryFile part;
    if (!part.open() || part.write(data) != data.size())
        return false;
    part.setAutoRemove(false);
    return part.rename(target);
}
