// The audios section: what each tab shows, the rows' actions on the history and the syncer, the notice.
#include "audios/summary/ImportedAudioSummarizer.h"
#include "audios/summary/ImportedAudioSummaryAccess.h"
#include "audios/sync/AudiosSyncer.h"
#include "audios/views/AudioRow.h"
#include "audios/views/AudiosSectionRules.h"
#include "audios/views/AudiosSectionView.h"
#include "audios/views/AudiosSignIn.h"
#include "audios/views/AudiosSyncIntro.h"
#include "audios/views/ImportedAudioDetailSheet.h"
#include "audios/views/RecordAudioFiles.h"
#include "core/Localization.h"
#include "core/SettingsKeys.h"
#include "dictation/AudioArchive.h"
#include "history/TranscriptionHistoryStore.h"
#include "uikit/LazyRowList.h"
#include "uikit/QVIconButton.h"
#include "mainwindow/home/HomeAudioPlaying.h"
#include "platform/AtomicFile.h"
#include "platform/UserDefaults.h"
#include "support/ImmediateScheduler.h"
#include "support/ScriptedSavePanel.h"
#include "support/AnsweringSummaryModel.h"
#include "support/LogLines.h"
#include "support/ManualClock.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"
#include "uikit/QVModalCard.h"
#include "uikit/QVToastCenter.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QScrollBar>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <future>

#include <gtest/gtest.h>

// Before any thread exists: the small disks the tests mount stay in this process.
static const bool g_audiosDiskMounts = SmallDisk::enterPrivateMountNamespace();

