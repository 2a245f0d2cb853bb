#pragma once

#include "platform/HttpClient.h"
#include "update/FeedEntry.h"

#include <QString>

#include <optional>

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
    };

    struct Layout {
        QString root; // the support folder
        QString runningExecutable; // canonical path of the running program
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

    // Blocking: run on a worker queue. Logs each failure with "installazione update fallita: " or
    // "download update fallito: ".
    [[nodiscard]] static Outcome install(
        const UpdateFeedEntry& entry, const Layout& layout, const QByteArray& publicKey, const CancelFlag& cancel = {});

    // Points current back at the previous version; false when there is none.
    static bool rollback(const QString& root);

    // A detached /bin/sh that waits (up to 30 s) for the process to end, then starts the program. The
    // script text is fixed; the pid and the path reach it as arguments, never inside the command.
    static bool startRelaunchHelper(qint64 pid, const QString& executable);
};
