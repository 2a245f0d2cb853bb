/*
 * Installs a release into a folder of its own under versions/ and switches to it through the links
 * current and previous. install() runs the steps in order: refusals that need no network, download
 * and verification, unpacking, then the move and the switch. Each step returns an Outcome to end
 * the install, or lets the next one run. A flag in this process and a lock file shared with tidy()
 * keep installs apart. The running program is not touched: the new version starts only when its
 * executable is launched through current, which startRelaunchHelper can do once this process has
 * ended.
 */
#include "update/UpdateInstaller.h"

#include "core/AppFolders.h"
#include "core/AppInfo.h"
#include "core/Localization.h"
#include "platform/ChildProcess.h"
#include "platform/Log.h"
#include "update/FreeSpace.h"
#include "update/UpdateFeed.h"
#include "update/UpdateVerifier.h"
#include "update/Versions.h"
#include "platform/FileOpening.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>

#include <cstdio>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <variant>

using namespace std::chrono_literals;

namespace {
// Shared by all install() calls of this process and changed only through RunningFlag.
std::atomic<bool> installing { false };

// Removes the working folder however the install ends.
struct FolderGuard {
    QString path;
    ~FolderGuard()
    {
        // An empty path would make QDir mean the current directory, so it must never reach the
        // removal.
        if (!path.isEmpty())
            QDir(path).removeRecursively();
    }
};

// Claims the install for this process. exchange sets the flag and returns its old value in one
// step, so of two simultaneous calls exactly one sees false and holds it.
struct RunningFlag {
    bool held = false;
    RunningFlag() { held = !installing.exchange(true); }
    ~RunningFlag()
    {
        // A call that lost the race must not clear the flag of the one still installing.
        if (held)
            installing = false;
    }
};

// Builds the outcome without logging. The error stays empty for failures that have no Error value,
// such as a broken download or an install already under way.
UpdateInstaller::Outcome failed(std::optional<UpdateInstaller::Error> error, const QString& message)
{
    UpdateInstaller::Outcome outcome;
    outcome.error = error;
    outcome.message = message;
    return outcome;
}

// For errors whose wording is fixed in message(); those that name sizes or versions go through
// refused() with their own text.
UpdateInstaller::Outcome installFailed(UpdateInstaller::Error error)
{
    const QString message = UpdateInstaller::message(error);
    qv::log(QStringLiteral("installazione update fallita: ") + message);
    return failed(error, message);
}

UpdateInstaller::Outcome refused(UpdateInstaller::Error error, const QString& message)
{
    qv::log(QStringLiteral("installazione update fallita: ") + message);
    return failed(error, message);
}

// Rounds up, so a size is never shown as smaller than it is: 1 byte gives 1 MB, and 1048577 bytes
// give 2 MB.
QString megabytes(qint64 bytes)
{
    return QString::number((bytes + (1 << 20) - 1) >> 20) + QStringLiteral(" MB");
}

// Reads at most 256 bytes. A file that cannot be opened and an empty first line give the same
// empty text, which readReleaseName takes as absent.
QString firstLine(const QString& path)
{
    const std::unique_ptr<QFile> file = openFileForReading(path);
    if (!file)
        return {};
    return QString::fromUtf8(file->readLine(256)).trimmed();
}

// The reason goes only to the log; the user gets the general message to try again later.
UpdateInstaller::Outcome downloadFailed(const QString& reason)
{
    qv::log(QStringLiteral("download update fallito: ") + (reason.isEmpty() ? QStringLiteral("?") : reason));
    return failed(std::nullopt, UpdateInstaller::downloadFailedMessage());
}

// A link replaced in one step: a fresh link beside it, renamed over it.
bool pointLink(const QString& link, const QString& target)
{
    // The link's own name is never missing in between. The random part avoids a clash with
    // leftovers, and the ".new-" part is what tidy() looks for when an install was killed before
    // the rename.
    const QString fresh = link + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    FileError error;
    if (!makeSymbolicLink(target, fresh, error))
        return false;
    if (!renameFile(fresh, link, error)) {
        // The old link is still in place here, so only the fresh one has to go.
        QFile::remove(fresh);
        return false;
    }
    return true;
}

// A version text that is safe as one folder name.
bool isFolderName(const QString& version)
{
    // The first character must be a letter or digit, so an empty text, ".hidden" and "-x" fail,
    // and no slash fits the pattern. Two dots in a row are refused separately: "2.1.0-rc1" passes,
    // "1..2" does not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._+-]{0,63}$"));
    return pattern.match(version).hasMatch() && !version.contains(QStringLiteral(".."));
}

QString notNewerMessage(const QString& offered, const QString& running)
{
    return translate(QStringLiteral("L'aggiornamento (%1) non è più recente della versione in uso (%2): "
                                    "installazione annullata.")
                         .arg(offered, running),
        QStringLiteral("The update (%1) is not newer than the running version (%2): installation cancelled.")
            .arg(offered, running));
}

// Starts the name of each working folder in versions/. tidy() does not look for it: a leftover
// goes because neither a link nor the running program needs it.
const QString workPrefix = QStringLiteral("quenvale-update-");

// The folder names accepted at the top of an archive, tried in this order.
const QStringList bundleNames { QStringLiteral("Quenvale"), QStringLiteral("Wordfallen"),
    QStringLiteral("Word Fallen") };
const QStringList executableNames { QStringLiteral("quenvale"), QStringLiteral("wordfallen") };

// Returns the bare name of the first program found in bin/, not its path, because install() later
// joins it to the current link.
std::optional<QString> bundleExecutable(const QString& bundle)
{
    for (const QString& name : executableNames) {
        const QFileInfo info(bundle + QStringLiteral("/bin/") + name);
        if (info.isFile() && info.isExecutable())
            return name;
    }
    return std::nullopt;
}
} // namespace