namespace {

using Kind = AudiosSectionRules::Content::Kind;

// Each case fills the state by position: the tab, signed in, sync on, the number of dictations,
// the number of imports. The tab picks which count matters, and only a zero count leads to a card.
TEST(AudiosSectionRulesTest, TheShownTabsContent)
{
    struct Case {
        const char* name;
        AudiosSectionRules::State state;
        Kind kind;
        QString symbol;
        bool button;
    };
    // The "no dictations" case has 3 imports and still gets the empty card, because the "yours"
    // tab looks at dictations alone. The "imports" case is signed out with sync off and still
    // lists its one import: the sign-in and sync flags matter only once there is nothing to list.
    // The turn-on button needs both a signed-in account and sync off.
    const std::vector<Case> cases {
        { "dictations", { "yours", true, true, 2, 0 }, Kind::dictations, {}, false },
        { "no dictations", { "yours", true, true, 0, 3 }, Kind::emptyCard, "waveform", false },
        { "unknown tab reads as yours", { "other", false, false, 1, 0 }, Kind::dictations, {}, false },
        { "imports", { "imported", false, false, 0, 1 }, Kind::imports, {}, false },
        { "signed out", { "imported", false, true, 0, 0 }, Kind::emptyCard, "iphone", false },
        { "sync on, nothing yet", { "imported", true, true, 0, 0 }, Kind::emptyCard, "iphone", false },
        { "sync off", { "imported", true, false, 0, 0 }, Kind::emptyCard, "iphone.slash", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto content = AudiosSectionRules::content(c.state);
        EXPECT_EQ(content.kind, c.kind);
        EXPECT_EQ(content.symbol, c.symbol);
        EXPECT_EQ(content.turnOnSyncButton, c.button);
    }
}

TEST(AudiosSectionRulesTest, DurationsNamesAndTitles)
{
    // Minutes are not folded into hours: 3725 s is 62 × 60 + 5. Rounding comes before the split,
    // so 59.5 s becomes 60 s and reads 1:00 rather than 0:60. Zero and unknown durations give no
    // text at all.
    EXPECT_EQ(AudiosSectionRules::formatAudioDuration(3725), "62:05");
    EXPECT_EQ(AudiosSectionRules::formatAudioDuration(59.5), "1:00");
    EXPECT_FALSE(AudiosSectionRules::formatAudioDuration(0));
    EXPECT_FALSE(AudiosSectionRules::formatAudioDuration(std::nullopt));
    EXPECT_EQ(AudiosSectionRules::dictationExportName("abc"), "Quenvale-abc.wav");
    // The id is cut to its first eight characters, and a shorter one is used whole.
    EXPECT_EQ(AudiosSectionRules::dictationExportName("0123456789"), "Quenvale-01234567.wav");
    AudioItemWire w;
    w.created_at = QDateTime(QDate(2025, 3, 14), QTime(9, 5), QTimeZone::utc()).toMSecsSinceEpoch();
    // The time is written with a dot between hours and minutes. This item carries no audio type,
    // so the name falls back on .bin.
    EXPECT_EQ(AudiosSectionRules::importSaveName(w, QTimeZone::utc()), "Quenvale 2025-03-14 09.05.bin");
    // With no title of any kind, the first line that is not blank serves as title, trimmed at both
    // ends.
    w.text = "\n\n  Terza riga  \nquarta";
    EXPECT_EQ(AudiosSyncer::importTitle(w), "Terza riga");
    w.summary_title = "Dal riassunto";
    // A title of spaces counts as missing, so the summary's title is taken, and it wins over the
    // transcript's first line.
    w.title = "   ";
    EXPECT_EQ(AudiosSyncer::importTitle(w), "Dal riassunto");
    // A blank rename means no title, not an empty one; a long one is cut at 200, so 201 letters
    // lose one.
    EXPECT_EQ(AudiosSectionRules::renamedTitle("   "), std::nullopt);
    EXPECT_EQ(AudiosSectionRules::renamedTitle(QString(201, 'a'))->size(), 200);
    const auto menu = AudiosSectionRules::importMenu(w);
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_TRUE(menu[2].disabled); // no audio on the server
    EXPECT_TRUE(menu[3].destructive);
}

// The rows' dates follow the locale: its own order, words and punctuation, the month abbreviated, no weekday.
TEST(AudiosSectionRulesTest, DatesUseTheLocalesMediumForm)
{
    // The expected patterns are written out in full, so a change in the locale data that Qt
    // supplies shows up here as a failure. The message then prints the locale's long pattern for
    // comparison.
    const struct {
        const char* locale;
        const char* format;
    } cases[] = {
        { "en_US", "MMM d, yyyy" },
        { "de_DE", "d. MMM yyyy" },
        { "fr_FR", "d MMM yyyy" },
        { "it_IT", "d MMM yyyy" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(AudiosSectionRules::mediumDateFormat(QLocale(QString::fromLatin1(c.locale))), c.format)
            << QLocale(QString::fromLatin1(c.locale)).dateFormat(QLocale::LongFormat).toStdString();
    }
}

// Stands in for playback by remembering which id is playing. No sound is made and no file is
// opened, so the three-byte recordings of the fixture are enough.
class FakePlayer final : public HomeAudioPlaying {
public:
    std::optional<QString> playingID() const override { return m_playing; }
    void toggle(const QString& id, const std::optional<QString>& file) override
    {
        // Toggling the id that is already playing stops it, and so does a toggle without a file.
        // Any other id replaces the current one.
        m_playing = (m_playing == id || !file) ? std::nullopt : std::optional(id);
    }
    void stop() override { m_playing.reset(); }
    // The callback is dropped, so nobody is told when the playing id changes; tests read m_playing
    // directly.
    void setOnChange(std::function<void()>) override { }
    std::optional<QString> m_playing;
};

// The sections take raw pointers to the history, the settings, the toasts and the schedulers.
// Members are destroyed in reverse order, so views stays declared last, to go before what it
// points to, and dir stays first, so the folder outlives everything that works in it.
class AudiosSectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With the notice marked as answered, it is not due in the tests that open a section; the
        // test of the notice sets this back to false itself.
        writeSetting(defaults, SettingsKeys::audiosSyncIntroAnswered, true);
        AudiosSyncer::Config c;
        c.baseURL = QUrl("http://127.0.0.1:9/");
        // The syncer keeps its state in the "data" folder. Tests open an AudiosSyncStorage on the
        // same folder to plant imports and to read back what the syncer wrote, so the two paths
        // must stay equal.
        c.account = std::make_shared<PresetAudiosSyncAccount>(
            std::nullopt, QString(), QStringLiteral("mac-t"), dir.filePath("data"));
        c.syncSwitch = std::make_shared<PresetAudiosSyncSwitch>(true, true);
        c.history = &history;
        // The syncer gets a bare pointer here; the fixture's shared pointer is what keeps the
        // archive alive.
        c.archive = archive.get();
        c.defaults = &defaults;
        c.autoSchedule = false;
        syncer = std::make_shared<AudiosSyncer>(std::move(c));
    }

    // Each call makes a further section over the same services, owned by views: the pointer
    // returned is good until views is cleared. No summarizer is handed over, so a test that needs
    // one builds its own services.
    AudiosSectionView* view()
    {
        AudiosSectionServices s;
        s.history = &history;
        s.syncer = syncer;
        s.audioFiles = std::make_shared<ArchiveRecordAudioFiles>(archive);
        s.player = player;
        s.toasts = &toasts;
        s.savePanel = savePanel;
        s.background = background;
        s.mainThread = &mainThread;
        // Read at the time of the call, so a test can change frames between two sections without
        // touching the first.
        s.frames = frames;
        s.signIn = std::make_shared<PresetAudiosSignIn>(true);
        s.defaults = &defaults;
        auto* made = new AudiosSectionView(std::move(s));
        views.emplace_back(made);
        return made;
    }
    // Puts a dictation in the history together with its recording, named after the record's id.
    // The file is written before the record is appended, so the history does not name a recording
    // that is not there yet. The bytes are no real audio.
    TranscriptionRecord dictation(const QString& text)
    {
        TranscriptionRecord r = TranscriptionRecord::make(QDateTime::currentDateTimeUtc(), text, text);
        r.audioFile = r.id + ".m4a";
        QDir().mkpath(archive->directory());
        QFile file(archive->fileURL(*r.audioFile));
        file.open(QIODevice::WriteOnly);
        file.write("aac");
        file.close();
        history.append(r);
        return r;
    }
    // An imported audio whose bytes were already downloaded, ready to be saved.
    AudioItemWire fetchedImport()
    {
        // The item is returned but not stored among the imports. What makes it count as downloaded
        // is the file in the audio folder, named by the id plus the extension that goes with
        // audio/ogg.
        AudioItemWire w;
        w.id = "imp-5";
        w.kind = "import";
        w.has_audio = true;
        w.audio_mime = "audio/ogg";
        AudiosSyncStorage storage(dir.filePath("data"));
        QDir().mkpath(storage.audioFolder());
        QFile fetched(QDir(storage.audioFolder()).filePath("imp-5.ogg"));
        // An ASSERT cannot be used in a function that returns a value, so a failed open is only
        // recorded. The bytes reach the disk when the file closes on leaving the function.
        EXPECT_TRUE(fetched.open(QIODevice::WriteOnly));
        fetched.write("OggS-bytes");
        return w;
    }

    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath("defaults.json") };
    TranscriptionHistoryStore history { dir.filePath("history.jsonl") };
    std::shared_ptr<AudioArchive> archive = std::make_shared<AudioArchive>(dir.filePath("audio"));
    std::shared_ptr<AudiosSyncer> syncer;
    std::shared_ptr<FakePlayer> player = std::make_shared<FakePlayer>();
    ManualClock clock;
    QVToastCenter toasts { clock, clock, [] {} };
    std::shared_ptr<ScriptedSavePanel> savePanel = std::make_shared<ScriptedSavePanel>();
    // The work runs at once; the results come back at once, or when the test lets them (mainThread.setHolding).
    std::shared_ptr<ImmediateScheduler> background = std::make_shared<ImmediateScheduler>();
    ImmediateScheduler mainThread;
    // The controls' motion keeps time on the test's clock, apart from the results coming back at once.
    Scheduler* frames = &clock;
    std::vector<std::unique_ptr<AudiosSectionView>> views;
};

