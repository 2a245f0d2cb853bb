/*
 * Drives a real Updater in process against a loopback HTTP server, with the test playing the feed,
 * the alerts, the preferences, the install place and the scheduler. A test loads a release into
 * the harness, queues the answers to the dialogs, starts the updater and runs the scheduled check
 * by hand. The updater then fetches the feed, presents an alert and, on answer 0, downloads,
 * verifies and installs into the fixture's folders. Results are read from the recorded alerts and
 * relaunches, the updater's state and the version links on disk. Answers have to be queued before
 * the launch, because alerts are answered as soon as they are presented.
 */
#include "core/SettingsKeys.h"
#include "ReleaseFixture.h"

#include "update/FileSystemFreeSpace.h"
#include "update/UpdateFeed.h"
#include "update/Updater.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "support/StandInServer.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <httplib.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// An updater whose feed, alerts, schedule and relaunch the test holds; the install is the real one.
struct Harness final : UpdateFeedSource, AlertPresenter, UpdatePreferences, InstallPlace, Scheduler {
    StandInServer server;
    QByteArray feed;
    QByteArray tarball;
    QByteArray signature;
    QList<UpdateAlert> alerts;
    QList<bool> activations;
    QList<int> answers; // given in turn; -1 (closed) when none is left
    QList<std::function<void()>> scheduled;
    // Records the engine stops and the relaunches the install asks for.
    struct RecordingProgram final : RunningProgram {
        int enginesStopped = 0;
        QStringList relaunched;
        bool relaunchWorks = true;
        void stopEngines() override { ++enginesStopped; }
        bool relaunch(const QString& executable) override
        {
            relaunched.append(executable);
            return relaunchWorks;
        }
    };
    std::shared_ptr<RecordingProgram> program = std::make_shared<RecordingProgram>();
    UpdateInstaller::Layout installLayout;
    std::optional<QUrl> feedOverride;
    // The test's own settings store, where the notes of the version installed wait.
    QTemporaryDir settings;
    // Declared after settings, whose path its initialiser uses.
    UserDefaults defaults { settings.filePath(QStringLiteral("defaults.json")) };
    std::unique_ptr<Updater> updater;
    std::mutex holdMutex;
    std::condition_variable held;
    // When true, the release handler sends half of the tarball and waits. The handler picks its
    // branch as the request arrives, so this has to be set before the download starts.
    bool holdHalfWay = false;

    // The order matters. A download handler may be waiting in held for up to 60 s, so it is let go
    // first; the updater goes next, while the roles it points to and the server still exist; the
    // server stops last.
    ~Harness()
    {
        letGo();
        updater.reset();
        server.stop();
    }

    void letGo()
    {
        {
            // Changed under the mutex so that a handler between testing the flag and going to
            // sleep cannot miss the notification.
            std::lock_guard guard(holdMutex);
            holdHalfWay = false;
        }
        held.notify_all();
    }