// The paths are canonical so that they can be compared as text. A program started through
// current/bin resolves to versions/<version>/bin, which is what installedFolder looks for. A root
// that does not exist becomes empty, and installedFolder then finds no installation.
UpdateInstaller::Layout UpdateInstaller::runningLayout()
{
    Layout layout;
    layout.root = QFileInfo(appSupportDirectory()).canonicalFilePath();
    // applicationFilePath needs the application object; without one the path stays empty, which
    // also counts as not installed.
    if (QCoreApplication::instance())
        layout.runningExecutable = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    layout.runningVersion = appVersion();
    layout.runningBuild = appBuildNumber();
    return layout;
}

QString UpdateInstaller::versionsFolder(const QString& root)
{
    return root + QStringLiteral("/versions");
}

QString UpdateInstaller::currentLink(const QString& root)
{
    return root + QStringLiteral("/current");
}

QString UpdateInstaller::previousLink(const QString& root)
{
    return root + QStringLiteral("/previous");
}

// Works on the text of the paths alone. With the root /r, /r/versions/2.1+7/bin/quenvale gives
// /r/versions/2.1+7, while a program in a build folder gives nothing. The other methods use this
// to tell an installed program from any other.
std::optional<QString> UpdateInstaller::installedFolder(const Layout& layout)
{
    if (layout.root.isEmpty() || layout.runningExecutable.isEmpty())
        return std::nullopt;
    // The closing slash keeps a neighbour such as versions-old from matching.
    const QString versions = versionsFolder(layout.root) + u'/';
    if (!layout.runningExecutable.startsWith(versions))
        return std::nullopt;
    // <version>/bin/<program>, nothing deeper.
    const QStringList parts = layout.runningExecutable.mid(versions.size()).split(u'/');
    if (parts.size() != 3 || parts[1] != u"bin")
        return std::nullopt;
    return versions + parts[0];
}

// Goes through the current link instead of the running version's folder, so that the path starts
// the new version after a switch. A program that is not installed keeps its own path.
QString UpdateInstaller::launcherExecutable(const Layout& layout)
{
    if (!installedFolder(layout))
        return layout.runningExecutable;
    return currentLink(layout.root) + QStringLiteral("/bin/") + QFileInfo(layout.runningExecutable).fileName();
}