// The section's controls keep time on the frame scheduler handed, not on the one its results come back on (which
// runs everything at once here): a row's button shows its tip after its delay. Handed none, the controls keep still
// and the section says so; handed one, it says nothing.
TEST_F(AudiosSectionTest, TheControlsKeepTimeOnTheFrameSchedulerOrKeepStillAndSaySo)
{
    (void)dictation("uno");
    const QString line = QStringLiteral("i controlli della sezione restano fermi");
    // The first row's first button, hovered, and whether its tip shows at once and after the delay.
    const auto hoverARowsButton = [this] {
        // A fresh section each time, because the frame scheduler is handed over when the section
        // is made.
        AudiosSectionView* section = view();
        section->resize(760, 640);
        section->show();
        // Delivers the events posted by showing and resizing, so that the rows exist before a
        // button is looked for.
        QCoreApplication::sendPostedEvents();
        auto* button = section->rows()->findChild<QVIconButton*>();
        EXPECT_TRUE(button);
        if (!button)
            return std::pair(false, false);
        // The hover is set on the tip's state directly, with no mouse event, so the result does
        // not depend on where the pointer is.
        button->tipState().hover(true);
        const bool atOnce = button->tipState().tipShown();
        clock.advance(std::chrono::seconds(1));
        return std::pair(atOnce, button->tipState().tipShown());
    };
    {
        // The mark is set before the section is made, so that a line logged during its
        // construction is counted too.
        const LogMark mark;
        EXPECT_EQ(hoverARowsButton(), std::pair(false, true)) << "the tip waits for its delay on the frames' clock";
        EXPECT_TRUE(mark.linesWith(line).isEmpty());
    }
    frames = nullptr;
    // A new mark, so the count of one covers the second section alone.
    const LogMark mark;
    EXPECT_EQ(hoverARowsButton(), std::pair(false, false)) << "controls kept still show no tip";
    EXPECT_EQ(mark.linesWith(line).size(), 1);
}