    Harness()
    {
        server.get("/updates.json", [this](const httplib::Request&, httplib::Response& response) {
            // A test empties the feed to make the next check fail: the server then answers 503 and
            // the updater gets nothing to read.
            if (feed.isEmpty())
                response.status = 503;
            else
                respondJson(response, feed);
        });
        server.get("/q.tar.gz", [this](const httplib::Request&, httplib::Response& response) {
            if (!holdHalfWay) {
                response.set_content(tarball.toStdString(), "application/gzip");
                return;
            }
            // The first half, then the rest once the test lets it go.
            response.set_content_provider(
                size_t(tarball.size()), "application/gzip", [this](size_t offset, size_t, httplib::DataSink& sink) {
                    // httplib calls the provider again with the offset reached so far. For a
                    // tarball of 1001 bytes the first call writes 500, and the second, at offset
                    // 500, waits and then writes the remaining 501.
                    const qsizetype half = tarball.size() / 2;
                    if (offset == 0)
                        return sink.write(tarball.constData(), size_t(half));
                    std::unique_lock lock(holdMutex);
                    // The wait ends by itself after 60 s and the rest is then sent anyway, so a
                    // missing letGo cannot block the server thread for good.
                    held.wait_for(lock, std::chrono::seconds(60), [this] { return !holdHalfWay; });
                    return sink.write(tarball.constData() + offset, size_t(tarball.size()) - offset);
                });
        });
        server.get("/q.tar.gz.sig", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(signature.toStdString(), "application/octet-stream");
        });
        server.start();
        // The roles are this harness, which outlives the updater.
        const std::shared_ptr<Harness> self(std::shared_ptr<void>(), this);
        Updater::Roles roles;
        // self is built on an empty shared_ptr and so owns nothing: copies kept in the roles
        // cannot delete the harness, which belongs to the test that declares it.
        roles.feed = self;
        roles.alerts = self;
        roles.preferences = self;
        roles.install = self;
        roles.space = std::make_shared<FileSystemFreeSpace>();
        roles.program = program;
        roles.scheduler = this;
        roles.defaults = &defaults;
        roles.currentVersion = QStringLiteral("1.0.0");
        roles.currentBuild = std::nullopt;
        updater = std::make_unique<Updater>(roles);
    }

    // The stand-in's feed, or where the test points it, read as the program reads its feed.
    QUrl address() override { return feedOverride.value_or(QUrl(server.baseUrl() + QStringLiteral("/updates.json"))); }
    void fetch(const QUrl& url, QObject* context, std::function<void(std::optional<QByteArray>)> done) override
    {
        loadFeed(url, context, std::move(done));
    }
    // Answers inside the call, so a test has to queue its answers before it triggers the alert.
    // The number is the index of the button: 0 updates now and 1 is later, in the order
    // makeUpdateAlert lists them.
    void present(const UpdateAlert& alert, bool activate, std::function<void(int)> answer) override
    {
        alerts.append(alert);
        activations.append(activate);
        answer(answers.isEmpty() ? -1 : answers.takeFirst());
    }
    bool notifyEnabled() override { return true; }
    UpdateInstaller::Layout layout() override { return installLayout; }
    QByteArray trustedKey() override { return testPublicKey(); }
    // Held until the test runs it.
    Token schedule(std::chrono::milliseconds, std::function<void()> work) override
    {
        // The delay is dropped and the work is kept in the order it came. The token is the length
        // of the list, 1 for the first entry; nothing looks it up again, because cancel ignores
        // it.
        scheduled.append(std::move(work));
        return Token(scheduled.size());
    }
    void cancel(Token) override { }

    void useRelease(const ReleaseFixture& fixture, const QString& changelog = QStringLiteral("• Novità"))
    {
        tarball = fixture.tarball;
        signature = fixture.signature;
        installLayout = fixture.layout();
        UpdateFeedEntry entry = fixture.entry(server.baseUrl() + QStringLiteral("/q.tar.gz"));
        // The arg call with several strings fills the markers in a single pass, so a %4 inside the
        // notes is not taken for a marker. The notes enter the JSON unescaped: a changelog passed
        // here cannot hold a quote or a line break.
        feed = QStringLiteral(R"({"version":"%1","url":"%2","changelog":"%3","size":%4,"sha256":"%5"})")
                   .arg(entry.version, entry.url, changelog, QString::number(entry.size), *entry.sha256)
                   .toUtf8();
    }

    // Runs the launch: start, then the scheduled run, and waits for the fetch to be answered.
    void launch()
    {
        updater->start([] { return false; });
        // A failed assertion here returns from launch() alone; the calling test carries on to its
        // own checks.
        ASSERT_EQ(scheduled.size(), 1);
        // takeFirst moves the work out of the list before running it, so anything it schedules in
        // turn is appended to a list that no longer holds the running function.
        scheduled.takeFirst()();
        ASSERT_TRUE(waitFor(
            [&] { return updater->launchCheck()->lastDecision() != UpdateLaunchDecision::none || !alerts.isEmpty(); },
            20000));
    }
};

class UpdaterTest : public ::testing::Test {
protected:
    // The harness keeps its settings in a temporary folder that goes with it; the standard store
    // is not part of the harness, so its pending notes are cleared here after each test.
    void TearDown() override { removeSetting(UserDefaults::standard(), SettingsKeys::pendingChangelog); }
};