QString UpdateInstaller::message(Error error)
{
    switch (error) {
    case Error::size:
        return translate(QStringLiteral("Aggiornamento corrotto (dimensione inattesa)"),
            QStringLiteral("Corrupted update (unexpected size)"));
    case Error::extract:
        return translate(
            QStringLiteral("Estrazione aggiornamento fallita"), QStringLiteral("Could not extract the update"));
    case Error::bundle:
        return translate(QStringLiteral("Bundle aggiornamento non valido"), QStringLiteral("Invalid update bundle"));
    case Error::replace:
        return translate(QStringLiteral("Sostituzione app fallita"), QStringLiteral("Could not replace the app"));
    case Error::hash:
        return translate(QStringLiteral("Aggiornamento corrotto (hash non corrispondente)"),
            QStringLiteral("Corrupted update (hash mismatch)"));
    case Error::hashMissing:
        return translate(QStringLiteral("Aggiornamento senza firma di integrità (sha256): installazione annullata."),
            QStringLiteral("Update has no integrity hash (sha256): installation cancelled."));
    case Error::signature:
        return translate(QStringLiteral("Firma dell'aggiornamento non valida: installazione annullata."),
            QStringLiteral("The update's signature is not valid: installation cancelled."));
    // Listed one by one instead of under a default, so that a compiler can warn when a new Error
    // has no case here.
    case Error::notInstallable:
    case Error::tooLarge:
    case Error::noSpace:
    case Error::versionMismatch:
    case Error::notNewer:
        // Their messages name the sizes, versions and folders of the case; install() words them.
        break;
    }
    return translate(QStringLiteral("Sostituzione app fallita"), QStringLiteral("Could not replace the app"));
}

QString UpdateInstaller::downloadFailedMessage()
{
    return translate(QStringLiteral("Download non riuscito. Riprova più tardi."),
        QStringLiteral("Download failed. Please try again later."));
}

// Gives the text to show when this program cannot replace itself, or nothing when it can. An
// install relies on it: putInPlace reads installedFolder without checking it again.
std::optional<QString> UpdateInstaller::installRefusal(const Layout& layout)
{
    if (!installedFolder(layout))
        return translate(
            QStringLiteral(
                "Quenvale è avviato da una cartella di compilazione o da un sorgente e non si aggiorna da "
                "solo. Aggiorna il sorgente (git pull) e riavvialo con scripts/run, oppure installa la nuova "
                "versione."),
            QStringLiteral("Quenvale is running from a build folder or a source checkout and does not update itself. "
                           "Update the source (git pull) and start it again with scripts/run, or install the new "
                           "version."));
    // Both folders are written to: versions takes the working folder and the new release, and the
    // root takes the links.
    if (!QFileInfo(versionsFolder(layout.root)).isWritable() || !QFileInfo(layout.root).isWritable())
        return translate(QStringLiteral("Non ho i permessi per scrivere nella cartella di Quenvale (")
                + versionsFolder(layout.root) + QStringLiteral("). Dai i permessi di scrittura, poi riprova."),
            QStringLiteral("I can't write to Quenvale's folder (") + versionsFolder(layout.root)
                + QStringLiteral("). Grant write permission, then try again."));
    return std::nullopt;
}

// Three times the announced size plus a fixed reserve, since the archive and its unpacked files
// lie on the disk together. An announced 100 MB asks for 300 MB and the reserve.
qint64 UpdateInstaller::neededBytes(qint64 announced)
{
    return announced * 3 + spareBytes;
}

// The version is required and the build optional: without a version file nothing is returned,
// without a build file only the version.
std::optional<UpdateInstaller::ReleaseName> UpdateInstaller::readReleaseName(const QString& folder)
{
    ReleaseName name;
    name.version = firstLine(folder + QStringLiteral("/share/quenvale/version"));
    if (name.version.isEmpty())
        return std::nullopt;
    const QString build = firstLine(folder + QStringLiteral("/share/quenvale/build"));
    if (!build.isEmpty())
        name.build = build;
    return name;
}

// Version 2.1 with build 7 gives "2.1+7"; without a build it is just "2.1".
QString UpdateInstaller::folderName(const ReleaseName& name)
{
    return name.build ? name.version + u'+' + *name.build : name.version;
}

