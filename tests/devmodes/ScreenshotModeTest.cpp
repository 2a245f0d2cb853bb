// The screenshot mode run as the program: every shot written, at its scene's size and not blank, a
// shot that cannot be written fails the run, and neither a run nor its interruption touches the user's
// settings or data.
#include "ModeProgram.h"
#include "platform/DesktopFacilities.h"
#include "account/StoreAccountToken.h"
#include "account/AuthTokenStore.h"
#include "account/AuthSession.h"
#include "account/sync/SessionSyncObjects.h"
#include "app/shell/AccountObjects.h"
#include "app/wiring/HistoryLearningObjects.h"

#include "agent/hud/QVHintKind.h"
#include "agent/hud/SignedOutCard.h"
#include "app/wiring/ProgramMainWindowParts.h"
#include "BuildPaths.h"
#include "devmodes/IconSheet.h"
#include "devmodes/OverlayShots.h"
#include "devmodes/ScreenshotScenes.h"
#include "insights/InsightsScenes.h"
#include "mcpguide/MCPGuideScenes.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/LogLines.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include <csignal>

#include <gtest/gtest.h>

namespace {

// Whether the image holds more than one colour.
bool isDrawn(const QImage& image)
{
    // The top left pixel is the reference, so the image must not be null: the callers assert that
    // first. Only every third pixel of every third row is compared, which is enough for real
    // content, though a detail one or two pixels wide can fall between the samples.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

// Each shot of the list exists at its size and is drawn.
void expectShots(const QString& folder, const QList<ScreenshotScenes::Shot>& shots)
{
    // A failed assertion in here returns from this helper only: the remaining shots go unchecked
    // while the calling test carries on, already marked as failed.
    for (const ScreenshotScenes::Shot& shot : shots) {
        const QString path = QDir(folder).filePath(shot.name() + QStringLiteral(".png"));
        SCOPED_TRACE(path.toStdString());
        const QImage image(path);
        ASSERT_FALSE(image.isNull());
        // The file holds pixels and the list holds points. Dividing by the ratio the loaded image
        // reports brings both to points before they are compared.
        EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(int(shot.width()), int(shot.height())));
        EXPECT_TRUE(isDrawn(image));
    }
}

// The notch card's pictures exist, drawn, at their sizes; an open card's height follows its text in the
// run's language, so only its floor is known here.
void expectNotchCardShots(const QString& folder, const QList<ScreenshotScenes::Shot>& shots)
{
    for (const ScreenshotScenes::Shot& shot : shots) {
        const QString path = QDir(folder).filePath(shot.name() + QStringLiteral(".png"));
        SCOPED_TRACE(path.toStdString());
        const QImage image(path);
        ASSERT_FALSE(image.isNull());
        const QSize points = image.size() / image.devicePixelRatio();
        EXPECT_EQ(points.width(), int(shot.width()));
        // An open card must be taller than 68 points, so a height of exactly 68 fails. The other
        // pictures have a fixed height and are compared exactly.
        if (shot.name().startsWith(QLatin1String("notch-aperta-")))
            EXPECT_GT(points.height(), 28 + 40);
        else
            EXPECT_EQ(points.height(), int(shot.height()));
        EXPECT_TRUE(isDrawn(image));
    }
}

// Every file under the folder with a digest of its content.
QMap<QString, QByteArray> contentsOf(const QString& folder)
{
    // The key is the full path, so a file that is added, removed or renamed changes the map just
    // as an edited one does. A file that cannot be opened gets no entry, and a folder that does
    // not exist gives an empty map.
    QMap<QString, QByteArray> contents;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            contents.insert(path, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
    return contents;
}

// The user's own settings and data as a run must leave them.
struct UserFiles {
    // Taken once in the constructor, so the object has to be made before the run starts; the test
    // compares it with a fresh contents() afterwards.
    QMap<QString, QByteArray> before;
    UserFiles()
    {
        // Opening a file for writing does not create its folder, so the folder is made first.
        QDir().mkpath(configDirectory());
        QFile settings(configDirectory() + QStringLiteral("/defaults.json"));
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a constructor.
        EXPECT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(R"({"darkMode": false, "uiLanguage": "en", "accountFirstName": "Mia"})");
        // Closing flushes the text to disk. The digest taken next reads the file by its path and
        // could otherwise see it empty.
        settings.close();
        before = contents();
    }
    static QMap<QString, QByteArray> contents()
    {
        // Both folders go into one map. Since the keys are full paths, files of the same name in
        // the two folders stay apart.
        QMap<QString, QByteArray> both = contentsOf(configDirectory());
        both.insert(contentsOf(applicationSupportDirectory()));
        return both;
    }
};

QStringList privateFoldersLeft()
{
    // These are the folders a run makes for its private world. An empty list after the run means
    // that it removed its own.
    return QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).entryList({ QStringLiteral("qv-shots-*") }, QDir::Dirs);
}

QProcessEnvironment shotsEnvironment(const QString& folder, const QString& only)
{
    QProcessEnvironment environment = modeEnvironment({ { "QUENVALE_UI_SHOTS", folder } });
    // With no group given the variable is left out altogether, and the program then renders every
    // group.
    if (!only.isEmpty())
        environment.insert(QStringLiteral("QUENVALE_UI_SHOTS_ONLY"), only);
    return environment;
}

TEST(ScreenshotMode, oneGroupRendersOnlyItsScenesInBothSchemes)
{
    // Each test writes to a folder of its own, because the file counts and name lists below are
    // exact and another run's pictures would upset them.
    const QString folder = QDir(testHome()).filePath(QStringLiteral("shots-mcp"));
    const ModeRun run = runMode(shotsEnvironment(folder, QStringLiteral("mcp")));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    const QList<UIShots::Scene> scenes = MCPGuideScenes::scenes();
    // This session only serves to build the expected list in the test process. The run being
    // checked is a separate process with its own.
    AuthSession session { AuthSession::Collaborators { .defaults = &UserDefaults::standard() } };
    const QList<ScreenshotScenes::Shot> shots
        = ScreenshotScenes::mcpShots(UserDefaults::standard(), session, nullptr, Scheduler::main());
    // A scene gives two files, light and dark, while a shot gives one under its own name: 3 scenes
    // and 4 shots would make 10 files. A file from any other group breaks the equality.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2 * scenes.size() + shots.size());
    expectShots(folder, shots);
    for (const UIShots::Scene& scene : scenes) {
        for (const char* variant : { "-light.png", "-dark.png" }) {
            const QString path = QDir(folder).filePath(scene.name() + QLatin1String(variant));
            SCOPED_TRACE(path.toStdString());
            const QImage image(path);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(int(scene.width()), int(scene.height())));
            EXPECT_TRUE(isDrawn(image));
        }
    }
}