// A download's result comes back on the main thread, to the section that asked while it is there; a section closed
// in the meantime gets nothing. (The fixture's audio cannot be played here: the result is the unplayable toast.)
TEST_F(AudiosSectionTest, AnImportsDownloadReachesOnlyASectionStillOpen)
{
    const AudioItemWire w = fetchedImport();
    // From here on results wait in a queue until runHeld, which leaves room to close the section
    // between the request and its answer.
    mainThread.setHolding(true);
    view()->playImport(w);
    // Destroys the section while its result is still held. The toast center belongs to the fixture
    // and lives on, so a result delivered by mistake would show there.
    views.clear();
    mainThread.runHeld();
    EXPECT_EQ(toasts.text(), QString()) << "a closed section heard its download";

    AudiosSectionView* section = view();
    section->playImport(w);
    // Holding is still on, so the row is caught in its loading state; once the held result runs,
    // the loading ends and the id is marked unplayable in the same step.
    EXPECT_EQ(section->loadingID(), std::optional<QString>(w.id)) << "the result came back before the main thread ran";
    EXPECT_FALSE(section->unplayable().contains(w.id));
    mainThread.runHeld();
    EXPECT_EQ(section->loadingID(), std::nullopt);
    EXPECT_TRUE(section->unplayable().contains(w.id));
    EXPECT_FALSE(toasts.text().isEmpty());
}

TEST_F(AudiosSectionTest, RemovingADictationsAudioKeepsTheDictationAndTakesItOffTheTab)
{
    const TranscriptionRecord kept = dictation("uno");
    const TranscriptionRecord removed = dictation("due");
    AudiosSectionView* section = view();
    ASSERT_EQ(section->records().size(), 2u);
    EXPECT_EQ(section->records().front().id, removed.id); // newest first
    // Playback is started first so that the removal has something to stop: a recording that goes
    // away must not stay the playing one.
    section->playDictation(section->records().front());
    EXPECT_EQ(player->m_playing, removed.id);
    section->removeDictationAudio(section->records().front());
    EXPECT_FALSE(player->m_playing);
    ASSERT_EQ(section->records().size(), 1u);
    EXPECT_EQ(section->records().front().id, kept.id);
    // The record itself must survive, with only its audio file cleared; that is also what takes it
    // off the tab.
    const auto stored = history.find(removed.id);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->audioFile);
}

TEST_F(AudiosSectionTest, RenamesTrimAndCutForBothKinds)
{
    const TranscriptionRecord record = dictation("testo");
    AudioItemWire w;
    w.id = "imp-1";
    w.kind = "import";
    w.title = "vecchio";
    w.created_at = 5;
    // Planted before the section is made, so it finds the import when it loads.
    AudiosSyncStorage(dir.filePath("data")).saveImports({ { "imp-1", w } });
    AudiosSectionView* section = view();
    section->commitRename({ record.id, AudioRenameTarget::Kind::dictation, {} }, "  Nuovo titolo  ");
    EXPECT_EQ(history.find(record.id)->title, "Nuovo titolo");
    // A blank title clears the stored one, going back to no title rather than saving spaces.
    section->commitRename({ record.id, AudioRenameTarget::Kind::dictation, {} }, "   ");
    EXPECT_FALSE(history.find(record.id)->title);
    // The limit counts UTF-16 units, in which the emoji takes two. Of the 150 + 2 + 60 units
    // given, 200 are kept: all the x, the whole emoji and 48 of the y.
    section->commitRename({ "imp-1", AudioRenameTarget::Kind::import, {} },
        QString(150, 'x') + QString::fromUtf8("😀") + QString(60, 'y'));
    ASSERT_EQ(section->imports().size(), 1u);
    EXPECT_EQ(section->imports().front().title->size(), 150 + 2 + 48);
    // Renaming an import also marks it as changed in the stored sync state, under its id and with
    // its kind.
    const auto state = AudiosSyncStorage(dir.filePath("data")).loadState();
    ASSERT_TRUE(state.dirty.contains("imp-1"));
    EXPECT_EQ(state.dirty.value("imp-1").kind, "import");
    // A rename of a dictation that is gone stores nothing.
    section->commitRename({ "missing", AudioRenameTarget::Kind::dictation, {} }, "x");
    EXPECT_FALSE(history.find("missing"));
}

