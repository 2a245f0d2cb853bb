/*
 * Runs whole installs against a temporary installation that starts at 1.0.0, with a local HTTP
 * server as the release host, and then checks what is left behind. ReleaseFixture supplies the
 * installation, the signed tarball and a matching feed entry; ReleaseServer hands out tarball and
 * signature. A test alters the entry, the layout or the server's fields, calls install, and reads
 * back the outcome, the current and previous links, the folders under versions, the log and the
 * request counts. The table tests build a new fixture and server for each row, so folders and
 * counts do not carry over. Further tests cover tidying, the install lock, launcher paths and the
 * relaunch helper.
 */
#include "ReleaseFixture.h"

#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "support/StandInServer.h"
#include "update/FileSystemFreeSpace.h"

#include <QLockFile>
#include <QUrlQuery>
#include <QProcess>

#include <unistd.h>

#include <mutex>

#include <httplib.h>

#include <gtest/gtest.h>

namespace {

// The real disk's answer, for tests in which free space is not the point. Tests that need an exact
// figure pass a FixedFreeSpace instead.
const FileSystemFreeSpace fileSystem;

// A fixed free space that keeps the folder it was asked about.
class FixedFreeSpace final : public FreeSpace {
public:
    explicit FixedFreeSpace(qint64 free)
        : m_free(free)
    {
    }
    qint64 freeBytes(const QString& folder) const override
    {
        // Noted before answering, so a test can check that install asked about the installation
        // root and not some other disk.
        askedFolder = folder;
        return m_free;
    }
    // Mutable because freeBytes is const and install is handed a const FreeSpace&. It keeps the
    // last folder asked about, and stays null if nobody asked.
    mutable QString askedFolder;

private:
    qint64 m_free;
};

// Turns a QString into something a gtest failure message can stream.
std::string text(const QString& value)
{
    return value.toStdString();
}

// Serves the release at /q.tar.gz and its signature at /q.tar.gz.sig, as given.
struct ReleaseServer {
    StandInServer server;
    QByteArray body;
    QByteArray signature;
    // Anything other than 200 also replaces the release with a short HTML page.
    int status = 200;
    // Looked at after endless and before status: when several are set, endless wins, then cut.
    bool cut = false;
    bool endless = false;
    bool signatureMissing = false;
    // Guards signatureQuery, which the server's handler writes on its own thread while the test
    // reads it on another.
    std::mutex queryMutex;
    httplib::Params signatureQuery;

