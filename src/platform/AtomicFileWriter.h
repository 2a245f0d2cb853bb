#pragma once

#include "platform/FileError.h"

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

#include <optional>

// How an AtomicFileWriter writes (outside the class: a default argument cannot use a nested one's initialisers).
struct AtomicFileOptions {
    // A new file's mode, else 0600; a replaced file keeps its own unless this is given.
    std::optional<QFileDevice::Permissions> permissions;
    // The temporary under a name of the caller's, appended to when it is there and kept after a failure.
    QString part;
    // Missing folders are made; a file the user placed (an export) needs its folder to be there.
    bool makeFolders = true;
};

// Streams a file's new content into a temporary in the same folder; commit() syncs it and renames it over the
// file, then syncs the folder, so the file is the old one or the whole new one, never less: a full disk or a
// read-only folder fails the write or the commit and leaves the file as it was. Every failure keeps the failing
// call's errno. What is not committed is removed when the writer goes, except a named part (a download resumes
// from it).
class AtomicFileWriter final {
public:
    using Options = AtomicFileOptions;

    explicit AtomicFileWriter(const QString& path, Options options = {});
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the folder and the temporary; false with the cause in error().
    bool open();
    // What a named part held when it was opened (a download resumes after it).
    [[nodiscard]] qint64 kept() const { return m_kept; }
    // Empties the temporary: what comes now is the whole file.
    bool restart();
    // False once any write failed (the first failure stays in error()); later writes are not tried.
    bool write(QByteArrayView data);
    // The temporary's data on the disk and the file closed; the rename is still to come.
    bool finish();
    // finish(), then the temporary takes the file's name and the folder is synced.
    bool commit();
    // Removes the temporary, named or not.
    void discard();

    [[nodiscard]] const FileError& error() const { return m_error; }
    [[nodiscard]] bool failed() const { return !m_error.text.isEmpty(); }
    [[nodiscard]] QString path() const { return m_target; }
    [[nodiscard]] QString temporaryPath() const { return m_temporary; }

private:
    void close();

    QString m_target;
    Options m_options;
    QString m_temporary;
    int m_fd = -1;
    qint64 m_kept = 0;
    bool m_committed = false;
    FileError m_error;
};