TEST_F(UpdaterTest, UpdateNowDownloadsVerifiesInstallsAndRelaunchesWithTheEnginesStopped)
{
    ReleaseFixture fixture;
    Harness h;
    h.useRelease(fixture, QStringLiteral("• Novità della 1.1.0"));
    h.answers = { 0 };
    const LogMark mark;
    h.launch();
    ASSERT_EQ(h.alerts.size(), 1);
    EXPECT_EQ(h.alerts[0], Updater::makeUpdateAlert(*h.updater->available(), QStringLiteral("1.0.0")));
    // Nobody asked for the offer at launch: it never takes the keyboard from the application in front.
    EXPECT_EQ(h.activations, QList<bool> { false });
    ASSERT_TRUE(waitFor([&] { return !h.program->relaunched.isEmpty(); }, 60000));
    EXPECT_EQ(h.program->relaunched, QStringList { fixture.layout().root + QStringLiteral("/current/bin/quenvale") });
    // Stopped once here, and not at all in the tampered download below: the engines keep running
    // until the hash check has passed.
    EXPECT_EQ(h.program->enginesStopped, 1);
    EXPECT_EQ(h.defaults.stringValue(SettingsKeys::pendingChangelog.name()), QStringLiteral("• Novità della 1.1.0"));
    EXPECT_EQ(fixture.currentTarget(), QStringLiteral("versions/1.1.0"));
    EXPECT_EQ(mark.linesWith(QStringLiteral("aggiornamento disponibile: 1.1.0 (attuale 1.0.0)")).size(), 1);
    EXPECT_EQ(mark.linesWith(QStringLiteral("aggiornamento: dialogo per 1.1.0 (attuale 1.0.0)")).size(), 1);
}

TEST_F(UpdaterTest, AFailedInstallAlertsWithItsMessageAndKeepsTheOffer)
{
    ReleaseFixture fixture;
    Harness h;
    h.useRelease(fixture);
    // Flipped after useRelease has written the feed, so the announced hash is still that of the
    // good bytes. The length does not change, which leaves the hash check to catch it.
    h.tarball[100] = char(h.tarball[100] ^ 0x10); // served tampered
    // The first 0 accepts the offer, the second answers the failure alert.
    h.answers = { 0, 0 };
    QSignalSpy failed(h.updater.get(), &Updater::installFailed);
    h.launch();
    ASSERT_TRUE(waitFor([&] { return failed.size() > 0; }, 60000));
    ASSERT_EQ(h.alerts.size(), 2);
    EXPECT_EQ(h.alerts[1], Updater::failureAlert(UpdateInstaller::message(UpdateInstaller::Error::hash)));
    EXPECT_TRUE(h.updater->available());
    EXPECT_TRUE(h.program->relaunched.isEmpty());
    EXPECT_EQ(h.program->enginesStopped, 0);
    EXPECT_EQ(fixture.currentTarget(), QStringLiteral("versions/1.0.0"));
    EXPECT_FALSE(h.updater->isInstalling());
}

TEST_F(UpdaterTest, ADownloadUnderWayShowsHowFarItGotUntilItEnds)
{
    ReleaseFixture fixture;
    Harness h;
    h.useRelease(fixture);
    h.holdHalfWay = true;
    h.answers = { 0 };
    QSignalSpy changed(h.updater.get(), &Updater::downloadChanged);
    EXPECT_FALSE(h.updater->download());
    h.launch();
    // Half of the release is about 50 percent and the server sends no more until letGo, so a
    // threshold of 45 is reached while the download is certain not to end.
    ASSERT_TRUE(waitFor([&] { return h.updater->download() && h.updater->download()->percent() >= 45; }, 30000));
    EXPECT_EQ(h.updater->download()->version, QStringLiteral("1.1.0"));
    EXPECT_LT(h.updater->download()->percent(), 100);
    EXPECT_TRUE(h.updater->isInstalling());
    EXPECT_GE(changed.size(), 2) << "the start and the half";
    h.letGo();
    ASSERT_TRUE(waitFor([&] { return !h.program->relaunched.isEmpty(); }, 60000));
    EXPECT_FALSE(h.updater->download());
    EXPECT_FALSE(h.updater->isInstalling());
}