TEST(ScreenshotMode, theNotchCardGroupWritesEveryPictureInBothSchemes)
{
    const QString folder = QDir(testHome()).filePath(QStringLiteral("shots-notch-card"));
    const ModeRun run = runMode(shotsEnvironment(folder, QStringLiteral("notch-card")));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    const QList<ScreenshotScenes::Shot> shots
        = ScreenshotScenes::notchCardShots(UserDefaults::standard(), Scheduler::main());
    // Both sides are sorted, so the lists match only if every expected picture is there and
    // nothing else is. A name listed twice would fail too, as the folder can hold it only once.
    QStringList names;
    for (const ScreenshotScenes::Shot& shot : shots)
        names.append(shot.name() + QStringLiteral(".png"));
    names.sort();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), names);
    expectNotchCardShots(folder, shots);
    // Loads a picture of this run by name. The comparisons below are between decoded pixels, so
    // they do not depend on how the files were compressed.
    const auto image = [&](const char* name) { return QImage(QDir(folder).filePath(QLatin1String(name))); };
    // The schemes differ in the backdrop; the early closing frames share a rect but not the card's fade.
    EXPECT_NE(image("notch-avviso-question-light.png"), image("notch-avviso-question-dark.png"));
    EXPECT_NE(image("notch-chiusura-000-light.png"), image("notch-chiusura-016-light.png"));
    // The alert shows its kind on the wings; the leaving card is the same for every kind.
    EXPECT_NE(image("notch-avviso-done-light.png"), image("notch-avviso-permission-light.png"));
    // The two kinds must give the same pixels in the first pair and different ones in the second,
    // so the kind may show only at the later of the two moments.
    EXPECT_EQ(image("notch-uscita-meta-done-light.png"), image("notch-uscita-meta-question-light.png"));
    EXPECT_NE(image("notch-uscita-arrivo-done-light.png"), image("notch-uscita-arrivo-question-light.png"));
    // The hover and the copy hint change the picture of the offered reply.
    EXPECT_NE(image("notch-aperta-risposta-non-scritta-light.png"),
        image("notch-aperta-risposta-non-scritta-hover-light.png"));
    EXPECT_NE(image("notch-aperta-risposta-non-scritta-light.png"),
        image("notch-aperta-risposta-non-scritta-copiata-light.png"));
}