namespace {

// The feed's own word refuses the release before anything is fetched: an address that is not https, a version
// that cannot name a folder, a release not newer than the running one, too large, or more than the disk holds.
std::optional<UpdateInstaller::Outcome> refusedBeforeDownload(
    const UpdateFeedEntry& entry, const QUrl& url, const UpdateInstaller::Layout& layout, const FreeSpace& space)
{
    // A local file is refused here, though loadFeed accepts one for the feed; plain http passes
    // only for a loopback host.
    if (!updateTransportAllowed(url, false))
        return downloadFailed(QStringLiteral("indirizzo non https: ") + url.toDisplayString());
    // The version names the new folder: a feed value never becomes a path before it is checked.
    if (!isFolderName(entry.version) || (entry.build && !isFolderName(*entry.build)))
        return installFailed(UpdateInstaller::Error::bundle);
    // The feed's word is checked against the release itself after the download; an older or the same
    // release is not even fetched.
    if (!UpdateFeedEntry::isNewer(entry, layout.runningVersion, layout.runningBuild))
        return refused(UpdateInstaller::Error::notNewer, notNewerMessage(entry.version, layout.runningVersion));
    // Comes before neededBytes, so only a size within the limit is multiplied.
    if (entry.size > UpdateInstaller::maxReleaseBytes)
        return refused(UpdateInstaller::Error::tooLarge,
            translate(
                QStringLiteral("Aggiornamento troppo grande (%1): installazione annullata.").arg(megabytes(entry.size)),
                QStringLiteral("Update too large (%1): installation cancelled.").arg(megabytes(entry.size))));
    // Measured on the root, where versions/ lies. A negative answer is shown as 0 MB.
    const qint64 free = space.freeBytes(layout.root);
    const qint64 needed = UpdateInstaller::neededBytes(entry.size);
    if (free < needed)
        return refused(UpdateInstaller::Error::noSpace,
            translate(QStringLiteral("Spazio libero insufficiente per l'aggiornamento: servono %1, liberi %2 in %3.")
                          .arg(megabytes(needed), megabytes(std::max<qint64>(free, 0)), layout.root),
                QStringLiteral("Not enough free space for the update: it needs %1, %2 free in %3.")
                    .arg(megabytes(needed), megabytes(std::max<qint64>(free, 0)), layout.root)));
    return std::nullopt;
}

// The release and its signature, fetched into the work folder and verified against the feed and the key.
std::optional<UpdateInstaller::Outcome> downloadVerified(const UpdateFeedEntry& entry, const QUrl& url,
    const QString& archive, const QByteArray& publicKey, const CancelFlag& cancel,
    const UpdateInstaller::Progress& progress)
{
    HttpRequest request;
    request.url = url;
    request.timeout = 0ms;
    // A large release on a slow line may take long, so the limit that matters is on a transfer
    // that stalls.
    request.stallTimeout = 30s;
    // Never more than the feed announced: a server that keeps sending cannot fill the disk.
    request.maxBodyBytes = std::max<qint64>(entry.size, 1);
    // The cap is at least 1 byte, even when the feed announces a size of 0. A body over the cap is
    // reported as an unexpected size, other transport errors as a failed download.
    const HttpResult download = HttpClient::download(request, archive, progress, cancel);
    if (download.error == HttpError::tooLarge)
        return installFailed(UpdateInstaller::Error::size);
    if (download.error != HttpError::none)
        return downloadFailed(HttpClient::describe(download));
    // Whatever else the server answered is not the release: the size check says so.
    if (download.response.status < 200 || download.response.status > 299)
        return installFailed(UpdateInstaller::Error::size);

    HttpRequest signatureRequest;
    // The signature sits beside the release: the same address with ".sig" after the path, the query kept.
    QUrl signatureUrl = url;
    // The path "/r/a.tar.gz" with the query "k=1" becomes "/r/a.tar.gz.sig" with the same query.
    signatureUrl.setPath(url.path() + QStringLiteral(".sig"));
    signatureRequest.url = signatureUrl;
    signatureRequest.timeout = 15s;
    // A signature is small, so a longer answer is something else, such as an error page.
    signatureRequest.maxBodyBytes = 4096;
    const HttpResult signature = HttpClient::perform(signatureRequest, cancel);
    // Only transport errors end the install here as a failed download. An oversized answer or a
    // bad status goes on to verify() as an empty signature, so that it is judged there and not
    // reported as a network problem.
    if (signature.error != HttpError::none && signature.error != HttpError::tooLarge)
        return downloadFailed(HttpClient::describe(signature));

    const auto failure = UpdateVerifier::verify(
        archive, entry.size, entry.sha256, signature.ok() ? signature.response.body : QByteArray(), publicKey);
    // Each failure is turned into this class's own Error; an unreadable file counts as a failed
    // download, because trying again may help.
    if (failure) {
        switch (*failure) {
        case UpdateVerifier::Failure::unreadable:
            return downloadFailed(QStringLiteral("file scaricato illeggibile"));
        case UpdateVerifier::Failure::size:
            return installFailed(UpdateInstaller::Error::size);
        case UpdateVerifier::Failure::hashMissing:
            return installFailed(UpdateInstaller::Error::hashMissing);
        case UpdateVerifier::Failure::hash:
            return installFailed(UpdateInstaller::Error::hash);
        case UpdateVerifier::Failure::signature:
            return installFailed(UpdateInstaller::Error::signature);
        }
    }
    return std::nullopt;
}

// What putInPlace and install() need from the unpacked archive: the bundle's path in the working
// folder, the program's bare name, and the version read from the bundle itself.
struct UnpackedRelease {
    QString bundle;
    QString executable;
    UpdateInstaller::ReleaseName name;
};

// The verified archive unpacked, its bundle found, and the version it holds checked against the feed's.
std::variant<UpdateInstaller::Outcome, UnpackedRelease> unpackRelease(const UpdateFeedEntry& entry,
    const UpdateInstaller::Layout& layout, const QString& workPath, const QString& archive)
{
    UnpackedRelease release;
    const QString unpacked = workPath + QStringLiteral("/unpacked");
    QDir().mkpath(unpacked);
    // With --no-same-owner the files belong to the user running the install, even when that is
    // root. Unpacking may take ten minutes at most.
    const CommandResult tar = runCommand(QStringLiteral("tar"),
        { QStringLiteral("-xzf"), archive, QStringLiteral("-C"), unpacked, QStringLiteral("--no-same-owner") }, 10min);
    if (!tar.succeeded())
        return installFailed(UpdateInstaller::Error::extract);
    // If none of the names is a folder, this path stays, no program is found in it and the release
    // is refused as an invalid bundle.
    release.bundle = unpacked + QStringLiteral("/Quenvale");
    for (const QString& name : bundleNames)
        if (QFileInfo(unpacked + u'/' + name).isDir()) {
            release.bundle = unpacked + u'/' + name;
            break;
        }
    const std::optional<QString> executable = bundleExecutable(release.bundle);
    if (!executable)
        return installFailed(UpdateInstaller::Error::bundle);
    release.executable = *executable;

    // The signature covers the tarball, not the feed: an older signed release served under a newer
    // version would otherwise be installed as that version and offered again at every launch.
    const std::optional<UpdateInstaller::ReleaseName> inside = UpdateInstaller::readReleaseName(release.bundle);
    if (!inside)
        return installFailed(UpdateInstaller::Error::bundle);
    release.name = *inside;
    // The build is compared only when the feed names one. A feed offering 2.1 accepts 2.1+7; a
    // feed offering 2.1 with build 8 refuses it, and so does one with a build when the bundle has
    // none.
    if (inside->version != entry.version.trimmed() || (entry.build && inside->build != entry.build)) {
        const QString named = UpdateInstaller::folderName(*inside);
        const QString announced = entry.build ? entry.version.trimmed() + u'+' + *entry.build : entry.version.trimmed();
        return refused(UpdateInstaller::Error::versionMismatch,
            translate(
                QStringLiteral("L'aggiornamento contiene la versione %1 invece della %2: installazione annullata.")
                    .arg(named, announced),
                QStringLiteral("The update holds version %1 instead of %2: installation cancelled.")
                    .arg(named, announced)));
    }
    // The test made before the download is repeated with what the bundle says, since the feed may
    // have left out the build that the bundle holds.
    UpdateFeedEntry released;
    released.version = inside->version;
    released.build = inside->build;
    if (!UpdateFeedEntry::isNewer(released, layout.runningVersion, layout.runningBuild))
        return refused(UpdateInstaller::Error::notNewer,
            notNewerMessage(UpdateInstaller::folderName(*inside), layout.runningVersion));
    // Checked again as a whole: a version and a build of 40 characters each pass alone, but joined
    // by the plus sign they make 81, over the limit of 64.
    if (!isFolderName(UpdateInstaller::folderName(*inside)))
        return installFailed(UpdateInstaller::Error::bundle);
    return release;
}

// The bundle moved to its version's folder and the links switched, the running version kept as the previous one.
std::optional<UpdateInstaller::Outcome> putInPlace(
    const UpdateInstaller::Layout& layout, const UnpackedRelease& release)
{
    // The running version stays on disk as the rollback; a leftover folder of the new version goes.
    const QString running = *UpdateInstaller::installedFolder(layout);
    const QString targetName = UpdateInstaller::folderName(release.name);
    const QString target = UpdateInstaller::versionsFolder(layout.root) + u'/' + targetName;
    // Replacing the running version's own folder would delete the program in use. A target that
    // does not exist has an empty canonical path and so never matches.
    if (QFileInfo(target).canonicalFilePath() == running)
        return installFailed(UpdateInstaller::Error::replace);
    if (QFileInfo::exists(target) && !QDir(target).removeRecursively())
        return installFailed(UpdateInstaller::Error::replace);
    // The working folder lies inside versions/, so the bundle is renamed within that folder and
    // not copied from elsewhere.
    if (FileError error; !renameFile(release.bundle, target, error))
        return installFailed(UpdateInstaller::Error::replace);
    // The links hold paths relative to the root, so they still hold when the whole root is moved.
    const QString runningName = QStringLiteral("versions/") + QFileInfo(running).fileName();
    // previous is switched first: if that fails, current has not been touched, and once current
    // changes, the way back is already in place.
    if (!pointLink(UpdateInstaller::previousLink(layout.root), runningName)
        || !pointLink(UpdateInstaller::currentLink(layout.root), QStringLiteral("versions/") + targetName)) {
        // Takes the new version away again and points current at the running one. previous may by
        // then name the running version too.
        QDir(target).removeRecursively();
        pointLink(UpdateInstaller::currentLink(layout.root), runningName);
        return installFailed(UpdateInstaller::Error::replace);
    }
    return std::nullopt;
}

} // namespace

