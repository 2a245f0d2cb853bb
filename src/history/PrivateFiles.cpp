#include "history/PrivateFiles.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Only a folder of this user's own that nobody else shares is narrowed: a file written straight into a
// shared folder (the system's temporary folder, sticky and open to all) must not close it to everyone.
void narrowFolder(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    struct stat info { };
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return;
    if ((info.st_mode & S_ISVTX) != 0 || (info.st_mode & S_IWOTH) != 0)
        return;
    (void)::chmod(native.constData(), 0700);
}
} // namespace

bool PrivateFiles::write(const QString& path, const QByteArray& data, FileError* error)
{
    const QString folder = QFileInfo(path).absolutePath();
    const bool existed = QFileInfo::exists(folder);
    QDir().mkpath(folder);
    // A folder made here, or one of the user's own below the home folder, is narrowed. A folder that was
    // there outside the home belongs to the system or another program (a temporary folder pointed anywhere,
    // even /proc for a program run as root): it is left as it is.
    const QString home = QDir::homePath() + QLatin1Char('/');
    if (!existed || folder.startsWith(home))
        narrowFolder(folder);
    FileError ignored;
    return writeFileAtomically(path, data, error ? *error : ignored, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