// The launch tidies what an install killed half way left in the versions folder.
TEST_F(UpdaterTest, TheStartRemovesWhatAKilledInstallLeft)
{
    ReleaseFixture fixture;
    Harness h;
    // Called for the install layout it sets. The scheduled check is not run in this test, so the
    // tidying has to come from start itself.
    h.useRelease(fixture);
    const QString work = fixture.root + QStringLiteral("/versions/quenvale-update-KILLED");
    writeFile(work + QStringLiteral("/update.tar.gz"), QByteArray(100, 'q'));
    writeFile(fixture.root + QStringLiteral("/versions/0.8.0/bin/quenvale"), markerProgram(), true);
    QSignalSpy tidied(h.updater.get(), &Updater::tidied);
    h.updater->start([] { return false; });
    ASSERT_TRUE(waitFor([&] { return tidied.size() == 1; }, 20000));
    // 0.8.0 has a program in it and still goes, like the working folder; what stays is the version
    // that current points to.
    EXPECT_EQ(fixture.versionFolders(), QStringList { QStringLiteral("1.0.0") });
    EXPECT_EQ(fixture.currentTarget(), QStringLiteral("versions/1.0.0"));
}

TEST_F(UpdaterTest, ARelaunchThatCannotStartRollsBack)
{
    ReleaseFixture fixture;
    Harness h;
    h.useRelease(fixture);
    // The release is good, so the install gets as far as the relaunch; the refusal there has to
    // put the current link back to 1.0.0.
    h.program->relaunchWorks = false;
    h.answers = { 0, 0 };
    QSignalSpy failed(h.updater.get(), &Updater::installFailed);
    h.launch();
    ASSERT_TRUE(waitFor([&] { return failed.size() > 0; }, 60000));
    EXPECT_EQ(fixture.currentTarget(), QStringLiteral("versions/1.0.0"));
    // No notes may be left waiting for a version that was rolled back.
    EXPECT_FALSE(h.defaults.stringValue(SettingsKeys::pendingChangelog.name()));
}

TEST_F(UpdaterTest, LaterKeepsTheOfferAndEndsTheLaunchDialog)
{
    ReleaseFixture fixture;
    Harness h;
    h.useRelease(fixture);
    h.answers = { 1 };
    h.launch();
    EXPECT_EQ(h.updater->available()->version, QStringLiteral("1.1.0"));
    EXPECT_TRUE(h.updater->launchCheck()->handledThisLaunch());
    // Later must not start a download behind the user's back: the server saw no request for the
    // release.
    EXPECT_EQ(h.server.count("/q.tar.gz"), 0);
}

TEST_F(UpdaterTest, TheMenuCheckTellsAFailureApartFromBeingUpToDate)
{
    ReleaseFixture fixture;
    Harness h;
    h.useRelease(fixture);
    h.answers = { 1 };
    h.launch(); // the offer is known
    // Emptied so that the waits below end on an alert from the menu check and not on the offer
    // shown at launch.
    h.alerts.clear();

    h.feed.clear(); // the feed answers 503
    h.updater->checkNow();
    ASSERT_TRUE(waitFor([&] { return !h.alerts.isEmpty(); }));
    EXPECT_EQ(h.alerts.takeFirst(), Updater::checkFailedAlert());
    EXPECT_TRUE(h.updater->available()) << "a failed check knows nothing new";

    h.feed = R"({"version":"1.0.0","url":"https://x/q.tar.gz"})";
    h.updater->checkNow();
    ASSERT_TRUE(waitFor([&] { return !h.alerts.isEmpty(); }));
    EXPECT_EQ(h.alerts.takeFirst(), Updater::upToDateAlert(QStringLiteral("1.0.0")));
    EXPECT_FALSE(h.updater->available());
}

