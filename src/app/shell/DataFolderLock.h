#pragma once

#include <QString>

// One running copy per data folder, whichever session, user switch or runtime folder it was started from:
// an advisory lock on quenvale.lock in the data folder, held until the process ends (the kernel lets it go
// when the process dies, even by kill -9). The file holds the holder's pid, for the message of a second copy.
class DataFolderLock final {
public:
    enum class Claim {
        held, // this process owns the data folder
        otherRunning, // another copy holds it; otherPid() names it when known
        unchecked, // the lock file could not be made (a read-only folder): run without the check
    };

    explicit DataFolderLock(QString folder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    [[nodiscard]] Claim claim();
    [[nodiscard]] qint64 otherPid() const { return m_otherPid; }
    [[nodiscard]] QString lockPath() const;
    [[nodiscard]] QString error() const { return m_error; }

private:
    QString m_folder;
    int m_fd = -1;
    qint64 m_otherPid = 0;
    QString m_error;
};
