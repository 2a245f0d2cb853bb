/*
 * Carries out file removals in step with a database transaction by renaming first and deleting
 * later. remove() renames a path and records the pair; committed() deletes the renamed entries,
 * while restore(), which the destructor also runs, renames them back. Both empty the list, so the
 * destructor does nothing after a commit that was reported. settle() decides the same question for
 * a single leftover name, from whether the store still names it.
 */
#include "FilesRemovedOnCommit.h"

#include "platform/FileCalls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

const QString marker = QStringLiteral("~removed");

void deleteEntry(const QString& path)
{
    const QFileInfo info(path);
    // A link to a folder is deleted as a link; following it would empty the folder it points to.
    const bool gone = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    // Nothing names it any more: a leftover only takes room, and the next start deletes it.
    if (!gone)
        std::fprintf(stderr, "quenvale-backend: %s removed from the store but still on the disk\n",
            QFile::encodeName(path).constData());
}

} // namespace

FilesRemovedOnCommit::~FilesRemovedOnCommit()
{
    restore();
}

bool FilesRemovedOnCommit::remove(const QString& path, QString* error)
{
    // exists() follows links and is false for one whose target is gone, so isSymLink() is asked
    // too and such a link is still moved.
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        return true;
    const QString aside = asideName(path);
    if (QFileInfo::exists(aside))
        deleteEntry(aside); // left by a run that ended between a commit and its deletion
    FileError failure;
    if (!FileCalls::renameDurably(path, aside, failure)) {
        if (error)
            *error = failure.text;
        return false;
    }
    m_moved.emplace_back(path, aside);
    return true;
}

void FilesRemovedOnCommit::committed()
{
    // Must be called after a successful commit: otherwise the destructor would put the files back
    // although their rows are gone.
    for (const auto& [path, aside] : m_moved)
        deleteEntry(aside);
    m_moved.clear();
}

void FilesRemovedOnCommit::restore()
{
    // Newest first: a path moved twice comes back as it was.
    for (auto it = m_moved.rbegin(); it != m_moved.rend(); ++it) {
        FileError failure;
        if (!FileCalls::renameDurably(it->second, it->first, failure))
            std::fprintf(stderr, "quenvale-backend: %s could not go back to its name: %s\n",
                QFile::encodeName(it->second).constData(), failure.text.toLocal8Bit().constData());
    }
    m_moved.clear();
}

QString FilesRemovedOnCommit::asideName(const QString& path)
{
    return path + marker;
}

QString FilesRemovedOnCommit::originalName(const QString& aside)
{
    return aside.endsWith(marker) ? aside.chopped(marker.size()) : QString();
}

void FilesRemovedOnCommit::settle(const QString& aside, bool stillNamed)
{
    const QString original = originalName(aside);
    FileError failure;
    // An original that exists again is never overwritten; the copy left aside is deleted instead.
    if (stillNamed && !original.isEmpty() && !QFileInfo::exists(original)
        && FileCalls::renameDurably(aside, original, failure))
        return;
    deleteEntry(aside);
}