TEST_F(AudiosSectionTest, DeletingAnImportLeavesATombstoneAndSwitchingSyncOffEmptiesTheTab)
{
    AudioItemWire w;
    w.id = "imp-2";
    w.kind = "import";
    w.device = "ios-9";
    w.platform = "ios";
    w.updated_at = 4102444800000; // a clock behind the item's stamp
    AudiosSyncStorage(dir.filePath("data")).saveImports({ { "imp-2", w } });
    AudiosSectionView* section = view();
    section->selectTab("imported");
    ASSERT_EQ(section->imports().size(), 1u);
    // The deletion takes the item off the list at once and leaves an entry in the stored state
    // that says it is deleted.
    section->deleteImport(section->imports().front());
    EXPECT_TRUE(section->imports().empty());
    const AudiosDirtyEntry entry = AudiosSyncStorage(dir.filePath("data")).loadState().dirty.value("imp-2");
    EXPECT_TRUE(entry.deleted);
    // The deletion must be newer than the item it deletes. The item's stamp lies ahead of the
    // clock, so the current time would lose to it; one millisecond past the stamp, 4102444800001,
    // wins.
    EXPECT_EQ(entry.updatedAt, w.updated_at + 1);
    // The entry keeps the device the item came from.
    EXPECT_EQ(entry.device, "ios-9");
    writeSetting(defaults, SettingsKeys::audioSyncEnabled, false);
    // An import is stored again after the switch goes off, so the empty tab comes from the switch
    // and not from an empty store.
    AudiosSyncStorage(dir.filePath("data")).saveImports({ { "imp-3", w } });
    section->reload();
    EXPECT_TRUE(section->imports().empty());
    section->turnOnSync();
    EXPECT_TRUE(defaults.boolValue("audioSyncEnabled"));
}

// Thousands of imports: only the rows on screen get widgets, in the imports' order, and a new import that
// arrives rebuilds a screenful, not the list; scrolling builds the rows that come into view.
TEST_F(AudiosSectionTest, ThousandsOfImportsBuildOnlyTheRowsOnScreen)
{
    QMap<QString, AudioItemWire> imports;
    const auto item = [](int i) {
        AudioItemWire w;
        // Padding to five digits makes the ids sort as text in the same order as their numbers,
        // while each creation time is a minute after the one before. Item 2999 is thus the newest
        // and comes first in the list.
        w.id = QStringLiteral("imp-%1").arg(i, 5, 10, QLatin1Char('0'));
        w.kind = "import";
        w.created_at = 1760000000000 + qint64(i) * 60000;
        w.text = QStringLiteral("Nota %1").arg(i);
        return w;
    };
    for (int i = 0; i < 3000; ++i)
        imports.insert(item(i).id, item(i));
    AudiosSyncStorage(dir.filePath("data")).saveImports(imports);
    AudiosSectionView* section = view();
    section->selectTab("imported");
    section->resize(760, 640);
    section->show();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(section->imports().size(), 3000u);
    LazyRowList* rows = section->rows();
    // The bounds are loose on purpose: a 640-pixel window holds more than three rows and far fewer
    // than 40, whatever the exact row height.
    EXPECT_GT(rows->builtRowCount(), 3);
    EXPECT_LT(rows->builtRowCount(), 40);
    ASSERT_TRUE(rows->builtRow(0));
    EXPECT_FALSE(rows->builtRow(2999));
    EXPECT_EQ(section->imports().front().id, item(2999).id); // newest first
    // The list takes up the height of all its rows, built or not, more than 120000 pixels here;
    // without it the scroll bar would have no range for the rows still to be built.
    EXPECT_GT(rows->height(), 3000 * 40);

    imports.insert(item(3000).id, item(3000));
    AudiosSyncStorage(dir.filePath("data")).saveImports(imports);
    // The signal is sent by hand in place of a finished sync; it makes the section read the stored
    // imports again.
    Q_EMIT syncer->synced();
    QCoreApplication::sendPostedEvents();
    // Deferred deletions are not sure to run in a plain call outside an event loop, so they are
    // asked for by type. Otherwise rows already dropped would still be counted as children below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(section->imports().size(), 3001u);
    EXPECT_EQ(section->imports().front().id, item(3000).id);
    // Counts the actual child widgets rather than the list's own tally, so rows dropped but never
    // deleted would show.
    EXPECT_LT(rows->findChildren<AudioRow*>(Qt::FindDirectChildrenOnly).size(), 40);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(rows->height(), rows->rowTop(3000) + AudioRow::Heights::at(rows->width(), 3).of(AudioRow::titleNaturalWidth(QStringLiteral("Nota 3000"))))
        << "the list takes the new row's room";

    // The scroll area sits three parents above the list. If the nesting changes, the cast gives
    // null and the test stops here.
    auto* area = qobject_cast<QAbstractScrollArea*>(rows->parentWidget()->parentWidget()->parentWidget());
    ASSERT_TRUE(area);
    // At the far end the oldest row, index 3000 of 3001, must be built and the first one released,
    // so scrolling does not pile up widgets.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(rows->builtRow(3000));
    EXPECT_FALSE(rows->builtRow(0));
    EXPECT_LT(rows->findChildren<AudioRow*>(Qt::FindDirectChildrenOnly).size(), 40);
}

