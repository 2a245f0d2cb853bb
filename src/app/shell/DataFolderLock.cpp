/*
 * Claims a data folder by taking a non-blocking flock on a file inside it, and keeps the
 * descriptor open because closing it releases the lock.
 */
#include "app/shell/DataFolderLock.h"
#include "platform/FileOpening.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

DataFolderLock::DataFolderLock(QString folder)
    : m_folder(std::move(folder))
{
}

DataFolderLock::~DataFolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString DataFolderLock::lockPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("quenvale.lock"));
}

DataFolderLock::Claim DataFolderLock::claim()
{
    QDir().mkpath(m_folder);
    FileError error;
    m_fd = openLockFile(lockPath(), error, true);
    if (m_fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(error.code));
        return Claim::unchecked;
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, as pread and close may overwrite errno.
        const int code = errno;
        char text[32] = {};
        const ssize_t read = ::pread(m_fd, text, sizeof text - 1, 0);
        // "4711\n" gives 4711; an empty or unreadable file gives 0, meaning unknown.
        m_otherPid = read > 0 ? QByteArray(text, int(read)).trimmed().toLongLong() : 0;
        ::close(m_fd);
        m_fd = -1;
        if (code == EWOULDBLOCK)
            return Claim::otherRunning;
        m_error = QString::fromLocal8Bit(std::strerror(code));
        return Claim::unchecked;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // Emptied before writing: "812\n" over "40213\n" would otherwise leave "812\n3\n", which no
    // longer parses as a number.
    if (::ftruncate(m_fd, 0) == 0)
        (void)::pwrite(m_fd, pid.constData(), size_t(pid.size()), 0);
    return Claim::held;
}
