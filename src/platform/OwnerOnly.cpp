/*
 * Keeps the program's data private in two ways: a umask for what is created later, and a tree walk
 * that tightens modes on what already exists and logs a non-zero count.
 */
#include "platform/OwnerOnly.h"

#include "platform/Log.h"

#include <QFile>
#include <QFileInfo>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// nftw hands its callback no context pointer, so the count travels through this variable; it is
// per thread and reset before each walk.
thread_local int t_narrowed = 0;

int narrowEntry(const char* path, const struct stat* info, int kind, struct FTW*)
{
    if (info->st_uid != ::geteuid() || (info->st_mode & 077) == 0)
        return FTW_CONTINUE;
    if (kind == FTW_D && S_ISDIR(info->st_mode)) {
        if (::chmod(path, 0700) == 0)
            ++t_narrowed;
    } else if (kind == FTW_F && S_ISREG(info->st_mode)) {
        // Masking keeps the owner's execute bit: 0755 becomes 0700, 0644 becomes 0600.
        if (::chmod(path, info->st_mode & 0700) == 0)
            ++t_narrowed;
    }
    return FTW_CONTINUE;
}
} // namespace

namespace OwnerOnly {
void restrictNewFiles()
{
    ::umask(077);
}

int narrowProgramFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.fileName().compare(QStringLiteral("Quenvale"), Qt::CaseInsensitive) != 0 || info.isSymLink()
        || !info.isDir()) {
        return 0;
    }
    t_narrowed = 0;
    (void)::nftw(QFile::encodeName(info.absoluteFilePath()).constData(), narrowEntry, 32,
        FTW_PHYS | FTW_MOUNT | FTW_ACTIONRETVAL);
    if (t_narrowed > 0)
        qv::log(QStringLiteral("permessi ristretti al solo utente: %1 voci in %2").arg(t_narrowed).arg(folder));
    return t_narrowed;
}
} // namespace OwnerOnly