TEST_F(UpdaterTest, AFeedOverPlainHttpIsNeverReadAndLeavesTheInstallationAlone)
{
    ReleaseFixture fixture;
    Harness h;
    h.useRelease(fixture);
    // The .invalid domain is reserved and does not resolve, so this test reaches no real host
    // whatever the updater does with the address.
    h.feedOverride = QUrl(QStringLiteral("http://updates.quenvale.invalid/updates.json"));
    // launch() does not fit here: it waits for a decision or an alert, and this check is expected
    // to give neither.
    h.updater->start([] { return false; });
    h.scheduled.takeFirst()();
    h.updater->checkNow();
    ASSERT_TRUE(waitFor([&] { return !h.alerts.isEmpty(); }));
    EXPECT_EQ(h.alerts, QList<UpdateAlert> { Updater::checkFailedAlert() }) << "the launch check shows nothing";
    EXPECT_EQ(h.updater->launchCheck()->lastDecision(), UpdateLaunchDecision::none);
    EXPECT_FALSE(h.updater->available());
    EXPECT_EQ(h.server.count("/q.tar.gz"), 0);
    EXPECT_EQ(fixture.currentTarget(), QStringLiteral("versions/1.0.0"));
}

TEST_F(UpdaterTest, TheSilentCheckOnlyRefreshesTheOffer)
{
    ReleaseFixture fixture;
    Harness h;
    h.useRelease(fixture);
    h.updater->checkSilently();
    ASSERT_TRUE(waitFor([&] { return h.updater->available().has_value(); }));
    // 0.9.0 is older than the running 1.0.0, so the offer of 1.1.0 is withdrawn rather than
    // replaced.
    h.feed = R"({"version":"0.9.0","url":"https://x/q.tar.gz"})";
    h.updater->checkSilently();
    ASSERT_TRUE(waitFor([&] { return !h.updater->available().has_value(); }));
    h.feed.clear();
    h.useRelease(fixture);
    h.updater->checkSilently();
    ASSERT_TRUE(waitFor([&] { return h.updater->available().has_value(); }));
    h.feed.clear();
    h.updater->checkSilently();
    // The expected result is that nothing changes, so there is no condition to wait for; the pause
    // gives the failed check time to come back.
    pump(300);
    EXPECT_TRUE(h.updater->available()) << "an unreadable feed leaves the offer as it was";
    EXPECT_TRUE(h.alerts.isEmpty());
}

TEST(UpdateAlerts, TheOfferShowsTrimmedNotesOnlyWhenThereAreSome)
{
    UpdateFeedEntry entry;
    entry.version = QStringLiteral("1.4.0");
    // Notes made of white space count as none: the text then ends after the two versions, with
    // neither the notes heading nor the sentence about the restart.
    entry.changelog = QStringLiteral(" \n\t\n");
    const UpdateAlert bare = Updater::makeUpdateAlert(entry, QStringLiteral("1.3.2"));
    EXPECT_EQ(bare.title, QStringLiteral("È disponibile una nuova versione di Quenvale"));
    EXPECT_EQ(bare.text, QStringLiteral("La versione 1.4.0 è disponibile, tu hai la 1.3.2."));
    EXPECT_EQ(bare.buttons, (QStringList { QStringLiteral("Aggiorna ora"), QStringLiteral("Più tardi") }));
    entry.changelog = QStringLiteral("\n• Uno\n");
    EXPECT_EQ(Updater::makeUpdateAlert(entry, QStringLiteral("1.3.2")).text,
        QStringLiteral(
            "La versione 1.4.0 è disponibile, tu hai la 1.3.2.\n\nNovità:\n• Uno\n\nL'app si riavvierà da sola al "
            "termine."));
    // Notes and versions are filled once: a "%1" or "%3" in them stays as written.
    entry.version = QStringLiteral("1.4.0-%3");
    // Filling the values one call at a time would let a later value land in a marker that an
    // earlier one brought in.
    entry.changelog = QStringLiteral("• 100%1 faster");
    EXPECT_EQ(Updater::makeUpdateAlert(entry, QStringLiteral("1.3.2-%1")).text,
        QStringLiteral("La versione 1.4.0-%3 è disponibile, tu hai la 1.3.2-%1.\n\nNovità:\n• 100%1 faster\n\nL'app si "
                       "riavvierà da sola al termine."));
}

} // namespace
