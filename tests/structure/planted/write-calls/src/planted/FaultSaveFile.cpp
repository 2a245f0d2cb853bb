// QSaveFile: commits an empty or cut temporary over the file on a full disk.
#include <QSaveFile>

bool plantedSaveFile(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}
