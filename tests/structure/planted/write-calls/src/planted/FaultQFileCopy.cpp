// QFile::copy.
#include <QFile>

bool plantedQFileCopy(const QString& from, const QString& to)
{
    // QFile::copy never overwrites: an existing target makes this return false.
    return QFile::copy(from, to);
}