    // Both routes are registered before the server starts. The handlers capture this and read the
    // fields when a request comes in, so a test may still change body, signature or the flags
    // after construction, provided it does so before calling install. The object must not move
    // while the server runs.
    ReleaseServer(QByteArray tarball, QByteArray sig)
        : body(std::move(tarball))
        , signature(std::move(sig))
    {
        server.get("/q.tar.gz", [this](const httplib::Request&, httplib::Response& response) {
            if (endless) {
                // A server that never stops sending.
                response.set_chunked_content_provider("application/gzip", [](size_t, httplib::DataSink& sink) {
                    // One MiB per call. The sink is never told that the body is done, so the
                    // stream has no end of its own; returning the result of write lets the server
                    // stop once the client hangs up.
                    const std::string block(1 << 20, 'z');
                    return sink.write(block.data(), block.size());
                });
                return;
            }
            if (cut) {
                // Half the release, then the connection drops.
                respondChunks(response, { body.left(body.size() / 2) }, 0, "application/gzip", true);
                return;
            }
            response.status = status;
            // The error page goes out with the same content type as a real release, so the type
            // gives the installer no hint that it is not one.
            response.set_content(
                status == 200 ? body.toStdString() : std::string("<html>Not found</html>"), "application/gzip");
        });
        server.get("/q.tar.gz.sig", [this](const httplib::Request& request, httplib::Response& response) {
            {
                // Held just for the copy, so the lock is free again before the response is put
                // together.
                std::lock_guard guard(queryMutex);
                signatureQuery = request.params;
            }
            if (signatureMissing) {
                response.status = 404;
                return;
            }
            response.set_content(signature.toStdString(), "application/octet-stream");
        });
        server.start();
    }
    [[nodiscard]] QString url() const { return server.baseUrl() + QStringLiteral("/q.tar.gz"); }
};

// Ties together the two forms of the test key: the bytes the tests hand to install and the hex
// constant. If they drifted apart, a release could pass in one place and fail in the other.
TEST(UpdateInstaller, TheTestKeyIsTheOneTheTestProgramTrusts)
{
    EXPECT_EQ(testPublicKey().toHex(), testPublicKeyHex);
}

// Installs 1.1.0 over 1.0.0 and then rolls back. The two rows show that a tarball with either
// bundle name is accepted and that the program started afterwards is the one that bundle carries.
TEST(UpdateInstaller, AVerifiedReleaseBecomesCurrentAndTheRunningVersionTheRollback)
{
    struct Row {
        const char* name;
        QString bundle;
        QString program;
        // The hash comparison must ignore letter case. It forgives no more than that: a trailing
        // blank is refused as a wrong hash in the bad-download table.
        bool upperCaseHash;
    };
    const Row rows[] = {
        { "the product's own name", QStringLiteral("Quenvale"), QStringLiteral("quenvale"), false },
        { "the earlier name, hash in upper case", QStringLiteral("Wordfallen"), QStringLiteral("wordfallen"), true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ReleaseFixture fixture(row.bundle, row.program);
        ReleaseServer release(fixture.tarball, fixture.signature);
        UpdateFeedEntry entry = fixture.entry(release.url());
        if (row.upperCaseHash)
            entry.sha256 = entry.sha256->toUpper();
        // Taken anew for each row just before install, because the earlier row logged the very
        // same lines and the counts below expect exactly one.
        const LogMark mark;
        const auto outcome = UpdateInstaller::install(entry, fixture.layout(), testPublicKey(), fileSystem);
        // An assertion, not an expectation: the links, files and rollback checked below mean
        // nothing if the install failed. The message is printed to show why.
        ASSERT_EQ(outcome.kind, UpdateInstaller::Outcome::Kind::installed) << text(outcome.message);
        EXPECT_EQ(fixture.currentTarget(), QStringLiteral("versions/1.1.0"));
        // The link text is relative to the installation root, versions/1.0.0 and not a full path.
        EXPECT_EQ(linkText(fixture.root + QStringLiteral("/previous")), QStringLiteral("versions/1.0.0"));
        // The path to relaunch runs through the current link, not through versions/1.1.0, and ends
        // in the row's own program name.
        EXPECT_EQ(outcome.executable, fixture.layout().root + QStringLiteral("/current/bin/") + row.program);
        EXPECT_TRUE(QFileInfo(outcome.executable).isExecutable());
        // The version file lies under share/quenvale in both rows, even when bundle and program
        // carry the earlier name.
        EXPECT_EQ(readFile(fixture.root + QStringLiteral("/current/share/quenvale/version")), QByteArray("1.1.0\n"));
        // The working folder and its lock are gone; both versions stay.
        EXPECT_EQ(fixture.versionFolders(), (QStringList { QStringLiteral("1.0.0"), QStringLiteral("1.1.0") }));
        EXPECT_EQ(mark.linesWith(QStringLiteral("aggiornamento 1.1.0 installato, riavvio")).size(), 1);
        EXPECT_EQ(mark.linesWith(QStringLiteral("download aggiornamento 1.1.0")).size(), 1);

        // And back: the rollback points current at the version that ran before.
        EXPECT_TRUE(UpdateInstaller::rollback(fixture.layout().root));
        EXPECT_EQ(fixture.currentTarget(), QStringLiteral("versions/1.0.0"));
    }
}

// Each row starts from a release that would install and spoils it so that one particular check has
// to catch it. Whatever the reason, the result must be the same: current still at 1.0.0, no
// previous link, no leftover folder, the running program unchanged and one log line.
TEST(UpdateInstaller, EveryBadDownloadLeavesTheInstalledVersionUntouched)
{
    using E = UpdateInstaller::Error;
    struct Row {
        const char* name;
        // Called once the server is running and the entry is filled in, but before install, so a
        // change to the server's fields takes effect on the first request.
        std::function<void(ReleaseFixture&, ReleaseServer&, UpdateFeedEntry&)> spoil;
        std::optional<E> error; // none: the download failed
    };
    // Seed of a second key pair. Its signature is well formed but does not belong to the public
    // key given to install.
    const QByteArray otherSeed(32, 'x');
    // The expected error shows which check comes first. An endless body must be given up by the
    // installer itself, since the server never finishes it. The 404 page counts as a wrong size,
    // not as a failed download, because 22 bytes of HTML arrive where the feed announced a
    // tarball. A connection cut half way does count as a failed download and so has no error code.
    const Row rows[] = {
        { "wrong size", [](auto&, auto&, UpdateFeedEntry& e) { e.size += 1; }, E::size },
        { "size missing from the feed", [](auto&, auto&, UpdateFeedEntry& e) { e.size = 0; }, E::size },
        { "no hash in the feed", [](auto&, auto&, UpdateFeedEntry& e) { e.sha256.reset(); }, E::hashMissing },
        { "empty hash", [](auto&, auto&, UpdateFeedEntry& e) { e.sha256 = QString(); }, E::hashMissing },
        { "hash with a blank", [](auto&, auto&, UpdateFeedEntry& e) { *e.sha256 += u' '; }, E::hash },
        { "tampered tarball",
            [](auto&, ReleaseServer& s, auto&) { s.body[s.body.size() / 2] = char(s.body[s.body.size() / 2] ^ 1); },
            E::hash },
        { "tampered tarball with the feed's hash to match",
            [](auto&, ReleaseServer& s, UpdateFeedEntry& e) {
                // Flips the lowest bit of the middle byte. The length stays the same, so the size
                // check passes and the hash has to notice.
                s.body[s.body.size() / 2] = char(s.body[s.body.size() / 2] ^ 1);
                // With the hash recomputed over the altered bytes, size and hash both agree with
                // the feed, and only the signature can still tell the difference.
                e.sha256 = QString::fromLatin1(QCryptographicHash::hash(s.body, QCryptographicHash::Sha256).toHex());
            },
            E::signature },
        { "signed by another key",
            [otherSeed](auto&, ReleaseServer& s, auto&) {
                // signFile works on a file, so the body is written to a scratch folder that
                // disappears when the lambda returns.
                QTemporaryDir scratch;
                writeFile(scratch.path() + QStringLiteral("/r"), s.body);
                s.signature = *UpdateVerifier::signFile(
                    scratch.path() + QStringLiteral("/r"), UpdateVerifier::keyPairFromSeed(otherSeed).second);
            },
            E::signature },
        { "no signature", [](auto&, ReleaseServer& s, auto&) { s.signatureMissing = true; }, E::signature },
        { "more bytes than the feed announced", [](auto&, auto&, UpdateFeedEntry& e) { e.size -= 1; }, E::size },
        { "a body that never ends", [](auto&, ReleaseServer& s, auto&) { s.endless = true; }, E::size },
        { "a 404 page instead of the release", [](auto&, ReleaseServer& s, auto&) { s.status = 404; }, E::size },
        { "cut in the middle", [](auto&, ReleaseServer& s, auto&) { s.cut = true; }, std::nullopt },
        { "plain http to another host",
            [](auto&, auto&, UpdateFeedEntry& e) {
                // The .invalid domain is reserved and never resolves, so this row cannot reach a
                // real host.
                e.url = QStringLiteral("http://releases.quenvale.invalid/q.tar.gz");
            },
            std::nullopt },
        { "signed bytes that are not a tarball",
            [](auto&, ReleaseServer& s, UpdateFeedEntry& e) {
                // Size, hash and signature are all made to match these 4096 bytes, which carries
                // the install past those checks and makes unpacking the step that fails.
                s.body = QByteArray(4096, 'z');
                s.signature = ReleaseFixture::sign(s.body);
                e.size = s.body.size();
                e.sha256 = QString::fromLatin1(QCryptographicHash::hash(s.body, QCryptographicHash::Sha256).toHex());
            },
            E::extract },
        { "a version that is not a folder name",
            [](auto&, auto&, UpdateFeedEntry& e) { e.version = QStringLiteral("../../x"); }, E::bundle },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ReleaseFixture fixture;
        ReleaseServer release(fixture.tarball, fixture.signature);
        UpdateFeedEntry entry = fixture.entry(release.url());
        // The entry has to exist first: fixture.entry describes the good tarball, and the row then
        // bends either the entry or what the server sends away from that.
        row.spoil(fixture, release, entry);
        const LogMark mark;
        const auto outcome = UpdateInstaller::install(entry, fixture.layout(), testPublicKey(), fileSystem);
        EXPECT_EQ(outcome.kind, UpdateInstaller::Outcome::Kind::failed);
        // Compares two optionals, so a failed download needs an outcome without any error, not
        // just a different one.
        EXPECT_EQ(outcome.error, row.error);
        const QString expected
            = row.error ? UpdateInstaller::message(*row.error) : UpdateInstaller::downloadFailedMessage();
        EXPECT_EQ(outcome.message, expected);
        EXPECT_EQ(fixture.currentTarget(), QStringLiteral("versions/1.0.0"));
        EXPECT_FALSE(QFileInfo::exists(fixture.root + QStringLiteral("/previous")));
        EXPECT_EQ(fixture.versionFolders(), QStringList { QStringLiteral("1.0.0") });
        // Compares the program's bytes, which would reveal a file overwritten in place even though
        // links and folder names look right.
        EXPECT_EQ(readFile(fixture.running), markerProgram());
        // Refusals are matched with their full message. For a failed download only the prefix is
        // matched, since the text after it is not fixed here.
        EXPECT_EQ(mark.linesWith(row.error ? QStringLiteral("installazione update fallita: ") + expected
                                           : QStringLiteral("download update fallito: "))
                      .size(),
            1);
    }
}

// The signature covers the tarball, not what the feed says about it: the release names its own version,
// and nothing older than (or the same as) the running program is installed, whatever the feed claims.
TEST(UpdateInstaller, AReleaseIsInstalledOnlyAsTheNewerVersionItNamesItself)
{
    using E = UpdateInstaller::Error;
    struct Row {
        const char* name;
        QString inside; // the version the signed release names
        // Empty when the signed release names no build.
        QString insideBuild;
        QString feedVersion;
        // Without a value the feed announces no build at all. Naming one the release lacks is
        // already a mismatch, as the third row shows.
        std::optional<QString> feedBuild;
        E error;
        bool downloaded; // refused only after the download
    };
    // The first four rows look newer than the running 1.0.0, so they pass the check on the feed,
    // and the lie shows only against the name inside the tarball. The last three can be refused
    // from the feed alone. In the last one the feed says 1.0.0 build 7 while the running 1.0.0 has
    // no build: that does not count as newer.
    const Row rows[] = {
        { "an older signed release relabelled as newer", QStringLiteral("0.9.0"), {}, QStringLiteral("1.2.0"),
            std::nullopt, E::versionMismatch, true },
        { "the running version relabelled as newer", QStringLiteral("1.0.0"), {}, QStringLiteral("1.1.0"),
            std::nullopt, E::versionMismatch, true },
        { "a build the release does not name", QStringLiteral("1.1.0"), {}, QStringLiteral("1.1.0"),
            QStringLiteral("120"), E::versionMismatch, true },
        { "another build than the release names", QStringLiteral("1.1.0"), QStringLiteral("119"),
            QStringLiteral("1.1.0"), QStringLiteral("120"), E::versionMismatch, true },
        { "an older version announced as such", QStringLiteral("0.9.0"), {}, QStringLiteral("0.9.0"), std::nullopt,
            E::notNewer, false },
        { "the running version again", QStringLiteral("1.0.0"), {}, QStringLiteral("1.0.0"), std::nullopt,
            E::notNewer, false },
        { "the running version with a build, running without one", QStringLiteral("1.0.0"), QStringLiteral("7"),
            QStringLiteral("1.0.0"), QStringLiteral("7"), E::notNewer, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ReleaseFixture fixture(QStringLiteral("Quenvale"), QStringLiteral("quenvale"), row.inside, row.insideBuild);
        ReleaseServer release(fixture.tarball, fixture.signature);
        UpdateFeedEntry entry = fixture.entry(release.url());
        // Replaces what the fixture filled in with the feed's claim; hash, size and signature
        // still fit the tarball, so nothing but the version checks can refuse it.
        entry.version = row.feedVersion;
        entry.build = row.feedBuild;
        const LogMark mark;
        const auto outcome = UpdateInstaller::install(entry, fixture.layout(), testPublicKey(), fileSystem);
        EXPECT_EQ(outcome.kind, UpdateInstaller::Outcome::Kind::failed);
        EXPECT_EQ(outcome.error, row.error);
        // Tells the two kinds of refusal apart: a mismatch needs the tarball and costs one
        // request, while a version that is not newer must cost none.
        EXPECT_EQ(release.server.count("/q.tar.gz"), row.downloaded ? 1 : 0);
        EXPECT_EQ(mark.linesWith(QStringLiteral("installazione update fallita: ") + outcome.message).size(), 1);
        EXPECT_EQ(fixture.currentTarget(), QStringLiteral("versions/1.0.0"));
        EXPECT_FALSE(QFileInfo::exists(fixture.root + QStringLiteral("/previous")));
        EXPECT_EQ(fixture.versionFolders(), QStringList { QStringLiteral("1.0.0") });
    }
}

// A newer build of the running version goes beside it, not onto it, and is then the running one: it is
// neither refused nor offered again.
TEST(UpdateInstaller, ANewerBuildOfTheRunningVersionInstallsBesideIt)
{
    // The running version number again, but as build 120, which also decides the folder name:
    // 1.0.0+120 does not collide with the running 1.0.0.
    ReleaseFixture fixture(QStringLiteral("Quenvale"), QStringLiteral("quenvale"), QStringLiteral("1.0.0"),
        QStringLiteral("120"));
    ReleaseServer release(fixture.tarball, fixture.signature);
    UpdateFeedEntry entry = fixture.entry(release.url());
    entry.version = QStringLiteral("1.0.0");
    entry.build = QStringLiteral("120");
    UpdateInstaller::Layout layout = fixture.layout();
    // Needed for the update to count as newer, since a running program without a build is not
    // offered another build of its version. 99 against 120 also shows that builds are compared as
    // numbers: as text, "99" would sort after "120".
    layout.runningBuild = QStringLiteral("99");
    const auto outcome = UpdateInstaller::install(entry, layout, testPublicKey(), fileSystem);
    ASSERT_EQ(outcome.kind, UpdateInstaller::Outcome::Kind::installed) << text(outcome.message);
    EXPECT_EQ(fixture.currentTarget(), QStringLiteral("versions/1.0.0+120"));
    EXPECT_EQ(linkText(fixture.root + QStringLiteral("/previous")), QStringLiteral("versions/1.0.0"));
    // Read through the current link, so this is the name the newly installed program would find
    // for itself.
    const auto installed = UpdateInstaller::readReleaseName(fixture.root + QStringLiteral("/current"));
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->version, QStringLiteral("1.0.0"));
    EXPECT_EQ(installed->build, QStringLiteral("120"));
    // Running the new build, the same entry is nothing newer.
    EXPECT_FALSE(UpdateFeedEntry::isNewer(entry, installed->version, installed->build));
}

// Both limits are judged from the feed's announced size, before anything is requested. The rows
// sit on each side of the bounds, and the last one shows that exactly neededBytes is enough.
TEST(UpdateInstaller, AReleaseTooLargeOrLargerThanTheFreeSpaceIsRefusedBeforeDownloading)
{
    using E = UpdateInstaller::Error;
    struct Row {
        const char* name;
        qint64 announced; // 0: the real size
        // Two more values are codes, turned into sizes in the loop: 0 stands for twice the entry's
        // size and -2 for exactly neededBytes.
        qint64 free; // -1: what the file system says
        std::optional<E> error;
    };
    // A 64-bit value, because 900 * gib is 966,367,641,600 and would overflow an int.
    const qint64 gib = qint64(1) << 30;
    // The row one byte over the bound gets 2^50 bytes of free space, so lack of room cannot be
    // what refuses it. The row with twice the archive's size still fails, which means neededBytes
    // asks for more than 2 * size.
    const Row rows[] = {
        { "900 GB announced", 900 * gib, -1, E::tooLarge },
        { "one byte over the bound", UpdateInstaller::maxReleaseBytes + 1, qint64(1) << 50, E::tooLarge },
        { "more than the free space", 0, 4096, E::noSpace },
        { "room for the archive but not the margin", 0, 0, E::noSpace },
        { "just enough room", 0, -2, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ReleaseFixture fixture;
        ReleaseServer release(fixture.tarball, fixture.signature);
        UpdateFeedEntry entry = fixture.entry(release.url());
        if (row.announced > 0)
            entry.size = row.announced;
        UpdateInstaller::Layout layout = fixture.layout();
        // Stays empty for the -1 row, which asks the real file system.
        std::optional<FixedFreeSpace> fixed;
        // Must come after entry.size has its final value, since two of the three cases are
        // computed from it.
        if (row.free != -1)
            fixed.emplace(row.free == -2 ? UpdateInstaller::neededBytes(entry.size)
                    : row.free == 0      ? entry.size * 2
                                         : row.free);
        // The two branches have different types, so one is cast to the common base. The reference
        // binds to the existing object; nothing is copied.
        const FreeSpace& space = fixed ? static_cast<const FreeSpace&>(*fixed) : fileSystem;
        const auto outcome = UpdateInstaller::install(entry, layout, testPublicKey(), space);
        if (!row.error) {
            EXPECT_EQ(outcome.kind, UpdateInstaller::Outcome::Kind::installed) << text(outcome.message);
            // fixed certainly holds a value here: the one row without an error uses -2, which
            // fills it.
            EXPECT_EQ(fixed->askedFolder, layout.root);
            continue;
        }
        EXPECT_EQ(outcome.error, row.error);
        EXPECT_EQ(release.server.count("/q.tar.gz"), 0);
        EXPECT_EQ(fixture.currentTarget(), QStringLiteral("versions/1.0.0"));
        EXPECT_EQ(fixture.versionFolders(), QStringList { QStringLiteral("1.0.0") });
        // The user has to learn which disk is full, so the message must name the installation
        // root.
        if (row.error == E::noSpace) {
            EXPECT_TRUE(outcome.message.contains(layout.root)) << text(outcome.message);
        }
    }
}

// The signature's address is the release's with ".sig" after the path: a query stays a query.
TEST(UpdateInstaller, TheSignatureIsFetchedBesideAReleaseAddressWithAQuery)
{
    ReleaseFixture fixture;
    ReleaseServer release(fixture.tarball, fixture.signature);
    // Adding ".sig" to the end of the whole address would ask for /q.tar.gz again with the token
    // "a+b.sig". The escaped plus matters as well: if it were decoded and sent bare, the server
    // would read it as a space.
    const QString url = release.url() + QStringLiteral("?channel=stable&token=a%2Bb");
    const auto outcome = UpdateInstaller::install(fixture.entry(url), fixture.layout(), testPublicKey(), fileSystem);
    ASSERT_EQ(outcome.kind, UpdateInstaller::Outcome::Kind::installed) << text(outcome.message);
    // Taken for the comparison because the field was written on the server's thread.
    std::lock_guard guard(release.queryMutex);
    // The server hands over decoded parameters, so %2B appears here as a plus.
    const httplib::Params expected { { "channel", "stable" }, { "token", "a+b" } };
    EXPECT_EQ(release.signatureQuery, expected);
}

// Five updates, each followed by the next launch's tidying, and an install killed half way: only the
// running version and its rollback stay.
TEST(UpdateInstaller, AfterFiveUpdatesAndAKilledOneOnlyCurrentAndPreviousStay)
{
    // This one installation receives all five updates. The fixtures made in the loop only supply
    // tarballs, signatures and entries.
    ReleaseFixture fixture;
    UpdateInstaller::Layout layout = fixture.layout();
    const QString versions = fixture.root + QStringLiteral("/versions");
    for (int minor = 1; minor <= 5; ++minor) {
        const QString version = QStringLiteral("1.%1.0").arg(minor);
        SCOPED_TRACE(version.toStdString());
        ReleaseFixture next(QStringLiteral("Quenvale"), QStringLiteral("quenvale"), version);
        ReleaseServer release(next.tarball, next.signature);
        UpdateFeedEntry entry = next.entry(release.url());
        entry.version = version;
        // Stops at the first failure, since each round builds on the version the round before
        // installed.
        ASSERT_EQ(UpdateInstaller::install(entry, layout, testPublicKey(), fileSystem).kind,
            UpdateInstaller::Outcome::Kind::installed);
        // The relaunched program runs the new version and tidies at its start.
        layout.runningExecutable = QFileInfo(versions + u'/' + version + QStringLiteral("/bin/quenvale")).canonicalFilePath();
        // Moves on by hand what a relaunch would change. Left at 1.0.0, the layout would describe
        // a program that is no longer the current one, and tidy would work from the wrong running
        // version.
        layout.runningVersion = version;
        UpdateInstaller::tidy(layout);
    }
    // A killed install: its working folder with part of an archive, and a half-made link.
    writeFile(versions + QStringLiteral("/quenvale-update-0D8C2F1E-KILLED/update.tar.gz"), QByteArray(1000, 'q'));
    QFile::link(QStringLiteral("versions/1.5.0"), fixture.root + QStringLiteral("/current.new-killed"));
    const LogMark mark;
    // Returns bare folder names, not paths. The leftover working folder must be among them.
    const QStringList removed = UpdateInstaller::tidy(layout);
    EXPECT_TRUE(removed.contains(QStringLiteral("quenvale-update-0D8C2F1E-KILLED")));
    EXPECT_EQ(fixture.versionFolders(), (QStringList { QStringLiteral("1.4.0"), QStringLiteral("1.5.0") }));
    EXPECT_EQ(fixture.currentTarget(), QStringLiteral("versions/1.5.0"));
    EXPECT_EQ(linkText(fixture.root + QStringLiteral("/previous")), QStringLiteral("versions/1.4.0"));
    // isSymLink asks about the link itself, whereas exists would follow it to the 1.5.0 folder,
    // which is still there.
    EXPECT_FALSE(QFileInfo(fixture.root + QStringLiteral("/current.new-killed")).isSymLink());
    EXPECT_EQ(mark.linesWith(QStringLiteral("aggiornamento: tolte dalle versioni ")).size(), 1);
}

// Sets up two things tidy would normally remove, a working folder and an old version that neither
// link points to, and checks the two conditions under which it must keep its hands off.
TEST(UpdateInstaller, TidyingLeavesAnInstallUnderWayAndABuildFolderAlone)
{
    ReleaseFixture fixture;
    const QString versions = fixture.root + QStringLiteral("/versions");
    const QString work = versions + QStringLiteral("/quenvale-update-UNDERWAY");
    writeFile(work + QStringLiteral("/update.tar.gz"), QByteArray(10, 'q'));
    writeFile(versions + QStringLiteral("/0.8.0/bin/quenvale"), markerProgram(), true);
    {
        // Another process installs: it holds the lock.
        QLockFile lock(versions + QStringLiteral("/.install.lock"));
        // Zero means this object never takes over an existing lock because of its age, so the
        // tryLock below succeeds only if the lock is really free.
        lock.setStaleLockTime(0);
        ASSERT_TRUE(lock.tryLock(0));
        // A second lock object in the same process is refused just like one in another process, so
        // this test can play the other installer. The lock is released at the end of the block.
        EXPECT_TRUE(UpdateInstaller::tidy(fixture.layout()).isEmpty());
        EXPECT_TRUE(QFileInfo::exists(work));
    }
    // Started from a build folder: the installation is not this program's to tidy.
    UpdateInstaller::Layout build = fixture.layout();
    // Lies outside the versions folder. The links and folders are the same as before; the running
    // path alone makes tidy do nothing.
    build.runningExecutable = fixture.dir.path() + QStringLiteral("/build/src/quenvale");
    EXPECT_TRUE(UpdateInstaller::tidy(build).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(versions + QStringLiteral("/0.8.0")));
    // Nothing installs any more: both go.
    EXPECT_EQ(UpdateInstaller::tidy(fixture.layout()).size(), 2);
    // The two that went are the working folder and 0.8.0. The running version stays although there
    // is no previous link.
    EXPECT_EQ(fixture.versionFolders(), QStringList { QStringLiteral("1.0.0") });
}

// Hash, size and signature all fit and the program name is a known one, so the unknown bundle
// folder alone causes the refusal, which comes after the download and must still leave no folder
// behind.
TEST(UpdateInstaller, ATarballWithoutAKnownProgramIsRefused)
{
    ReleaseFixture fixture(QStringLiteral("Something"), QStringLiteral("quenvale"));
    ReleaseServer release(fixture.tarball, fixture.signature);
    const auto outcome
        = UpdateInstaller::install(fixture.entry(release.url()), fixture.layout(), testPublicKey(), fileSystem);
    EXPECT_EQ(outcome.error, UpdateInstaller::Error::bundle);
    EXPECT_EQ(fixture.currentTarget(), QStringLiteral("versions/1.0.0"));
    EXPECT_EQ(fixture.versionFolders(), QStringList { QStringLiteral("1.0.0") });
}

// A launcher that named versions/1.0.0 would break once tidy removes that folder, so it is pointed
// at current instead, which each update moves on.
TEST(UpdateInstaller, LaunchersStartTheInstalledProgramThroughTheCurrentLink)
{
    struct Row {
        const char* name;
        QString running;
        QString launched;
    };
    const QString root = QStringLiteral("/home/u/.local/share/Quenvale");
    // Only the exact shape root/versions/<version>/bin/<program> is rewritten, keeping the
    // program's name. A path outside the root, or one level deeper, comes back unchanged.
    const Row rows[] = {
        { "a per-user installation", root + QStringLiteral("/versions/1.0.0/bin/quenvale"),
            root + QStringLiteral("/current/bin/quenvale") },
        { "the earlier program name", root + QStringLiteral("/versions/0.9.2/bin/wordfallen"),
            root + QStringLiteral("/current/bin/wordfallen") },
        { "a build folder", QStringLiteral("/src/quenvale/build/src/quenvale"),
            QStringLiteral("/src/quenvale/build/src/quenvale") },
        { "deeper than a version's bin folder", root + QStringLiteral("/versions/1.0.0/bin/x/quenvale"),
            root + QStringLiteral("/versions/1.0.0/bin/x/quenvale") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Just these two fields are filled in, and none of the paths exist on disk: the answer is
        // worked out from the text of the paths.
        UpdateInstaller::Layout layout;
        layout.root = root;
        layout.runningExecutable = row.running;
        EXPECT_EQ(UpdateInstaller::launcherExecutable(layout), row.launched);
    }
}

// A program that does not run from the installation cannot be replaced by switching the link, so
// install refuses before any request and the message points to git pull instead.
TEST(UpdateInstaller, AProgramStartedFromABuildFolderSaysSoBeforeDownloading)
{
    ReleaseFixture fixture;
    ReleaseServer release(fixture.tarball, fixture.signature);
    UpdateInstaller::Layout layout = fixture.layout();
    layout.runningExecutable = fixture.dir.path() + QStringLiteral("/build/src/quenvale");
    const auto outcome = UpdateInstaller::install(fixture.entry(release.url()), layout, testPublicKey(), fileSystem);
    EXPECT_EQ(outcome.error, UpdateInstaller::Error::notInstallable);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("git pull"))) << text(outcome.message);
    EXPECT_EQ(release.server.count("/q.tar.gz"), 0);
    EXPECT_EQ(fixture.currentTarget(), QStringLiteral("versions/1.0.0"));
}

TEST(UpdateInstaller, AVersionsFolderItCannotWriteIsRefusedBeforeDownloading)
{
    // Permission bits do not stop root, so the folder would stay writable and the test would fail
    // for no good reason.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes through any permission";
    ReleaseFixture fixture;
    ReleaseServer release(fixture.tarball, fixture.signature);
    const QString versions = fixture.root + QStringLiteral("/versions");
    // The folder can still be listed and entered, but nothing can be created in it, neither a
    // working folder nor a lock file.
    QFile::setPermissions(versions, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const auto outcome
        = UpdateInstaller::install(fixture.entry(release.url()), fixture.layout(), testPublicKey(), fileSystem);
    // Restored before the first check, so the fixture's folder can be cleaned up whatever the
    // checks find.
    QFile::setPermissions(versions, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(outcome.error, UpdateInstaller::Error::notInstallable);
    EXPECT_TRUE(outcome.message.contains(versions)) << text(outcome.message);
    EXPECT_EQ(release.server.count("/q.tar.gz"), 0);
}

TEST(UpdateInstaller, OneInstallAtATimeAcrossProcesses)
{
    ReleaseFixture fixture;
    ReleaseServer release(fixture.tarball, fixture.signature);
    // Another install holds the lock (a live process: this one).
    QLockFile lock(fixture.root + QStringLiteral("/versions/.install.lock"));
    lock.setStaleLockTime(0);
    ASSERT_TRUE(lock.tryLock(0));
    const auto outcome
        = UpdateInstaller::install(fixture.entry(release.url()), fixture.layout(), testPublicKey(), fileSystem);
    EXPECT_EQ(outcome.kind, UpdateInstaller::Outcome::Kind::failed);
    // Being locked out has no error code of its own. Together with the failed kind it looks like a
    // failed download, except that nothing was requested.
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(release.server.count("/q.tar.gz"), 0);
    // The same install must now go through, which shows that the refused attempt left nothing
    // behind that blocks the next one.
    lock.unlock();
    EXPECT_EQ(
        UpdateInstaller::install(fixture.entry(release.url()), fixture.layout(), testPublicKey(), fileSystem).kind,
        UpdateInstaller::Outcome::Kind::installed);
}

// Uses a sleeping process as the old program and a small script as the new one. The script leaves
// a file when it runs, so the file's absence and later presence show when the helper started it.
TEST(UpdateInstaller, TheRelaunchWaitsForTheOldProcessAndPassesPathsAsTheyAre)
{
    QTemporaryDir dir;
    // A path a shell would split or unquote.
    const QString program = dir.path() + QStringLiteral("/it's a \"folder\" $(x)/bin/quenvale");
    writeFile(program, markerProgram(), true);
    const QString mark = dir.path() + QStringLiteral("/relaunched");
    // Set before the helper starts, because a child process gets its copy of the environment at
    // that moment.
    qputenv("QV_RELAUNCH_MARK", QFile::encodeName(mark));
    QProcess old;
    // Sleeps far longer than the test needs, so it ends only when killed below.
    old.start(QStringLiteral("sleep"), { QStringLiteral("60") });
    ASSERT_TRUE(old.waitForStarted());
    ASSERT_TRUE(UpdateInstaller::startRelaunchHelper(old.processId(), program));
    // Gives a helper that does not wait enough time to give itself away.
    pump(400);
    EXPECT_FALSE(QFileInfo::exists(mark)) << "started while the old process still ran";
    old.kill();
    // Also collects the dead child. Until that happens a killed process keeps its id, and anything
    // watching that id could take it for still running.
    old.waitForFinished();
    // The shell makes the file before echo writes the line: wait for the whole line.
    ASSERT_TRUE(waitFor([&] { return readFile(mark).endsWith('\n'); }));
    // Quotes, blanks and $(x) must arrive unchanged: a single extra round of shell expansion would
    // alter the path written here.
    EXPECT_EQ(readFile(mark), program.toUtf8() + "\n");
    // Keeps the variable out of the tests that run after this one in the same process.
    qunsetenv("QV_RELAUNCH_MARK");
}

} // namespace