TEST(ScreenshotMode, aShotThatCannotBeWrittenFailsTheRun)
{
    // A plain file stands where the run needs a folder. No path can lead through a file, so making
    // the folder fails whatever permissions the user has.
    const QString blocker = QDir(testHome()).filePath(QStringLiteral("shots-blocker"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const ModeRun run = runMode(shotsEnvironment(blocker + QStringLiteral("/shots"), QStringLiteral("mcp")));
    ASSERT_TRUE(run.finished) << "the run's last words: " << run.err.right(3000).toStdString();
    // The exact status matters: 1 is for a shot that failed, whereas an interrupted run ends with
    // 130.
    EXPECT_EQ(run.status, 1);
}

TEST(ScreenshotMode, theCorrectionGroupShowsTheDemoRowBeingCorrectedAndLeavesTheUserFilesAlone)
{
    // Made before the run, so that its snapshot shows the files as the user left them.
    const UserFiles user;
    const QString folder = QDir(testHome()).filePath(QStringLiteral("shots-correggi"));
    const ModeRun run = runMode(shotsEnvironment(folder, QStringLiteral("correggi")));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // The shots below hold a reference to this account's session, so the pointer has to stay alive
    // until the list has been checked.
    const std::shared_ptr<const AccountObjects> account = AccountObjects::production(UserDefaults::standard(),
        SessionSyncObjects::production(
            std::make_shared<StoreAccountToken>(AuthTokenStore::shared()), UserDefaults::standard(), Scheduler::main())
            .uploader);
    expectShots(folder,
        ScreenshotScenes::correctionShots(
            { std::make_shared<ProgramMainWindowParts>(
                  HistoryLearningObjects::production(std::make_shared<StoreAccountToken>(AuthTokenStore::shared()),
                      UserDefaults::standard(), DesktopFacilities::loaded()),
                  account, nullptr),
                *account->session, UserDefaults::standard() }));
    // The editing and the learned frames differ: the preset reached the row.
    EXPECT_NE(QImage(folder + QStringLiteral("/main-dictation-correggi-light.png")),
        QImage(folder + QStringLiteral("/main-dictation-corretta-light.png")));
    // Equal maps mean the same paths with the same digests. This also covers what the test process
    // itself did since the snapshot, such as building the account objects above.
    EXPECT_EQ(UserFiles::contents(), user.before);
    EXPECT_TRUE(privateFoldersLeft().isEmpty());
}

TEST(ScreenshotMode, iconSheetAndOverlayShotsAreWrittenWithoutAnyScene)
{
    // The space and the accented letter check that the path survives the environment, the file
    // system and the log line unchanged.
    const QString icons = QDir(testHome()).filePath(QStringLiteral("icon sheet è"));
    const QString overlays = QDir(testHome()).filePath(QStringLiteral("overlay-shots"));
    // The mark is set before the program starts, so that only lines logged from here on are
    // searched.
    const LogMark mark;
    // The scene folder is empty while the other two are set: both side modes must work alone, and
    // no scene line may appear in the log.
    QProcessEnvironment environment = modeEnvironment(
        { { "QUENVALE_UI_SHOTS", "" }, { "QUENVALE_ICON_SHEET", icons }, { "QUENVALE_OVERLAY_SHOT", overlays } });
    const ModeRun run = runMode(environment);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    const QString log = mark.since();
    EXPECT_TRUE(log.contains(QStringLiteral("icon-sheet: scritto in ") + icons));
    EXPECT_TRUE(log.contains(QStringLiteral("overlay-shot: fatto")));
    EXPECT_FALSE(log.contains(QStringLiteral("ui-shots:")));

    QStringList sheetNames = IconSheet::fileNames();
    sheetNames.sort();
    EXPECT_EQ(QDir(icons).entryList(QDir::Files, QDir::Name), sheetNames);
    const std::pair<const char*, QSize> sheets[]
        = { { "icons-light@1x.png", { 440, 120 } }, { "icons-light@2x.png", { 880, 240 } },
              { "icons-dark@1x.png", { 440, 120 } }, { "icons-dark@2x.png", { 880, 240 } },
              { "heroes-light@2x.png", { 512, 128 } }, { "heroes-dark@2x.png", { 512, 128 } } };
    for (const auto& [name, pixels] : sheets) {
        SCOPED_TRACE(name);
        const QImage image(QDir(icons).filePath(QLatin1String(name)));
        // Compared in pixels, without dividing by the ratio: the @2x sheets are 880 by 240, twice
        // the 440 by 120 of the @1x ones.
        EXPECT_EQ(image.size(), pixels);
    }
    // The status icons stand in all three rows, tinted coral in the second.
    const QImage light(QDir(icons).filePath(QStringLiteral("icons-light@1x.png")));
    // Counts the pixels in one 40 by 40 cell that differ from the sheet's light background. Row 2,
    // column 6 covers y 80 to 119 and x 240 to 279; the 440 by 120 sheet has 11 columns and 3 rows
    // of such cells.
    const auto inked = [&](int row, int column) {
        int found = 0;
        for (int y = 40 * row; y < 40 * row + 40; ++y)
            for (int x = 40 * column; x < 40 * column + 40; ++x)
                found += light.pixelColor(x, y) != QColor::fromRgb(244, 240, 231) ? 1 : 0;
        return found;
    };
    for (int row = 0; row < 3; ++row)
        EXPECT_GT(inked(row, 6), 0) << row;

    const QStringList written = QDir(overlays).entryList(QDir::Files);
    const auto expected = OverlayShots::expectedFiles(UserDefaults::standard());
    // The count comes first and the loop then looks for each name, so together they rule out both
    // a missing picture and an extra one.
    EXPECT_EQ(written.size(), expected.size());
    for (const auto& [name, points] : expected) {
        SCOPED_TRACE(name.toStdString());
        const QImage image(QDir(overlays).filePath(name + QStringLiteral(".png")));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size() / image.devicePixelRatio(), points.toSize());
        EXPECT_TRUE(isDrawn(image));
    }
    // The pills stand alone: their corners are see-through.
    EXPECT_EQ(qAlpha(QImage(QDir(overlays).filePath(QStringLiteral("overlay-pill-medium.png"))).pixel(0, 0)), 0);
}

TEST(ScreenshotMode, anEmptyIconSheetOrOverlayFolderDoesNothing)
{
    const LogMark mark;
    // The variables are set but empty, which has to mean the same as not set: status 0 and not one
    // line from either mode, not even an error.
    const ModeRun run = runMode(modeEnvironment(
        { { "QUENVALE_UI_SHOTS", "" }, { "QUENVALE_ICON_SHEET", "" }, { "QUENVALE_OVERLAY_SHOT", "" } }));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    const QString log = mark.since();
    EXPECT_FALSE(log.contains(QStringLiteral("icon-sheet:")));
    EXPECT_FALSE(log.contains(QStringLiteral("overlay-shot:")));
}

TEST(ScreenshotMode, anInterruptedRunEndsBetweenTwoShotsAndLeavesTheUserFilesAlone)
{
    const UserFiles user;
    const QString folder = QDir(testHome()).filePath(QStringLiteral("shots-interrupted"));
    // The process is driven by hand because the signal has to arrive while it is still running.
    QProcess process;
    // The whole run is used, not one group, so that plenty of shots remain when the first one
    // appears.
    process.setProcessEnvironment(shotsEnvironment(folder, QString()));
    process.start(QStringLiteral(QV_PROGRAM_PATH), {});
    ASSERT_TRUE(process.waitForStarted(-1));
    // Once the first shot is on disk, the run is well inside its private world.
    const QDeadlineTimer deadline(peerDeadline);
    // Waiting for the end in steps of 50 ms serves as the pause between two looks at the folder,
    // and it also lets the process object notice an early exit.
    while (QDir(folder).entryList({ QStringLiteral("*.png") }, QDir::Files).isEmpty() && !deadline.hasExpired())
        process.waitForFinished(50);
    // A process that has ended reports the id 0, and kill with 0 would signal the test's own
    // process group. The run must therefore still be alive here.
    ASSERT_EQ(process.state(), QProcess::Running);
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(int(peerDeadline.count())));
    // A process killed by the signal itself would be reported as a crash. A normal exit shows that
    // the program caught SIGTERM and closed down by its own path, which is what lets it clean up.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // The run's own status for an interruption, not the 143 (128 + 15) a shell reports for a
    // process that SIGTERM killed.
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_EQ(UserFiles::contents(), user.before);
    EXPECT_TRUE(privateFoldersLeft().isEmpty());
}