// Saving an imported audio writes the downloaded bytes beside the destination and renames them over
// it; a write that cannot happen is reported as failed and leaves what was there.
TEST_F(AudiosSectionTest, SavingAnImportedAudioReportsAFailedWrite)
{
    const AudioItemWire w = fetchedImport();
    AudiosSectionView* section = view();

    savePanel->destination = dir.filePath("saved.ogg");
    // An older file waits at the destination, to show that a save replaces its content.
    QFile previous(savePanel->destination);
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write("old");
    previous.close();
    section->saveImportAudio(w);
    // Falls back to an empty name when the panel was never asked, which fails the check below
    // without reading past the list.
    const QString proposedName = savePanel->offered.value(0);
    EXPECT_TRUE(proposedName.startsWith("Quenvale ") && proposedName.endsWith(".ogg")) << proposedName.toStdString();
    EXPECT_EQ(toasts.text(), "Audio salvato");
    EXPECT_EQ(*readWholeFile(savePanel->destination), "OggS-bytes");

    const LogMark mark;
    // Folders cannot be created under /proc, even by root, so this write fails whatever rights the
    // tests run with.
    savePanel->destination = "/proc/quenvale-not-writable/saved.ogg";
    section->saveImportAudio(w);
    EXPECT_EQ(toasts.text(), "Esportazione non riuscita");
    EXPECT_EQ(toasts.kind(), QVToastCenter::Kind::off);
    EXPECT_TRUE(mark.since().contains("audio: esportazione fallita ("));
}

// An imported audio saved onto a full or read-only disk: the toast names the cause in German, not in the system's
// words (its errno text, in the desktop's language), which only the log holds.
TEST_F(AudiosSectionTest, SavingAnImportedAudioOntoARefusingDiskSaysWhy)
{
    (void)g_audiosDiskMounts;
    const AudioItemWire w = fetchedImport();
    AudiosSectionView* section = view();
    setAppLanguage("de");
    // The language is shared by the whole process. The guard puts Italian back on each way out,
    // including the skip and the failed assertion inside the loop.
    const auto restore = qScopeGuard([] { setAppLanguage("it"); });
    for (const auto& [fault, cause] : diskFaultCauses) {
        SCOPED_TRACE(fault.name);
        // Each fault gets a disk of its own, in a folder named with the first four letters of the
        // fault.
        SmallDisk disk(testHome() + QStringLiteral("/import-disk-") + QLatin1String(fault.name).left(4), 64);
        if (!disk.mounted())
            GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
        // The fault is applied after mounting, and a fault that did not take hold stops the test,
        // since a save that works would prove nothing.
        ASSERT_TRUE(breakDisk(disk, fault));
        savePanel->destination = disk.path() + "/Vocale.ogg";
        section->saveImportAudio(w);
        EXPECT_EQ(toasts.text().toStdString(), "Export fehlgeschlagen: " + std::string(cause));
        EXPECT_EQ(toasts.kind(), QVToastCenter::Kind::off);
        // A refused save must leave no partial file under the chosen name.
        EXPECT_FALSE(QFileInfo::exists(savePanel->destination));
        // The fault is undone before the disk goes out of scope at the end of the round.
        mendDisk(disk, fault);
    }
}

TEST_F(AudiosSectionTest, TheDetailSheetShowsTheOriginalAndFollowsTheSyncedCopy)
{
    AudioItemWire w;
    w.id = "imp-4";
    w.kind = "import";
    w.text = "Testo pulito";
    w.raw = "testo  grezzo";
    AudiosSyncStorage(dir.filePath("data")).saveImports({ { "imp-4", w } });
    ImportedAudioDetailSheet sheet(w, syncer);
    QString copied;
    QObject::connect(
        &sheet, &ImportedAudioDetailSheet::copyRequested, [&copied](const QString& text) { copied = text; });
    // Unlike importTitle, the sheet's title does not fall back on the transcript: this item has
    // text but no title and gets the generic name.
    EXPECT_EQ(ImportedAudioDetailSheet::displayTitle(w), "Audio importato");
    EXPECT_TRUE(ImportedAudioDetailSheet::hasDistinctOriginal(w));
    // Copying follows what is on show. After the switch to the original, the raw text is copied as
    // it is, double space included.
    sheet.toggleOriginal();
    sheet.copyText();
    EXPECT_EQ(copied, "testo  grezzo");
    EXPECT_EQ(sheet.card()->title(), "Audio importato");
    // The rename goes through the syncer's store, not through the sheet; refreshLive is what
    // brings the new title in.
    syncer->renameImport("imp-4", "Rinominato");
    sheet.refreshLive();
    EXPECT_EQ(sheet.current().title, "Rinominato");
    // The header follows the synced copy too: its title and its duration.
    EXPECT_EQ(sheet.card()->title(), "Rinominato");
    // The local copy still lacks the new title, and saving it replaces the stored item, so the
    // title is set again here. 125 seconds then show as 2:05.
    w.title = "Rinominato";
    w.duration_sec = 125;
    w.updated_at += 10;
    AudiosSyncStorage(dir.filePath("data")).saveImports({ { "imp-4", w } });
    sheet.refreshLive();
    EXPECT_TRUE(sheet.card()->subtitle().endsWith(" · 2:05")) << sheet.card()->subtitle().toStdString();
}

