#pragma once

#include "platform/HttpClient.h"
#include "update/FeedEntry.h"

#include <QString>

#include <functional>
#include <optional>

class FreeSpace;

// Download, verification and install of a release into the per-user installation:
//   <root>/versions/<version>/bin/quenvale, <root>/current -> versions/<version>, <root>/previous -> the
//   version that was running (the rollback).
// Nothing of the installation is touched before the download has passed every check, the working
// folder (inside <root>/versions, so the final move is a rename) is removed on every path, and only one
// install runs at a time, across processes too.
class UpdateInstaller final {
public:
    // The codes of the product's error domain.
    enum class Error {
        size = 20,
        extract = 21,
        bundle = 22,
        replace = 23,
        hash = 24,
        hashMissing = 25,
        signature = 26,
        notInstallable = 27,
        tooLarge = 28, // announced larger than any release can be
        noSpace = 29, // the data folder has not room for it
        versionMismatch = 30, // the release inside is not the version the feed named
        notNewer = 31, // not newer than the running version
    };

    // No release is this large; a feed announcing more is not believed.
    static constexpr qint64 maxReleaseBytes = qint64(1) << 30;
    // Free space the data folder keeps beyond what the install needs.
    static constexpr qint64 spareBytes = qint64(256) << 20;

    struct Layout {
        QString root; // the support folder
        QString runningExecutable; // canonical path of the running program
        QString runningVersion; // the running program's version and build: what an update must be newer than
        std::optional<QString> runningBuild;
    };

    struct Outcome {
        enum class Kind { installed, failed, ignored } kind = Kind::failed;
        std::optional<Error> error; // none for a failed download or a refused start
        QString message; // the user message of a failure
        QString executable; // what the relaunch starts: <root>/current/bin/<name>
    };

    [[nodiscard]] static Layout runningLayout();
    [[nodiscard]] static QString versionsFolder(const QString& root);
    [[nodiscard]] static QString currentLink(const QString& root);
    [[nodiscard]] static QString previousLink(const QString& root);
    // The version folder the running program was started from, when it was installed per user.
    [[nodiscard]] static std::optional<QString> installedFolder(const Layout& layout);
    // What a launcher (the autostart entry) should start: the program through the current link when it
    // runs from a per-user installation, so the version an update put in place is the one that starts;
    // otherwise the running program itself.
    [[nodiscard]] static QString launcherExecutable(const Layout& layout);

    [[nodiscard]] static QString message(Error error);
    [[nodiscard]] static QString downloadFailedMessage();
    // Why this program cannot replace itself (started from a build folder or a checkout, or a folder it
    // cannot write); nothing when it can.
    [[nodiscard]] static std::optional<QString> installRefusal(const Layout& layout);

    // What the install needs free in the data folder: the archive, the release unpacked beside it (a
    // compressed release grows about twice) and a spare.
    [[nodiscard]] static qint64 neededBytes(qint64 announced);

    // The version (and build, when it names one) a release folder holds beside its resources.
    struct ReleaseName {
        QString version;
        std::optional<QString> build;
    };
    [[nodiscard]] static std::optional<ReleaseName> readReleaseName(const QString& folder);
    // The folder a release goes into under versions/: its version, and its build after a "+" when it names
    // one, so a newer build of the same version never lands on the running one.
    [[nodiscard]] static QString folderName(const ReleaseName& name);

    // Bytes received and the size announced, on the install's own thread.
    using Progress = std::function<void(qint64 received, qint64 total)>;

    // Blocking: run on a worker queue. Logs each failure with "installazione update fallita: " or
    // "download update fallito: ". The space is asked for the root's free bytes before the download.
    [[nodiscard]] static Outcome install(const UpdateFeedEntry& entry, const Layout& layout,
        const QByteArray& publicKey, const FreeSpace& space, const CancelFlag& cancel = {},
        const Progress& progress = {});

    // At launch, when no install is running: removes the working folders killed installs left and every
    // version but current, previous and the running one. Blocking (file removal); run on a worker queue.
    // Answers the names it removed.
    static QStringList tidy(const Layout& layout);

    // Points current back at the previous version; false when there is none.
    static bool rollback(const QString& root);

    // A detached /bin/sh that waits (up to 30 s) for the process to end, then starts the program. The
    // script text is fixed; the pid and the path reach it as arguments, never inside the command.
    static bool startRelaunchHelper(qint64 pid, const QString& executable);
};