// Blocks until the install is done, downloads included, so it belongs on a worker thread. The
// guards are destroyed in reverse order: the working folder is removed first, then the lock file
// is released, and the flag is cleared last.
UpdateInstaller::Outcome UpdateInstaller::install(const UpdateFeedEntry& entry, const Layout& layout,
    const QByteArray& publicKey, const FreeSpace& space, const CancelFlag& cancel, const Progress& progress)
{
    const QUrl url(entry.url, QUrl::StrictMode);
    // An entry without a full address is no failure: it is answered as ignored, before anything is
    // logged, locked or written.
    if (!url.isValid() || url.isRelative()) {
        Outcome ignored;
        ignored.kind = Outcome::Kind::ignored;
        return ignored;
    }
    // Held until install() returns, on each of the paths below.
    const RunningFlag oneInstall;
    if (!oneInstall.held)
        return failed(std::nullopt,
            translate(QStringLiteral("Un aggiornamento è già in corso."),
                QStringLiteral("An update is already being installed.")));
    qv::log(QStringLiteral("download aggiornamento ") + entry.version);
    // Has to come before the lock, whose file lies in the versions folder that this check finds
    // writable.
    if (const std::optional<QString> refusal = installRefusal(layout)) {
        qv::log(QStringLiteral("installazione update fallita: ") + *refusal);
        return failed(Error::notInstallable, *refusal);
    }
    // Another process of this user installing at the same moment.
    const std::unique_ptr<QLockFile> lock
        = makeLockFile(versionsFolder(layout.root) + QStringLiteral("/.install.lock"));
    // Zero turns off expiry by age, as a download can outlast the default time. A lock left by a
    // process that has died can still be taken over.
    lock->setStaleLockTime(0);
    // Does not wait: a second install is told at once that one is under way.
    if (!lock->tryLock(0))
        return failed(std::nullopt,
            translate(QStringLiteral("Un aggiornamento è già in corso."),
                QStringLiteral("An update is already being installed.")));
    if (const auto refusal = refusedBeforeDownload(entry, url, layout, space))
        return *refusal;

    // From here on each return removes the folder with the archive and whatever was unpacked.
    // After a successful install the bundle has already been moved out of it.
    FolderGuard work { versionsFolder(layout.root) + u'/' + workPrefix
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() };
    if (!QDir().mkpath(work.path))
        return installFailed(Error::replace);
    const QString archive = work.path + QStringLiteral("/update.tar.gz");
    if (const auto failure = downloadVerified(entry, url, archive, publicKey, cancel, progress))
        return *failure;
    const std::variant<Outcome, UnpackedRelease> unpacked = unpackRelease(entry, layout, work.path, archive);
    if (const auto* failure = std::get_if<Outcome>(&unpacked))
        return *failure;
    // Refers into unpacked, which has to live until the end of the function.
    const UnpackedRelease& release = std::get<UnpackedRelease>(unpacked);
    if (const auto failure = putInPlace(layout, release))
        return *failure;
    qv::log(QStringLiteral("aggiornamento ") + entry.version + QStringLiteral(" installato, riavvio"));
    Outcome outcome;
    outcome.kind = Outcome::Kind::installed;
    // The name comes from the new bundle, which may differ from the running program's, and the
    // path goes through current, which now leads to the new version.
    outcome.executable = currentLink(layout.root) + QStringLiteral("/bin/") + release.executable;
    return outcome;
}