// The sheet's cards follow the summarizer: running hides the old summary and failure, a failed re-run shows
// the old summary with the failure below, and a stored summary arrives through the syncer.
TEST_F(AudiosSectionTest, TheDetailSheetFollowsTheSummarizer)
{
    AudioItemWire w;
    w.id = "imp-5";
    w.kind = "import";
    w.text = "Domani porto la torta.";
    AudiosSyncStorage(dir.filePath("data")).saveImports({ { "imp-5", w } });
    // The first answer is held back by the promise, so the sheet can be looked at while the
    // summary is running. The model waits on the future off this thread, or summarize would not
    // return before the answer is set.
    std::promise<ImportedAudioAIResult<QString>> firstAnswer;
    // A shared future can be copied into the model's function, which a plain one cannot.
    auto answerFuture = firstAnswer.get_future().share();
    int requests = 0;
    auto summarizer = std::make_shared<ImportedAudioSummarizer>(ImportedAudioSummarizer::Roles {
        std::make_shared<PresetSummaryAccess>(true, QStringLiteral("t")),
        std::make_shared<AnsweringSummaryModel>([&requests, answerFuture](const QString&, const QString&) {
            // The first request gets the held answer and any later one fails as offline, which
            // gives the second run its failure.
            return ++requests == 1 ? answerFuture.get()
                                   : ImportedAudioAIResult<QString>::failed(ImportedAudioAIFailure::offline);
        }) });
    // This connection closes the loop: the summarizer announces the summary, the syncer stores it,
    // and the sheet picks it up from there. Without it the sheet would stop running but never get
    // its summary.
    QObject::connect(summarizer.get(), &ImportedAudioSummarizer::summaryReady,
        [this](const QString& id, const QString& text, const QString& title) {
            syncer->setImportSummary(id, text, title);
        });
    ImportedAudioDetailSheet sheet(w, syncer);
    EXPECT_EQ(sheet.shownCards(), QStringList { "transcript" }) << "no summarizer: no prompt";
    sheet.setSummarizer(summarizer, nullptr);
    EXPECT_EQ(sheet.shownCards(), (QStringList { "prompt", "transcript" }));

    sheet.summarize();
    EXPECT_TRUE(sheet.isSummarizing());
    EXPECT_EQ(sheet.shownCards(), (QStringList { "running", "transcript" }));
    // The first line of the answer carries the title after its label, and the rest becomes the
    // summary.
    firstAnswer.set_value(ImportedAudioAIResult<QString>::ok("TITOLO: Torta\nDomani arriva la torta."));
    // The wait keeps the event loop turning, which the results need to get back to the sheet; ten
    // seconds is only the upper limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.isSummarizing(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.current().summary.has_value(); }, 10000))
        << "the stored summary reaches the open sheet";
    EXPECT_EQ(sheet.current().summary, "Domani arriva la torta.");
    EXPECT_EQ(sheet.current().summary_title, "Torta");
    EXPECT_EQ(sheet.shownCards(), (QStringList { "summary", "transcript" }));

    sheet.summarize();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.isSummarizing(); }, 10000));
    EXPECT_EQ(sheet.failure(), ImportedAudioAIFailure::offline);
    EXPECT_EQ(sheet.shownCards(), (QStringList { "summary", "failure", "transcript" }));

    // Two spaces count as no transcript. The summarizer is set here too, so the missing prompt
    // comes from the blank text alone.
    AudioItemWire blank = w;
    blank.id = "imp-6";
    blank.text = "  ";
    ImportedAudioDetailSheet blankSheet(blank, syncer);
    blankSheet.setSummarizer(summarizer, nullptr);
    EXPECT_EQ(blankSheet.shownCards(), QStringList { "transcript" }) << "a blank transcript offers no summary";
}

