/*
 * Gives a test a tiny tmpfs whose space and write access it controls. enterPrivateMountNamespace()
 * has to succeed first, since the constructor refuses to mount without it; fill() and freeSpace()
 * then work through one filler file, and setReadOnly() remounts the same disk.
 */
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
bool g_privateNamespace = false;
// The message a SmallDisk reports when the namespace was never asked for; a refused call replaces
// it with the system's reason.
QString g_namespaceError = QStringLiteral("the test program did not enter a mount namespace of its own");

QString fillerPath(const QString& mountPoint)
{
    return QDir(mountPoint).filePath(QStringLiteral(".filler"));
}
} // namespace

bool SmallDisk::enterPrivateMountNamespace()
{
    // unshare moves just the calling thread, and threads created later inherit its namespace,
    // hence the call before any exist.
    if (::unshare(CLONE_NEWNS) != 0) {
        g_namespaceError = QStringLiteral("unshare(CLONE_NEWNS) refused: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Mounts made here must not travel back to the host's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        g_namespaceError = QStringLiteral("making / private refused: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    g_privateNamespace = true;
    return true;
}

SmallDisk::SmallDisk(const QString& mountPoint, int kilobytes)
    : m_mountPoint(mountPoint)
{
    // Without this check the tmpfs would be mounted where the rest of the system sees it.
    if (!g_privateNamespace) {
        m_error = g_namespaceError;
        return;
    }
    QDir().mkpath(mountPoint);
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0700";
    if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, options.constData()) != 0) {
        m_error = QStringLiteral("mounting a tmpfs refused: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH takes the mount out of the tree even while a file on it is still open.
    if (m_mounted)
        (void)::umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH);
}

bool SmallDisk::fill()
{
    const int fd = ::open(QFile::encodeName(fillerPath(m_mountPoint)).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'x');
    // Each "no space" halves the size, from 4096 to 2048 and on to 1, and the refusal of a single
    // byte makes it 0, which means full. Another error leaves the size above 0 and gives false.
    qsizetype size = block.size();
    // The last pages: smaller writes take what a whole block no longer fits in, down to one byte.
    while (size > 0) {
        if (::write(fd, block.constData(), size_t(size)) >= 0)
            continue;
        if (errno != ENOSPC)
            break;
        size /= 2;
    }
    const bool full = size == 0;
    ::close(fd);
    return full;
}

void SmallDisk::freeSpace()
{
    QFile::remove(fillerPath(m_mountPoint));
}

bool SmallDisk::setReadOnly(bool readOnly)
{
    // A remount without MS_RDONLY makes the disk writable again and keeps its files. Turning it
    // read-only fails while a file on it is open for writing.
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return ::mount(nullptr, QFile::encodeName(m_mountPoint).constData(), nullptr, flags, nullptr) == 0;
}