// Deletes the version folders that nothing needs and returns the names of what went. It does
// nothing when the program is not installed, since it could not tell which version is in use.
QStringList UpdateInstaller::tidy(const Layout& layout)
{
    const std::optional<QString> running = installedFolder(layout);
    if (!running)
        return {};
    const QString versions = versionsFolder(layout.root);
    // An install under way (this user's other process) owns its working folder.
    const std::unique_ptr<QLockFile> lock = makeLockFile(versions + QStringLiteral("/.install.lock"));
    lock->setStaleLockTime(0);
    // Without the lock nothing may be deleted; the leftovers wait for a later call.
    if (!lock->tryLock(0))
        return {};
    // The running version is kept even when neither link names it, as after a rollback followed by
    // another switch.
    QStringList keep { QFileInfo(*running).canonicalFilePath() };
    for (const QString& link : { currentLink(layout.root), previousLink(layout.root) }) {
        const QString target = QFileInfo(link).canonicalFilePath();
        // A missing or broken link has an empty canonical path and protects nothing.
        if (!target.isEmpty())
            keep.append(target);
    }
    QStringList removed;
    for (const QFileInfo& info : QDir(versions).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // Compares canonical paths, the same form as in keep. Working folders of killed installs
        // are in no such list and go too, as do hidden folders; symbolic links are left alone.
        if (info.isSymLink() || keep.contains(info.canonicalFilePath()))
            continue;
        if (QDir(info.absoluteFilePath()).removeRecursively())
            removed.append(info.fileName());
    }
    // Links a killed install left half made beside current and previous.
    for (const QFileInfo& info :
        QDir(layout.root)
            .entryInfoList(
                { QStringLiteral("current.new-*"), QStringLiteral("previous.new-*") }, QDir::System | QDir::AllEntries))
        if (info.isSymLink() && QFile::remove(info.absoluteFilePath()))
            removed.append(info.fileName());
    if (!removed.isEmpty())
        qv::log(QStringLiteral("aggiornamento: tolte dalle versioni ") + removed.join(QStringLiteral(", ")));
    return removed;
}