// The files a whole run must write, each at its size in points: the list of the run's scenes.
QList<std::pair<QString, QSize>> listedFiles()
{
    // The signed-out page is listed once and in light only; the loop below adds the scenes that
    // exist in both schemes. In all the list has 71 entries: this one, 32 for each scheme and 6
    // highlight pictures.
    QList<std::pair<QString, QSize>> files { { QStringLiteral("onboarding-signup-loggedout-light"), { 1200, 786 } } };
    const QSize settings(940, 640), insights(940, 720), onboarding(1200, 786);
    for (const char* variant : { "light", "dark" }) {
        // Puts the scheme at the end of the name: settings-general becomes settings-general-light,
        // then settings-general-dark.
        const auto named = [variant](const QString& stem) { return stem + QLatin1Char('-') + QLatin1String(variant); };
        for (const char* tab : { "general", "dictation", "appearance", "sounds", "advanced", "connectors", "mcp",
                 "account", "team", "privacy", "dev" })
            files.append({ named(QStringLiteral("settings-") + QLatin1String(tab)), settings });
        files.append({ named(QStringLiteral("settings-appearance-tema")), { 650, 640 } });
        files.append({ named(QStringLiteral("settings-dev-utenti")), settings });
        files.append({ named(QStringLiteral("settings-scorciatoie")), { 640, 520 } });
        files.append({ named(QStringLiteral("audios-imported-detail")), { 680, 700 } });
        files.append({ named(QStringLiteral("insights-usage")), insights });
        files.append({ named(QStringLiteral("insights-voice")), insights });
        files.append({ named(QStringLiteral("action-menu")), { 320, 260 } });
        files.append({ named(QStringLiteral("hover-tip")), { 300, 120 } });
        files.append({ named(QStringLiteral("insights-voice-locked")), insights });
        for (const char* step :
            { "signUp", "chooseHome", "nameSurvey", "controlData", "trustPrivacy", "shortcutPick", "testMic", "done" })
            files.append({ named(QStringLiteral("onboarding-") + QLatin1String(step)), onboarding });
        const std::pair<const char*, QVHintKind> hints[] = { { "benvenuto", QVHintKind::benvenuto() },
            { "pronto", QVHintKind::pronto() }, { "disconnesso", QVHintKind::signedOut(true) } };
        // A hint card's size follows its text, so it is measured here and not written down. The
        // picture is 40 points larger each way and rounded to whole points: a card of 300 by 99.6
        // gives 340 by 140.
        for (const auto& [key, kind] : hints)
            files.append({ named(QStringLiteral("hint-") + QLatin1String(key)),
                (SignedOutCard::measureCard(UserDefaults::standard(), kind) + QSizeF(40, 40)).toSize() });
        files.append({ named(QStringLiteral("whats-new")), { 380, 480 } });
    }
    // These names end in the language and not in a scheme, since each highlight picture is made
    // only once.
    for (const char* colour : { "pink", "blue", "orange", "yellow" })
        files.append({ QStringLiteral("highlights-%1-it").arg(QLatin1String(colour)), { 640, 400 } });
    files.append({ QStringLiteral("highlights-scarno-en"), { 640, 400 } });
    files.append({ QStringLiteral("highlights-riquadro-it"), { 548, 470 } });
    return files;
}

