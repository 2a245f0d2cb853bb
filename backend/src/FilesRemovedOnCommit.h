#pragma once

#include <QString>

#include <utility>
#include <vector>

// The files (or folders) a database change removes. Each is moved aside, under a name no item can have, as the
// change is made, so a disk that refuses it fails the change; it is deleted only once the transaction has
// committed, and goes back to its name when it does not (also when this is destroyed first). Rows and files so
// always agree: a refused commit never leaves a row naming a file that is gone.
class FilesRemovedOnCommit final {
public:
    FilesRemovedOnCommit() = default;
    ~FilesRemovedOnCommit();
    FilesRemovedOnCommit(const FilesRemovedOnCommit&) = delete;
    FilesRemovedOnCommit& operator=(const FilesRemovedOnCommit&) = delete;

    // Moves path aside; true once it is aside or when there is nothing by that name, false (the system's words in
    // *error) when the disk refused, and then nothing of it moved.
    [[nodiscard]] bool remove(const QString& path, QString* error);
    // The transaction committed: what was moved aside is deleted.
    void committed();
    // The transaction did not commit: everything goes back to its name.
    void restore();

    // The name a removed path waits under until the commit (ids and account ids never hold the marker).
    [[nodiscard]] static QString asideName(const QString& path);
    // The path a name left aside stood for; empty when the name is not one.
    [[nodiscard]] static QString originalName(const QString& aside);
    // A name left aside by a run that ended before it was settled: back to its name when the store still names
    // it (the change never committed), else deleted.
    static void settle(const QString& aside, bool stillNamed);

private:
    std::vector<std::pair<QString, QString>> m_moved; // (path, aside)
};