// Points current at the version previous names. previous itself does not change, so a second call
// leads to the same version and not back again.
bool UpdateInstaller::rollback(const QString& root)
{
    const QFileInfo previous(previousLink(root));
    const QString folder = previous.canonicalFilePath();
    // The link must exist and lead to a real folder; otherwise current stays as it is.
    if (!previous.isSymLink() || folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // Only the folder's last name is used, so the new link is relative, like those putInPlace
    // writes.
    return pointLink(currentLink(root), QStringLiteral("versions/") + QFileInfo(folder).fileName());
}

// Starts a detached shell that outlives this program, waits for pid to end and then becomes the
// executable. True means only that the shell was started, not that the program was.
bool UpdateInstaller::startRelaunchHelper(qint64 pid, const QString& executable)
{
    // kill -0 sends no signal and only asks whether the process exists. 600 rounds of 0.05 s make
    // about 30 s, after which the program is started even if the old one still runs. The argument
    // after the script becomes $0, so the pid is $1 and, after shift, "$@" holds the executable,
    // quoted so that spaces in its path survive.
    static const QString script = QStringLiteral(
        "pid=$1; shift; n=0; while kill -0 \"$pid\" 2>/dev/null && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done; "
        "exec \"$@\"");
    return QProcess::startDetached(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), script, QStringLiteral("quenvale-relaunch"), QString::number(pid), executable });
}