TEST_F(AudiosSectionTest, SummarizeFromTheMenuStartsTheSummaryAndOpensTheSheet)
{
    AudioItemWire w;
    w.id = "imp-7";
    w.kind = "import";
    w.text = "Testo";
    AudiosSyncStorage(dir.filePath("data")).saveImports({ { "imp-7", w } });
    // Access is refused, so the failure is settled before any model is needed; that is why the
    // model can be null and the result can be read right after the call, without waiting.
    auto summarizer = std::make_shared<ImportedAudioSummarizer>(
        ImportedAudioSummarizer::Roles { std::make_shared<PresetSummaryAccess>(false, std::nullopt), nullptr });
    AudiosSectionServices s;
    s.history = &history;
    s.syncer = syncer;
    s.summarizer = summarizer;
    s.defaults = &defaults;
    s.background = background;
    s.mainThread = &mainThread;
    s.signIn = std::make_shared<PresetAudiosSignIn>(true);
    AudiosSectionView section(std::move(s));
    section.summarizeImport(w);
    EXPECT_EQ(summarizer->failures().value("imp-7"), ImportedAudioAIFailure::cloudOff);
    ASSERT_NE(section.sheet(), nullptr);
    const auto* sheet = qobject_cast<const ImportedAudioDetailSheet*>(section.sheet());
    ASSERT_NE(sheet, nullptr);
    // The sheet opens with the failure already in place, so the failure card stands where the
    // prompt would be.
    EXPECT_EQ(sheet->shownCards(), (QStringList { "failure", "transcript" }));
}

TEST_F(AudiosSectionTest, OnlyKeepOnIsConsent)
{
    writeSetting(defaults, SettingsKeys::audiosSyncIntroAnswered, false);
    writeSetting(defaults, SettingsKeys::onboardingDone, true);
    // Takes the place of the real notice: the callback is kept so the test can answer when it
    // likes, and each showing replaces the one before.
    std::function<void(AudiosSyncIntro::Answer)> pending;
    int asked = 0;
    AudiosSyncIntro intro(
        defaults, [] { return true; }, syncer,
        [&](std::function<void(AudiosSyncIntro::Answer)> answered) {
            ++asked;
            pending = std::move(answered);
        });
    intro.show();
    intro.show(); // a second trigger while it is up shows nothing more
    EXPECT_EQ(asked, 1);
    // Closing the notice is no answer. Neither setting is written, so the notice stays due and can
    // be shown again.
    pending(AudiosSyncIntro::Answer::dismissed);
    EXPECT_FALSE(defaults.boolValue("audiosSyncIntroAnswered"));
    EXPECT_FALSE(defaults.contains("audioSyncEnabled"));
    EXPECT_TRUE(intro.isDue());
    intro.show();
    LogMark mark;
    pending(AudiosSyncIntro::Answer::turnOff);
    EXPECT_TRUE(defaults.boolValue("audiosSyncIntroAnswered"));
    // Turning off is a real answer: it is remembered and the switch is stored as off.
    EXPECT_FALSE(defaults.boolValue("audioSyncEnabled"));
    EXPECT_TRUE(mark.since().contains("audios-sync: spento dal foglio informativo"));
    EXPECT_FALSE(intro.isDue());
    writeSetting(defaults, SettingsKeys::audiosSyncIntroAnswered, false);
    intro.show();
    pending(AudiosSyncIntro::Answer::keepOn);
    EXPECT_TRUE(defaults.boolValue("audioSyncEnabled"));
    EXPECT_TRUE(defaults.boolValue("audiosSyncIntroAnswered"));
    // Signed out or before the onboarding: never due.
    writeSetting(defaults, SettingsKeys::audiosSyncIntroAnswered, false);
    // No way to show the notice is given, since only isDue is asked of this one.
    AudiosSyncIntro signedOut(defaults, [] { return false; }, syncer, {});
    EXPECT_FALSE(signedOut.isDue());
    writeSetting(defaults, SettingsKeys::onboardingDone, false);
    // The answer is still missing and this notice counts as signed in, so the onboarding alone
    // keeps it from being due.
    EXPECT_FALSE(intro.isDue());
}

// The notice is as tall as its texts: the title at the top margin, the buttons at the bottom one, no empty band
// between them, in the longest languages too.
TEST(AudiosSyncIntroPanelTest, HasNoEmptyBands)
{
    for (const char* code : { "en", "de", "ru", "ar" }) {
        SCOPED_TRACE(code);
        setAppLanguage(QString::fromLatin1(code));
        AudiosSyncIntroPanel panel([](AudiosSyncIntro::Answer) {});
        panel.show();
        // Lets the layout settle, so the geometries read below are the final ones.
        QCoreApplication::processEvents();
        QRect used;
        // Joins the rectangles of the direct children into one, whose top and bottom edges give
        // the two margins.
        for (QWidget* child : panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            used |= child->geometry();
        EXPECT_EQ(used.top(), 28);
        // The bottom of a QRect is its last pixel row, hence the 1 taken off: in a panel 300 high
        // with its lowest child ending at row 277, the rows 278 to 299 are the 22 left free.
        EXPECT_EQ(panel.height() - 1 - used.bottom(), 22) << panel.height();
        EXPECT_LT(panel.height(), 400);
    }
    // The language outlives the test, and other tests compare against Italian texts.
    setAppLanguage(QStringLiteral("it"));
}

} // namespace
