/*
 * Builds a file's new content under a temporary name and gives it the real name only at commit().
 * The calls go open(), then write() as often as needed, then commit(), with finish() as an
 * optional stop before the rename. The first error is kept in m_error and makes later writes and
 * the commit refuse, so a caller may check only the end result.
 */
#include "platform/AtomicFileWriter.h"

#include "platform/FileCalls.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileCalls;

AtomicFileWriter::AtomicFileWriter(const QString& path, Options options)
    : m_target(resolvedTarget(path))
    , m_options(std::move(options))
{
}

AtomicFileWriter::~AtomicFileWriter()
{
    close();
    // After a commit the temporary's name no longer belongs to this writer, and a named part is
    // left for a later run to continue.
    if (!m_committed && !m_temporary.isEmpty() && m_options.part.isEmpty())
        ::unlink(QFile::encodeName(m_temporary).constData());
}

bool AtomicFileWriter::open()
{
    const QFileInfo info(m_target);
    if (m_options.makeFolders && !makeFolder(info.absolutePath(), m_error))
        return false;
    // A file the program makes is the user's alone; one it replaces keeps the mode it had.
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat existing { };
    if (m_options.permissions)
        mode = toMode(*m_options.permissions);
    else if (::stat(QFile::encodeName(m_target).constData(), &existing) == 0)
        mode = existing.st_mode & 07777;

    if (m_options.part.isEmpty()) {
        // The temporary sits beside the target because a rename cannot cross file systems. For
        // /a/b.txt the template is /a/.b.txt.tmp-XXXXXX; mkostemp fills in the X's in place, so
        // the name is read back only afterwards.
        QByteArray name
            = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()) + ".tmp-XXXXXX";
        m_fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (m_fd < 0)
            return fail(m_error, "create", errno);
        m_temporary = QFile::decodeName(name);
    } else {
        m_temporary = m_options.part;
        m_fd = ::open(QFile::encodeName(m_temporary).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, mode);
        if (m_fd < 0)
            return fail(m_error, "open", errno);
        struct stat opened { };
        if (::fstat(m_fd, &opened) != 0)
            return fail(m_error, "stat", errno);
        m_kept = opened.st_size;
    }
    // Neither way of opening settles the mode: mkostemp creates the file as 0600, while open()
    // applies the umask and ignores the mode of a part that already exists.
    if (::fchmod(m_fd, mode) != 0)
        return fail(m_error, "chmod", errno);
    return true;
}

bool AtomicFileWriter::restart()
{
    if (m_fd < 0 || failed())
        return false;
    if (::ftruncate(m_fd, 0) != 0)
        return fail(m_error, "truncate", errno);
    m_kept = 0;
    return true;
}

bool AtomicFileWriter::write(QByteArrayView data)
{
    if (m_fd < 0 || failed())
        return false;
    if (const int code = writeAll(m_fd, data))
        return fail(m_error, "write", code);
    return true;
}

bool AtomicFileWriter::finish()
{
    if (failed())
        return false;
    // No descriptor but a temporary name means finish() has already run, so a following commit()
    // goes on to the rename. With no name either, there is nothing to finish and EBADF is
    // reported.
    if (m_fd < 0)
        return !m_temporary.isEmpty() || fail(m_error, "write", EBADF);
    // The data reaches the disk before the name does: after a crash the file is the old one or the new one.
    if (::fsync(m_fd) != 0)
        return fail(m_error, "fsync", errno);
    const int fd = m_fd;
    // Cleared before closing, so that close() and the destructor cannot close the same number
    // twice, even when this close reports an error.
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(m_error, "close", errno);
    return true;
}

bool AtomicFileWriter::commit()
{
    if (!finish())
        return false;
    if (!renameDurably(m_temporary, m_target, m_error)) {
        // A rename that failed leaves the temporary: it goes, the file keeps what it held.
        if (m_error.text.startsWith(QStringLiteral("rename")))
            discard();
        else
            m_committed = true;
        return false;
    }
    m_committed = true;
    return true;
}

void AtomicFileWriter::discard()
{
    close();
    if (!m_temporary.isEmpty())
        ::unlink(QFile::encodeName(m_temporary).constData());
    // Without a name the destructor has nothing left to remove, and a later commit() fails instead
    // of renaming a missing file.
    m_temporary.clear();
}

void AtomicFileWriter::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