TEST(ScreenshotMode, theWholeRunWritesEveryShotDrawn)
{
    const QString folder = QDir(testHome()).filePath(QStringLiteral("shots-all"));
    const LogMark mark;
    // The whole run gets a limit of its own, 1,200,000 ms or 20 minutes, as it renders every
    // group.
    const ModeRun run = runMode(shotsEnvironment(folder, QString()), 20 * 60 * 1000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    const QString log = mark.since();
    // The log is searched for the failure word as well, so a shot reported as failed is caught
    // even if the status were 0.
    EXPECT_FALSE(log.contains(QStringLiteral("FALLITO")));
    const QRegularExpressionMatch summary
        = QRegularExpression(QStringLiteral("ui-shots: (\\d+) file scritti in ")).match(log);
    // The number captured here is needed for the file count at the end, so the test stops if the
    // line is not there.
    ASSERT_TRUE(summary.hasMatch());
    EXPECT_TRUE(log.contains(QStringLiteral("ui-shots: scrivo in ") + folder));
    EXPECT_TRUE(log.contains(QStringLiteral("ui-shots: fine")));
    const std::shared_ptr<const AccountObjects> account = AccountObjects::production(UserDefaults::standard(),
        SessionSyncObjects::production(
            std::make_shared<StoreAccountToken>(AuthTokenStore::shared()), UserDefaults::standard(), Scheduler::main())
            .uploader);
    // One set of program parts serves the main window, correction, audio and guide lists below. It
    // refers to the account's session, so the account above must outlive it.
    const ScreenshotScenes::ProgramParts program {
        std::make_shared<ProgramMainWindowParts>(
            HistoryLearningObjects::production(std::make_shared<StoreAccountToken>(AuthTokenStore::shared()),
                UserDefaults::standard(), DesktopFacilities::loaded()),
            account, nullptr),
        *account->session, UserDefaults::standard()
    };
    const QList<ScreenshotScenes::Shot> demoShots
        = InsightsScenes::highlightsShots(UserDefaults::standard(), Scheduler::main())
        + ScreenshotScenes::importedAudioShots() + ScreenshotScenes::mainWindowShots(program)
        + ScreenshotScenes::correctionShots(program) + ScreenshotScenes::audioShots(program)
        + ScreenshotScenes::mcpShots(
            program.defaults, program.session, program.parts->notchedScreen(), Scheduler::main());
    // Collects the names that the program's summary does not count. They are added to its number
    // below, and they are also the names allowed to lack a scheme suffix.
    QStringList demoNames;
    for (const ScreenshotScenes::Shot& shot : demoShots)
        demoNames.append(shot.name() + QStringLiteral(".png"));
    expectShots(folder, demoShots);
    const QList<ScreenshotScenes::Shot> notchCardShots
        = ScreenshotScenes::notchCardShots(UserDefaults::standard(), Scheduler::main());
    expectNotchCardShots(folder, notchCardShots);
    for (const ScreenshotScenes::Shot& shot : notchCardShots)
        demoNames.append(shot.name() + QStringLiteral(".png"));
    // The first scene, before the demo account signs in, and the probe of the censored text.
    demoNames.append(QStringLiteral("onboarding-signup-loggedout-light.png"));
    demoNames.append(QStringLiteral("censored-probe.png"));
    // This list is written by hand and not taken from the program's scenes, so a scene that is
    // dropped, renamed or resized there fails here.
    for (const auto& [name, points] : listedFiles()) {
        const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
        SCOPED_TRACE(path.toStdString());
        const QImage image(path);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size() / image.devicePixelRatio(), points);
        EXPECT_TRUE(isDrawn(image));
    }
    // The card's colours never follow the scheme, and each colour, the sparse card and the sheet are pictures
    // of their own.
    QSet<QByteArray> highlights;
    for (const char* name : { "highlights-pink-it", "highlights-blue-it", "highlights-orange-it",
             "highlights-yellow-it", "highlights-scarno-en" }) {
        const QImage image(QDir(folder).filePath(QLatin1String(name) + QStringLiteral(".png")));
        // The bytes are copied, because the image is gone at the end of the pass while the set
        // lives on. Two identical pictures would fall together and leave four entries instead of
        // five.
        highlights.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
    }
    EXPECT_EQ(highlights.size(), 5);
    EXPECT_NE(QImage(folder + QStringLiteral("/hint-benvenuto-light.png")),
        QImage(folder + QStringLiteral("/hint-benvenuto-dark.png")));
    // The probe: black text on white, its second line blurred into greys that never reach black.
    const QImage probe(folder + QStringLiteral("/censored-probe.png"));
    ASSERT_FALSE(probe.isNull());
    EXPECT_EQ(probe.pixelColor(0, 0), QColor(Qt::white));
    // Counts the pixels whose grey value lies between from and to, both included, in the rows from
    // top up to but not including bottom.
    const auto inked = [&](int top, int bottom, int from, int to) {
        int found = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < probe.width(); ++x)
                found += qGray(probe.pixel(x, y)) >= from && qGray(probe.pixel(x, y)) <= to ? 1 : 0;
        return found;
    };
    // Splits the probe into its two lines of text. With an odd height the lower half gets the
    // extra row: 101 rows split into 50 and 51.
    const int middle = probe.height() / 2;
    EXPECT_GT(inked(0, middle, 0, 30), 0);
    // If the censoring were not applied, the second line would keep near-black pixels and fail
    // here. If the text had vanished altogether, the next check would fail.
    EXPECT_EQ(inked(middle, probe.height(), 0, 30), 0);
    // The blurred line has to leave more mid-grey pixels than the probe is wide, so a few stray
    // ones do not pass: at a width of 400 at least 401 are needed.
    EXPECT_GT(inked(middle, probe.height(), 31, 240), probe.width());
    const QStringList files = QDir(folder).entryList({ "*.png" }, QDir::Files);
    // The audios section is both a main window scene and one of the audio scenes: one file.
    EXPECT_EQ(files.size(), summary.captured(1).toInt() + QSet<QString>(demoNames.begin(), demoNames.end()).size());
    EXPECT_FALSE(files.isEmpty());
    // Goes over what is really on disk, so a picture that none of the lists names is still checked
    // for its suffix and for being drawn.
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(name.endsWith(QLatin1String("-light.png")) || name.endsWith(QLatin1String("-dark.png"))
            || demoNames.contains(name));
        const QImage image(QDir(folder).filePath(name));
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(isDrawn(image));
    }
}

} // namespace
