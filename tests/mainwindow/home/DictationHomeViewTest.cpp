// The home page driven offscreen against a real history file, learned-corrections file and account
// session, with a fake clipboard and a manual clock.
#include "core/SettingsKeys.h"
#include "mainwindow/home/DictationHomeView.h"

#include "account/AuthSession.h"
#include "account/AuthTokenStore.h"
#include "core/AccountScope.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "history/InsightsComputation.h"
#include "history/InsightsLoader.h"
#include "history/LifetimePayload.h"
#include "history/LifetimeStatsStore.h"
#include "history/LifetimeSyncer.h"
#include "history/TranscriptionHistoryStore.h"
#include "mainwindow/home/CorrectionEditor.h"
#include "mainwindow/home/HeatmapView.h"
#include "mainwindow/home/HistoryRowView.h"
#include "mainwindow/home/HistorySearch.h"
#include "mainwindow/home/HomeAudioPlaying.h"
#include "mainwindow/home/HomeDictationAudio.h"
#include "mainwindow/home/HomeFeedbackCard.h"
#include "mainwindow/home/HomeFeedbackSending.h"
#include "mainwindow/home/HomeReadings.h"
#include "mainwindow/home/HomeRevealBox.h"
#include "mainwindow/home/HomeSavePanel.h"
#include "mainwindow/home/HomeStatistics.h"
#include "mainwindow/home/HomeTransition.h"
#include "mainwindow/home/StatisticsColumn.h"
#include "mainwindow/MainSectionRouting.h"
#include "support/ChangeListeners.h"
#include "platform/UserDefaults.h"
#include "support/ScriptedSavePanel.h"
#include "support/Contrast.h"
#include "support/DesktopTestHelpers.h"
#include "support/FakeClipboard.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"
#include "uikit/blocks/AudioRenameSheet.h"
#include "uikit/blocks/BannerPillButton.h"
#include "uikit/blocks/MainPromoBanner.h"
#include "uikit/blocks/MainSectionScroll.h"
#include "uikit/KitTextField.h"
#include "uikit/QVButton.h"
#include "uikit/QVIconButton.h"
#include "uikit/QVTheme.h"
#include "uikit/QVToastCenter.h"
#include "support/WordListLearnContext.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEnterEvent>
#include <QScrollBar>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The word test given to the learning context. It matches exact lower-case words with no case
// folding: "milano" is found, "Milano" and the misspelled "milanno" are not, which is what the
// inline correction case relies on.
bool isCommon(const QString& w)
{
    // Static, so the set is built on the first call and reused for each later word.
    static const QSet<QString> words { "ho", "visto", "ieri", "milano", "oggi", "a", "casa" };
    return words.contains(w);
}

// The window's navigation, keeping the sections the page opened.
class RecordingSections final : public MainSectionRouting {
public:
    // Fixed answer: opening a section is recorded but does not change what counts as shown, so a
    // case can check the request without the page reacting to a real switch.
    [[nodiscard]] MainSection shownSection() const override { return MainSection::dictation; }
    // Keeps the section's raw value rather than the enum, so a case compares with plain strings
    // such as "dictionary".
    void openSection(MainSection section) override { opened.append(MainSections::rawValue(section)); }
    QStringList opened;
};

// A clipboard that refuses every write.
class RefusingClipboard final : public Clipboard {
public:
    // The answers of this class agree with each other: unavailable, no snapshot, no text, no new
    // change count. Whichever of them a caller consults, the copy has to end as a failure.
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return QStringLiteral("nessun server degli appunti"); }
    std::optional<Snapshot> snapshot() override { return std::nullopt; }
    std::optional<QString> text() override { return std::nullopt; }
    std::optional<quint64> setText(const QString&) override { return std::nullopt; }
    bool restore(const Snapshot&) override { return false; }
    quint64 changeCount() const override { return 0; }
};

// A player that records what it was asked.
class RecordingPlayer final : public HomeAudioPlaying {
public:
    std::optional<QString> playingID() const override { return playing; }
    // Mirrors a player that holds one audio at a time. Toggling the playing id stops it, and
    // toggling another id takes its place without a separate stop in the record.
    void toggle(const QString& id, const std::optional<QString>& file) override
    {
        // A missing file is written as "-", so a call without audio can be told apart from one
        // with an empty path.
        calls.append(QStringLiteral("toggle %1 %2").arg(id, file.value_or(QStringLiteral("-"))));
        // With "a" playing, toggling "a" leaves nothing playing, and toggling "b" leaves "b". The
        // state is set before the listener runs, because the listener may ask for playingID()
        // straight away.
        playing = playing == id ? std::nullopt : std::optional(id);
        // The listener is empty until someone calls setOnChange, and calling an empty
        // std::function throws.
        if (changed)
            changed();
    }
    // Unlike toggle, this does not call the listener; a case that needs the announcement calls it
    // itself.
    void stop() override
    {
        calls.append(QStringLiteral("stop"));
        playing.reset();
    }
    void setOnChange(std::function<void()> c) override { changed = std::move(c); }
    std::optional<QString> playing;
    QStringList calls;
    // Public so that a case can play the part of audio that ends by itself: reset the playing id
    // first, then call this.
    std::function<void()> changed;
};

// What the page reads: this device's counters as the test sets them (none by default; each read counted), the
// account's remote file, and the word test.
class SetReadings final : public HomeReadings {
public:
    [[nodiscard]] std::optional<LifetimeStats> localStats() const override
    {
        // Counts calls, whether or not there are counters to return. The reload case uses the
        // number as its count of page reloads.
        ++reads;
        return local;
    }
    [[nodiscard]] QString remoteCacheFile() const override { return remote; }
    [[nodiscard]] std::shared_ptr<const LearnedCorrections::LearnContext> learnContext() const override
    {
        return std::make_shared<WordListLearnContext>(isCommon);
    }
    // The callbacks are collected in figures, so a case announces new figures with
    // figures.change() and needs no store behind it.
    void onFiguresChanged(QObject* context, const std::function<void()>& then) override { figures.add(context, then); }
    std::optional<LifetimeStats> local;
    ChangeListeners figures;
    QString remote;
    // Mutable because localStats() is const and still has to count.
    mutable int reads = 0;
};

// The archive: one file for every record that has audio; a retry as the test scripts it (none: as without an
// archive).
class OneFileArchive final : public HomeDictationAudio {
public:
    explicit OneFileArchive(QString file)
        : m_file(std::move(file))
    {
    }
    [[nodiscard]] std::optional<QString> audioURL(const TranscriptionRecord& r) const override
    {
        // Whether a record has audio depends only on its audioFile being set; the name in it is
        // ignored. Records naming "x.m4a" and "a.m4a" both lead to the same file.
        return r.audioFile ? std::optional(m_file) : std::nullopt;
    }
    // Does nothing on purpose of the sharing: the one file serves each record with audio, so
    // deleting a dictation leaves it in place.
    void deleteAudio(const TranscriptionRecord&) override { }
    [[nodiscard]] std::variant<TranscriptionRecord, QString> reprocess(const TranscriptionRecord& r) override
    {
        // The scripted function runs on whatever thread the caller uses, so a script that waits
        // must not need that thread to go on.
        return retry ? retry(r) : NullHomeDictationAudio().reprocess(r);
    }
    std::function<std::variant<TranscriptionRecord, QString>(const TranscriptionRecord&)> retry;

private:
    QString m_file;
};

// Holds a sending open until the case answers it. The callback is kept instead of called, so the
// state between send and answer can be checked, and the case picks success or failure by calling
// pending.
class ScriptedFeedback final : public HomeFeedbackSending {
public:
    void sendFeedback(int rating, const QString& text, std::function<void(bool)> done) override
    {
        // Rating and text are joined as they came, without trimming: rating 0 with "  bene  " is
        // kept as "0|  bene  ".
        sent.append(QStringLiteral("%1|%2").arg(rating).arg(text));
        // A second send replaces the callback of the first, so a case answers one sending before
        // it starts the next.
        pending = std::move(done);
    }
    QStringList sent;
    std::function<void(bool)> pending;
};

// Declaration order matters here. Members are built top to bottom, so folder comes before the
// paths made from it and historyFile before the store that reads it. They are destroyed bottom to
// top, so the page goes first, while the store, clock, toasts and session it points to still
// exist.
struct HomePage : ::testing::Test {
    // A fresh folder name for each case keeps one case's history, rules and account defaults out
    // of the next.
    QString folder = QDir(testHome()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    QString historyFile = folder + QStringLiteral("/history.jsonl");
    QString rulesFile = folder + QStringLiteral("/learned-corrections.json");
    TranscriptionHistoryStore store { historyFile };
    std::shared_ptr<Clipboard> clipboard = std::make_shared<FakeClipboard>();
    // Today at noon: records minutes or hours old stay today's whatever time the run starts.
    ManualClock clock { QDateTime(QDate::currentDate(), QTime(12, 0)) };
    // The toasts take the manual clock for both of their time arguments, so real time passing in
    // waitFor or pump does not move them.
    QVToastCenter toasts { clock, clock, [] {} };
    UserDefaults accountDefaults { folder + QStringLiteral("/defaults.json") };
    // The factory returns a null store, so the account session has no stored secret to start from.
    AuthTokenStore tokens { [] { return std::shared_ptr<SecretStore>(); } };
    std::unique_ptr<AuthSession> session;
    std::shared_ptr<RecordingPlayer> player = std::make_shared<RecordingPlayer>();
    std::shared_ptr<ScriptedFeedback> feedback = std::make_shared<ScriptedFeedback>();
    std::shared_ptr<RecordingSections> sections = std::make_shared<RecordingSections>();
    QString archivedAudio;
    std::shared_ptr<SetReadings> readings = std::make_shared<SetReadings>();
    // Created by open(), or by the case itself when it needs services of its own. Empty until
    // then.
    std::unique_ptr<DictationHomeView> page;

    // Prepares what a page reads while it is being built, so it has to be complete before open().
    // The page itself is left to the case, which may first add records or swap a service.
    void SetUp() override
    {
        QDir().mkpath(folder);
        // The standard defaults are shared by the whole process, and cases write to them, for
        // example when the feedback card is dismissed. Without this reset the card's presence
        // would depend on which case ran before.
        writeSetting(UserDefaults::standard(), SettingsKeys::homeFeedbackDismissed, false);
        writeSetting(UserDefaults::standard(), SettingsKeys::feedbackGiven, false);
        AuthSession::Collaborators c;
        c.tokens = &tokens;
        c.defaults = &accountDefaults;
        // The address is on the local machine, so a request the session might make does not reach
        // a real server.
        c.authBase = QUrl(QStringLiteral("http://127.0.0.1:9"));
        session = std::make_unique<AuthSession>(std::move(c));
        archivedAudio = folder + QStringLiteral("/audio.m4a");
        QFile audio(archivedAudio);
        // A fatal failure here skips the body of the case, which could otherwise fail later for a
        // reason that is harder to read.
        ASSERT_TRUE(audio.open(QIODevice::WriteOnly));
        // The export case compares the saved copy with exactly these three bytes.
        audio.write("AAC");
    }
    void TearDown() override
    {
        // The page goes before the events are delivered, so a change still on its way finds no
        // page that would reload on it.
        page.reset();
        // A change this case made is announced through the event loop, and a notification hops through it
        // twice: delivered here, it cannot reach the next case's page as an extra reload.
        for (int hop = 0; hop < 2; ++hop)
            QCoreApplication::sendPostedEvents();
        // Rows the page handed to deleteLater still tick on this fixture's clock: they go before it does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The session was given plain pointers to the tokens and account defaults of this fixture,
        // so its work is finished here, while both are still alive.
        session->drainWorker();
        // The language is global. The name prompt case switches it to English, while other cases
        // compare Italian texts.
        setAppLanguage(QStringLiteral("it"));
    }

    // Collects the collaborators as they are at the moment of the call. A case that replaces one,
    // such as the clipboard, must do so before this runs. Several entries are plain pointers into
    // the fixture, so a page made from them must not outlive it.
    DictationHomeServices services()
    {
        DictationHomeServices s;
        s.history = &store;
        s.session = session.get();
        s.toasts = &toasts;
        s.clipboard = clipboard;
        s.player = player;
        s.feedback = feedback;
        s.learnedCorrectionsFile = rulesFile;
        s.readings = readings;
        s.sections = sections;
        s.audio = std::make_shared<OneFileArchive>(archivedAudio);
        // One manual clock serves as the time and as the scheduler: clock.advance() both moves
        // "now" and runs what has become due, so timed changes happen at known points.
        s.clock = &clock;
        s.scheduler = &clock;
        s.defaults = &UserDefaults::standard();
        return s;
    }
    // Stores a dictation whose raw and final texts are equal, as if no editing had changed it. The
    // returned record is a copy: later changes in the store do not reach it, so read it again with
    // onDisk() when the stored state matters.
    TranscriptionRecord add(const QString& text, int minutesAgo = 1)
    {
        // With minutesAgo at 5 the record is dated 300 seconds before the clock's noon, at 11:55
        // local time, stored in UTC. A smaller number therefore means a newer record.
        TranscriptionRecord record
            = TranscriptionRecord::make(clock.now().toUTC().addSecs(-60 * minutesAgo), text, text);
        store.append(record);
        return record;
    }
    // Without an argument the page shows the stored history; with one it is a demo page on those
    // records. A second call replaces the page: the new one is built before the old one is
    // destroyed, so both exist for a moment.
    void open(std::optional<std::vector<TranscriptionRecord>> demo = std::nullopt)
    {
        page = std::make_unique<DictationHomeView>(services(), std::move(demo));
        page->resize(900, 760);
        page->show();
        // The history builds its rows once laid out, as on screen.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }
    // What another reader of the history file finds now.
    std::optional<TranscriptionRecord> onDisk(const QString& id)
    {
        // A second store on the same file sees only what was really written, so a change kept just
        // in the memory of the fixture's store would not pass.
        TranscriptionHistoryStore reader(historyFile);
        return reader.find(id);
    }
    // Gives an empty string while no toast is visible, so the text of an earlier one cannot be
    // taken for a current one.
    QString toastText() const { return toasts.isVisible() ? toasts.text() : QString(); }
};

TEST_F(HomePage, ClickingARowCopiesItsText)
{
    add(QStringLiteral("Il primo"), 5);
    const auto newest = add(QStringLiteral("Il secondo, più nuovo"), 2);
    open();
    const auto rows = page->rowViews();
    // Fatal, because the next lines index into the list.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->model().record.id, newest.id) << "newest first";
    QTest::mouseClick(rows[0], Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_EQ(clipboard->text(), QStringLiteral("Il secondo, più nuovo"));
    EXPECT_EQ(toastText(), QStringLiteral("Trascrizione copiata"));
    EXPECT_EQ(toasts.kind(), QVToastCenter::Kind::success);
}

TEST_F(HomePage, ACopyTheClipboardRefusedIsReportedAsFailed)
{
    // Swapped before open(), since the page receives the clipboard through services() when it is
    // built.
    clipboard = std::make_shared<RefusingClipboard>();
    add(QStringLiteral("Testo"));
    open();
    QTest::mouseClick(page->rowViews()[0], Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_EQ(toastText(), QStringLiteral("Copia non riuscita"));
    EXPECT_EQ(toasts.kind(), QVToastCenter::Kind::off);
}

TEST_F(HomePage, InlineCorrectionChangesTheHistoryAndTeachesAWord)
{
    const auto record = add(QStringLiteral("Ho visto milanno ieri."));
    open();
    page->openCorrectionEditor(record);
    // Moving by zero runs what is due now without making any time pass, so the notice timed
    // further down still counts from the save.
    clock.advance(0ms); // the editor takes the focus on the next turn
    auto* row = page->rowViews()[0];
    ASSERT_TRUE(row->editor());
    EXPECT_EQ(row->editor()->draft(), record.finalText);
    // Clicking inside the open editor copies nothing.
    QTest::mouseClick(row->editor()->textArea()->viewport(), Qt::LeftButton);
    // The fake clipboard starts without text, so a missing value proves that the click inside the
    // editor did not count as a click on the row.
    EXPECT_FALSE(clipboard->text().has_value());
    row->editor()->textArea()->setPlainText(QStringLiteral("Ho visto Milano ieri."));
    QTest::mouseClick(row->editor()->saveButton(), Qt::LeftButton);

    EXPECT_EQ(page->editingRow(), std::nullopt);
    const auto stored = onDisk(record.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->finalText, QStringLiteral("Ho visto Milano ieri."));
    // The correction keeps the wording from before the edit beside the new text, so the change can
    // still be traced.
    EXPECT_EQ(stored->preEditText, QStringLiteral("Ho visto milanno ieri."));
    QFile rules(rulesFile);
    ASSERT_TRUE(rules.open(QIODevice::ReadOnly));
    // Learning is checked in the file itself: the misspelled word must have been written there as
    // part of the rule.
    EXPECT_TRUE(rules.readAll().contains("milanno"));
    ASSERT_TRUE(page->rowNotice());
    EXPECT_EQ(page->rowNotice()->kind, HomeRowNotice::Kind::learned);
    // The page reloads on the history's notification and shows the corrected text.
    ASSERT_TRUE(waitFor([&] { return page->records().front().finalText == QStringLiteral("Ho visto Milano ieri."); }));
    // Together the two steps make 3500 ms, with the notice checked one millisecond before its end
    // and exactly at it. The wait above does not count, because it runs the event loop and leaves
    // the manual clock alone.
    clock.advance(3499ms);
    EXPECT_TRUE(page->rowNotice());
    clock.advance(1ms);
    EXPECT_FALSE(page->rowNotice());
}

// Keys that follow the click at once (already queued behind it) go to the editor, not to the search
// field that held the focus.
TEST_F(HomePage, TheOpenedEditorHasTheFocusBeforeTheNextTurn)
{
    const auto record = add(QStringLiteral("Domani incontro Marko."));
    open();
    // A widget has the focus only inside the active window, and offscreen there is no window
    // manager to make the page active.
    QApplication::setActiveWindow(page.get());
    page->setSearching(true);
    // The search field must really hold the focus first, or the case would not show that the
    // editor takes it away.
    ASSERT_TRUE(waitFor([&] { return page->searchField()->hasFocus(); }));
    page->openCorrectionEditor(record);
    auto* row = page->rowViews()[0];
    ASSERT_TRUE(row->editor());
    // Checked with no clock step and no event turn after opening, which is stricter than in the
    // inline correction case.
    EXPECT_TRUE(row->editor()->textArea()->hasFocus());
    // The keys go to whichever widget has the focus, as real typing would, so a focus left on the
    // search field would show up in the query.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" Ciao"));
    EXPECT_EQ(page->query(), QString()) << "the search field received nothing";
}

TEST_F(HomePage, CorrectionEditorCancelAndUnchangedSave)
{
    const auto record = add(QStringLiteral("Ho visto casa."));
    open();
    page->openCorrectionEditor(record);
    auto* editor = page->rowViews()[0]->editor();
    // Spaces and a line break are not empty text, so this tells a check for blank text from one
    // for length zero.
    editor->textArea()->setPlainText(QStringLiteral(" \n "));
    EXPECT_FALSE(editor->saveButton()->isEnabled()) << "blank text cannot be saved";
    // The shortcut reaches the save without the button, so a disabled button alone would not stop
    // it.
    QTest::keyClick(editor->textArea(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(page->editingRow(), record.id) << "Ctrl+Return does nothing on blank text";
    QTest::keyClick(editor->textArea(), Qt::Key_Escape);
    EXPECT_EQ(page->editingRow(), std::nullopt);
    // Escape throws the draft away: the text on disk is the one from before the editor opened.
    EXPECT_EQ(onDisk(record.id)->finalText, record.finalText);

    page->openCorrectionEditor(record);
    page->saveCorrection(record); // the same text: nothing saved, nothing shown
    EXPECT_EQ(toastText(), QString());
    EXPECT_FALSE(page->rowNotice());
}

TEST_F(HomePage, DeleteRemovesTheRowAndStopsItsAudio)
{
    auto kept = add(QStringLiteral("Resta"), 5);
    auto gone = add(QStringLiteral("Se ne va"), 2);
    gone.audioFile = QStringLiteral("x.m4a");
    // The local copy and the stored record now both name an audio file, so the calls below act on
    // a record that matches the history.
    ASSERT_TRUE(store.update(gone));
    open();
    page->togglePlayback(gone);
    // Playback has to be running before the delete, otherwise the "stop" expected below would
    // prove nothing.
    ASSERT_EQ(player->playing, gone.id);
    const auto conditions = HomeRowActions::conditionsFor(gone, false, false);
    // Entry 4 is the delete entry of the menu built for this record and these conditions. The
    // position depends on the menu's order, so a new entry above it means changing this index.
    // Emitting the signal runs the action without opening a menu.
    Q_EMIT page->moreMenuItems(gone, conditions)[4].trigger->triggered();
    EXPECT_EQ(player->calls.last(), QStringLiteral("stop"));
    EXPECT_FALSE(onDisk(gone.id));
    EXPECT_TRUE(onDisk(kept.id));
    EXPECT_EQ(toastText(), QStringLiteral("Dettatura eliminata"));
    // The file and the toast are up to date as soon as the action returns, but the rows follow the
    // history's notification through the event loop, hence the wait.
    ASSERT_TRUE(waitFor([&] { return page->rowViews().size() == 1; }));
    EXPECT_EQ(page->rowViews()[0]->model().record.id, kept.id);
}

TEST_F(HomePage, RenameStoresTheTrimmedTitleOrRemovesIt)
{
    const auto record = add(QStringLiteral("Testo della dettatura"));
    open();
    page->startRename(record);
    // The page exposes its sheet as a general type; the cast also confirms which sheet was opened.
    auto* sheet = qobject_cast<AudioRenameSheet*>(page->renameSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->draft(), QString()) << "no title yet: the field starts empty";
    sheet->field()->setText(QStringLiteral("  Nuovo titolo  "));
    QTest::keyClick(sheet->field(), Qt::Key_Return);
    EXPECT_EQ(onDisk(record.id)->title, QStringLiteral("Nuovo titolo"));
    EXPECT_EQ(toastText(), QStringLiteral("Rinominato"));
    EXPECT_FALSE(page->renaming());
    EXPECT_EQ(page->renameSheet(), nullptr);

    // Read again from disk because the copy made at the start still has no title, and the sheet
    // takes its draft from the record it is given.
    page->startRename(*onDisk(record.id));
    sheet = qobject_cast<AudioRenameSheet*>(page->renameSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->draft(), QStringLiteral("Nuovo titolo"));
    // A title of blanks means no title. The stored value must end up absent, not as an empty
    // string.
    sheet->setDraft(QStringLiteral("   "));
    sheet->save();
    EXPECT_EQ(onDisk(record.id)->title, std::nullopt);
}

TEST_F(HomePage, ARenameOfADictationThatLeftChangesNothing)
{
    const auto record = add(QStringLiteral("Testo"));
    open();
    page->startRename(record);
    // The dictation leaves while the sheet is open, so the save has nothing to write to. It must
    // not announce a rename that did not happen.
    ASSERT_TRUE(store.remove(record.id));
    qobject_cast<AudioRenameSheet*>(page->renameSheet())->save();
    EXPECT_FALSE(toasts.isVisible());
}

TEST_F(HomePage, UndoAndRedoOfTheAIEdit)
{
    // Raw and final text differ here, unlike in records from add(); the difference is what there
    // is to undo.
    auto record = TranscriptionRecord::make(clock.now().toUTC(), QStringLiteral("grezzo"), QStringLiteral("Pulito."));
    store.append(record);
    open();
    // Undo puts the raw text in place as the final one and moves the replaced text to aiText. Redo
    // goes the other way and clears aiText, so the field holds a value only while an edit is
    // undone.
    page->undoAIEdit(record);
    auto stored = onDisk(record.id);
    EXPECT_EQ(stored->finalText, QStringLiteral("grezzo"));
    EXPECT_EQ(stored->aiText, QStringLiteral("Pulito."));
    EXPECT_EQ(clipboard->text(), QStringLiteral("grezzo"));
    EXPECT_EQ(toastText(), QStringLiteral("Testo grezzo ripristinato e copiato"));
    // A missing stamp counts as 0. If the redo left none, the comparison below would be 0 against
    // 0 or more and fail.
    const qint64 firstStamp = stored->updatedAtMs.value_or(0);
    // Redo needs the record as stored after the undo, because the first copy has no aiText to
    // restore.
    page->redoAIEdit(*stored);
    stored = onDisk(record.id);
    EXPECT_EQ(stored->finalText, QStringLiteral("Pulito."));
    EXPECT_EQ(stored->aiText, std::nullopt);
    // The stamp must grow strictly, although the manual clock has not moved between the two edits.
    EXPECT_GT(stored->updatedAtMs.value_or(0), firstStamp);
    EXPECT_EQ(clipboard->text(), QStringLiteral("Pulito."));
}

TEST_F(HomePage, ARetryThatEndsAfterTheDeleteSaysSo)
{
    const auto record = add(QStringLiteral("Vecchio"));
    auto s = services();
    // Atomic because the retry reads it while the case sets it from its own thread.
    std::atomic<bool> release = false;
    auto archive = std::make_shared<OneFileArchive>(archivedAudio);
    s.audio = archive;
    // Blocks until the case releases it. This works only because the page runs the retry away from
    // the main thread: on that thread, the delete and the release further down could not happen.
    // The flag is captured by reference, so the retry has to end before the case returns.
    archive->retry = [&release](const TranscriptionRecord& r) -> std::variant<TranscriptionRecord, QString> {
        while (!release)
            QThread::msleep(5);
        // Builds on the record as it was when the retry began, so its id is that of the dictation
        // deleted in the meantime.
        TranscriptionRecord again = r;
        again.finalText = QStringLiteral("Nuovo");
        return again;
    };
    page = std::make_unique<DictationHomeView>(s);
    page->show();
    // Connected before the retry starts, so its end cannot be missed.
    QSignalSpy finished(page.get(), &DictationHomeView::retryFinished);
    page->retryTranscript(record);
    EXPECT_TRUE(page->retrying().contains(record.id));
    // The order is the point of the case: the record goes while its retry is still held back, and
    // only then may the retry finish.
    ASSERT_TRUE(store.remove(record.id));
    release = true;
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    EXPECT_FALSE(page->retrying().contains(record.id));
    EXPECT_EQ(toasts.kind(), QVToastCenter::Kind::off) << "nothing was stored: never reported as redone";
    // The late result must not bring the deleted dictation back into the history.
    EXPECT_TRUE(store.records().empty());
}

TEST_F(HomePage, AFailedExportIsReportedAsFailed)
{
    auto record = add(QStringLiteral("Con audio"));
    record.audioFile = QStringLiteral("a.m4a");
    ASSERT_TRUE(store.update(record));
    auto s = services();
    auto panel = std::make_shared<ScriptedSavePanel>();
    // The folder in this path does not exist, so the user's choice is accepted but the file cannot
    // be written.
    panel->destination = folder + QStringLiteral("/cartella-che-non-esiste/voce.m4a");
    s.savePanel = panel;
    // References into the panel, which the shared pointer keeps alive. They let the case read what
    // was offered and change the destination after the page has taken the panel.
    const QStringList& offered = panel->offered;
    QString& destination = panel->destination;
    page = std::make_unique<DictationHomeView>(s);
    page->show();
    QSignalSpy finished(page.get(), &DictationHomeView::exportFinished);
    page->exportAudio(record);
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
    // The signal's first argument tells whether the file was saved.
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(toastText(), QStringLiteral("Esportazione non riuscita"));
    EXPECT_EQ(toasts.kind(), QVToastCenter::Kind::off);
    ASSERT_EQ(offered.size(), 2);
    // Only the start and the end of the proposed name are compared; what lies between them is left
    // open.
    EXPECT_TRUE(offered[0].startsWith(QStringLiteral("Quenvale "))) << offered[0].toStdString();
    EXPECT_TRUE(offered[0].endsWith(QStringLiteral(".m4a")));

    // The second export uses the same page and panel. Assigning through the reference changes
    // where the panel will point next time.
    destination = folder + QStringLiteral("/voce.m4a");
    page->exportAudio(record);
    ASSERT_TRUE(waitFor([&] { return finished.count() == 2; }));
    EXPECT_TRUE(finished.at(1).at(0).toBool());
    EXPECT_EQ(toastText(), QStringLiteral("Audio salvato"));
    QFile saved(destination);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("AAC"));
}

TEST_F(HomePage, ExportWithoutAudioSaysItIsNotAvailable)
{
    const auto record = add(QStringLiteral("Senza audio"));
    open();
    page->exportAudio(record);
    // Read right after the call: with no audio there is nothing to write, so the answer does not
    // wait for an export to finish.
    EXPECT_EQ(toastText(), QStringLiteral("Audio non disponibile"));
    EXPECT_EQ(toasts.kind(), QVToastCenter::Kind::off);
}

// The events of the page, on the manual clock.

TEST_F(HomePage, ReloadsOnEachChangeWhileShown)
{
    add(QStringLiteral("Primo"), 3);
    auto s = services();
    readings->local = LifetimeStats {};
    // A reference, so it follows the counter as it grows. The comparisons below take copies of it
    // where they need the number from before a change.
    const int& reloads = readings->reads; // each reload reads the lifetime counters once
    page = std::make_unique<DictationHomeView>(s);
    page->show();
    // Read with no event turn after show(), so the reload is part of being shown and not something
    // queued.
    ASSERT_EQ(reloads, 1) << "coming on screen reloads";
    ASSERT_EQ(page->records().size(), 1u);

    // A new dictation: the history's own signal is enough, with no notification posted, and the page
    // shows it first; so are the other changes of the history.
    const auto arrived = add(QStringLiteral("Appena dettato"));
    ASSERT_TRUE(waitFor([&] { return page->records().size() == 2; }));
    EXPECT_EQ(page->records().front().id, arrived.id);
    ASSERT_TRUE(store.remove(arrived.id));
    ASSERT_TRUE(waitFor([&] { return page->records().size() == 1; }));

    // Changes that arrive from outside the history. Each one must lead to a reload by itself, and
    // the name tells in the failure which one did not.
    const std::pair<const char*, std::function<void()>> changes[] = {
        { "the account switched", [] { UserDefaults::standard().announceAccountSwitched(); } },
        { "the lifetime figures changed", [this] { readings->figures.change(); } },
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // Taken anew for each change, so reloads left by the entry before do not count for this
        // one.
        const int before = reloads;
        change();
        ASSERT_TRUE(waitFor([&] { return reloads == before + 1; }));
    }

    page->hide();
    const int hidden = reloads;
    readings->figures.change();
    add(QStringLiteral("Mentre la pagina non si vede"));
    // Showing that nothing happens needs time in which it could: the event loop runs for a while
    // so that a queued reload would be counted.
    pump(100);
    EXPECT_EQ(reloads, hidden) << "no reload while not on screen";
    page->show();
    EXPECT_EQ(reloads, hidden + 1) << "coming back on screen reloads";
}

// The figures of the column, counted the way the page counted them before it moved the work off the main
// thread: every field the column reads (category ids are random, so left out).
std::string figuresDifference(const InsightsData& shown, const InsightsData& expected)
{
    std::string out;
    // Compares with == and no tolerance, decimals included: both sides come from the same
    // calculation on the same records, so even the last digit should agree.
    const auto field = [&out](const char* name, auto a, auto b) {
        if (!(a == b))
            out += std::string(name) + " ";
    };
    field("wpm", shown.wpm, expected.wpm);
    field("wpmSamples", shown.wpmSamples, expected.wpmSamples);
    field("totalWords", shown.totalWords, expected.totalWords);
    field("totalDictations", shown.totalDictations, expected.totalDictations);
    field("wordsCorrected", shown.wordsCorrected, expected.wordsCorrected);
    field("dictionaryFixes", shown.dictionaryFixes, expected.dictionaryFixes);
    field("distinctApps", shown.distinctApps, expected.distinctApps);
    field("currentStreak", shown.currentStreak, expected.currentStreak);
    field("longestStreak", shown.longestStreak, expected.longestStreak);
    field("activeDays", shown.activeDays, expected.activeDays);
    field("avgDurationSeconds", shown.avgDurationSeconds, expected.avgDurationSeconds);
    field("avgWordsPerDictation", shown.avgWordsPerDictation, expected.avgWordsPerDictation);
    field("longestDictationWords", shown.longestDictationWords, expected.longestDictationWords);
    field("fillersRemoved", shown.fillersRemoved, expected.fillersRemoved);
    field("backtracks", shown.backtracks, expected.backtracks);
    field("paceBands", shown.paceBands, expected.paceBands);
    // The lengths are compared as a field of their own and the loop stops at the shorter list.
    // With 3 entries against 5, the length is reported and the first 3 are still compared, with no
    // access past the end.
    field("appUsage", shown.appUsage.size(), expected.appUsage.size());
    for (qsizetype i = 0; i < std::min(shown.appUsage.size(), expected.appUsage.size()); ++i) {
        field("appUsage.bundleID", shown.appUsage[i].bundleID, expected.appUsage[i].bundleID);
        field("appUsage.dictations", shown.appUsage[i].dictations, expected.appUsage[i].dictations);
        field("appUsage.share", shown.appUsage[i].share, expected.appUsage[i].share);
    }
    field("appBreakdown", shown.appBreakdown.size(), expected.appBreakdown.size());
    for (qsizetype i = 0; i < std::min(shown.appBreakdown.size(), expected.appBreakdown.size()); ++i) {
        field("appBreakdown.category", shown.appBreakdown[i].category, expected.appBreakdown[i].category);
        field("appBreakdown.dictations", shown.appBreakdown[i].dictations, expected.appBreakdown[i].dictations);
        field("appBreakdown.share", shown.appBreakdown[i].share, expected.appBreakdown[i].share);
    }
    return out;
}

// A long history is counted off the main thread: the page paints its rows before the figures exist, then
// shows exactly the figures counting on the main thread gave, those of the latest records when the history
// changed while counting, with this device's counters merged with the account's.
TEST_F(HomePage, TheFiguresArriveAfterTheFirstPaintAndEqualTheDirectCount)
{
    const QStringList apps { "org.gnome.TextEditor", "org.mozilla.firefox", "code", "org.gnome.Terminal" };
    LifetimeStats local;
    for (int i = 0; i < 300; ++i) {
        QString text = QStringLiteral("Dettatura numero %1 con parole").arg(i);
        // Adds between 0 and 22 words to the five of the base text, so lengths run from 5 to 27
        // words and start again at every 23rd record.
        for (int w = 0; w < i % 23; ++w)
            text += QStringLiteral(" ancora");
        // Records lie 7 hours apart, so 300 of them reach back 299 × 7 = 2093 hours, about 87
        // days. The apps take turns, and each fifth record has no duration, so figures that need
        // one have to leave it out.
        const auto record = TranscriptionRecord::make(clock.now().toUTC().addSecs(-3600 * 7 * i), text, text,
            apps[i % apps.size()], i % 5 == 0 ? std::nullopt : std::optional(2.0 + i % 17));
        store.append(record);
        // This device's counters hold every second record, 150 in all, so they differ from what
        // counting the history alone would give.
        if (i % 2 == 0)
            local.add(record, QTimeZone::systemTimeZone());
    }
    const QString remote = folder + QStringLiteral("/lifetime-remote.json");
    LifetimeStats other;
    // 400 days ago lies well before the oldest record of the history, so this active day can come
    // only from the account's file.
    other.add(TranscriptionRecord::make(clock.now().toUTC().addDays(-400), "lontano", "lontano", apps[0], 4.0),
        QTimeZone::systemTimeZone());
    {
        // The block closes the file at its end, so the content is complete on disk before anything
        // reads it.
        QFile file(remote);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(LifetimePayload::from(other, QStringLiteral("altro")).encode().value());
    }
    auto s = services();
    readings->local = local;
    readings->remote = remote;
    // The direct count, made here on the calling thread from the store and the counters as they
    // are at each call. It captures by reference, so calling it again after a change includes that
    // change.
    const auto expectedNow = [&] {
        const auto records = store.records();
        const auto lifetime = InsightsLoader::mergedWithRemote(local, remote);
        return std::pair(computeInsights(records, lifetime, QTimeZone::systemTimeZone(), clock.now()),
            HomeStatistics::dictationsPerDay(records, QTimeZone::systemTimeZone()));
    };
    // Guards the case itself: if the account's file added no day, equal figures later on would not
    // prove that the merge happened.
    ASSERT_GT(expectedNow().first.activeDays.size(),
        computeInsights(store.records(), local, QTimeZone::systemTimeZone(), clock.now()).activeDays.size())
        << "the account's day counts too";

    page = std::make_unique<DictationHomeView>(s);
    page->resize(900, 760);
    page->show();
    QImage frame(page->size(), QImage::Format_ARGB32_Premultiplied);
    // Paints at once without running the event loop, so a result delivered through the loop cannot
    // have arrived before the checks that follow.
    page->render(&frame);
    EXPECT_FALSE(page->figuresReady()) << "the first paint does not wait for the counting";
    EXPECT_FALSE(page->statisticsColumn()->shownStats());
    EXPECT_EQ(page->statisticsColumn()->width(), StatisticsColumn::columnWidth) << "the column keeps its place";
    EXPECT_EQ(page->records().size(), 300u);

    // A dictation arrives while the first counting runs: the page ends with the figures of both.
    const auto arrived = add(QStringLiteral("Appena arrivata, con cinque parole"));
    local.add(arrived, QTimeZone::systemTimeZone());
    // The readings hold a copy, so adding to the local counters alone would not reach the page.
    readings->local = local;
    // Taken after the new dictation is in both the store and the counters, so a page that stayed
    // with its first counting cannot match.
    const auto [expected, perDay] = expectedNow();
    // Being ready is not enough: the counting started first can finish with figures that lack the
    // new dictation, and the page must still move on to the later ones.
    ASSERT_TRUE(waitFor([&] { return page->figuresReady() && figuresDifference(page->data(), expected).empty(); }))
        << figuresDifference(page->data(), expected);
    // Leaves time for a slower, older counting to arrive and overwrite the good figures, which the
    // comparison after it would then show.
    pump(100);
    EXPECT_EQ(figuresDifference(page->data(), expected), "") << "an older counting landed last";

    // What the column shows is drawn from those figures.
    ASSERT_TRUE(page->statisticsColumn()->shownStats());
    EXPECT_EQ(*page->statisticsColumn()->shownStats(), HomeStatistics::statsRows(expected));
    // Rebuilt from the direct count and compared cell by cell, so a difference names its week and
    // day.
    const auto heat = HomeStatistics::heatmap(perDay, expected.activeDays, clock.now().date());
    const auto& shownHeat = page->statisticsColumn()->heatmapView()->heatmap();
    for (int week = 0; week < HomeStatistics::heatmapWeeks; ++week)
        for (int day = 0; day < 7; ++day) {
            EXPECT_EQ(shownHeat[week][day].count, heat[week][day].count) << week << " " << day;
            EXPECT_EQ(shownHeat[week][day].level, heat[week][day].level) << week << " " << day;
        }
}

TEST_F(HomePage, SearchOpensFiltersAndEscapeClosesAndEmptiesIt)
{
    // Seven notes from 10 down to 4 minutes old, and the coffee one at 1 minute: eight records, of
    // which the page lists five while no search is active.
    for (int i = 0; i < 7; ++i)
        add(QStringLiteral("Nota numero %1").arg(i), 10 - i);
    add(QStringLiteral("Un caffè al volo"), 1);
    open();
    EXPECT_EQ(page->rowViews().size(), 5);
    EXPECT_FALSE(page->searchField()->isVisible());
    page->setSearching(true);
    EXPECT_TRUE(page->searchField()->isVisible());
    // Upper case and without the accent, yet it has to find "caffè": the search ignores both.
    QTest::keyClicks(page->searchField(), QStringLiteral("CAFFE"));
    EXPECT_EQ(page->query(), QStringLiteral("CAFFE"));
    ASSERT_EQ(page->rowViews().size(), 1);
    EXPECT_EQ(page->rowViews()[0]->model().record.finalText, QStringLiteral("Un caffè al volo"));
    QTest::keyClick(page->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(page->searching());
    EXPECT_EQ(page->query(), QString());
    EXPECT_EQ(page->rowViews().size(), 5);
    page->setSearching(true);
    EXPECT_EQ(page->searchField()->text(), QString()) << "reopened empty";
}

// A search left open follows the history: a new dictation that matches shows, and an edited one is
// found by its new words, not its old ones.
TEST_F(HomePage, AnOpenSearchFollowsNewAndEditedDictations)
{
    add(QStringLiteral("Il treno delle nove"), 20);
    auto edited = add(QStringLiteral("Un caffè al volo"), 10);
    open();
    page->setSearching(true);
    QTest::keyClicks(page->searchField(), QStringLiteral("treno"));
    ASSERT_EQ(page->rowViews().size(), 1);

    // The texts in the order shown, used both for the comparison and for the message when a wait
    // runs out.
    const auto shownTexts = [this] {
        QStringList texts;
        for (const auto* row : page->rowViews())
            texts.append(row->model().record.finalText);
        return texts;
    };
    // Matches the open query, so it must appear without another key being typed.
    add(QStringLiteral("Prendo il treno domani"), 1);
    ASSERT_TRUE(waitFor([&] { return page->rowViews().size() == 2; })) << shownTexts().join(" / ").toStdString();
    EXPECT_EQ(shownTexts(), QStringList({ "Prendo il treno domani", "Il treno delle nove" }));

    edited.finalText = QStringLiteral("Un treno regionale"); // as a retry leaves it: both texts new
    edited.raw = edited.finalText;
    // The edited record did not match before and does now. It takes its place by the date of the
    // dictation, 10 minutes ago, between those of 1 and 20 minutes, not by the time of the edit.
    ASSERT_TRUE(store.update(edited));
    ASSERT_TRUE(waitFor([&] { return page->rowViews().size() == 3; })) << shownTexts().join(" / ").toStdString();
    EXPECT_EQ(shownTexts(), QStringList({ "Prendo il treno domani", "Un treno regionale", "Il treno delle nove" }));
    page->searchField()->clear();
    // "caff" occurs only in the text that was replaced, so any hit would come from words the
    // search kept from before.
    QTest::keyClicks(page->searchField(), QStringLiteral("caff"));
    EXPECT_TRUE(page->rowViews().isEmpty()) << "the old words are no longer found";
}

TEST_F(HomePage, NamePromptOpensKeepsItsDraftAndSaves)
{
    // Set before open() so that the page builds its texts in English; TearDown sets Italian again.
    setAppLanguage(QStringLiteral("en"));
    open();
    // No dictation yet: nobody to welcome back.
    EXPECT_EQ(page->welcomeText(), QStringLiteral("Welcome"));
    EXPECT_TRUE(page->namePromptShown());
    page->setAskingName(true);
    page->setNameDraft(QStringLiteral("   "));
    page->commitName();
    EXPECT_TRUE(page->askingName()) << "blank names are not saved";
    page->setNameDraft(QStringLiteral("An"));
    // Closing the prompt and saving the name are different ends: closing keeps the draft for the
    // next time, a save empties it.
    page->setAskingName(false);
    page->setAskingName(true);
    EXPECT_EQ(page->nameDraft(), QStringLiteral("An")) << "Not now keeps the text typed";
    // The space at the end must not be stored: the greeting below reads "Anna" without it.
    page->setNameDraft(QStringLiteral("Anna "));
    page->commitName();
    EXPECT_FALSE(page->askingName());
    EXPECT_EQ(page->nameDraft(), QString());
    clock.advance(0ms); // the save runs as a task of its own
    EXPECT_EQ(page->welcomeText(), QStringLiteral("Welcome, Anna"));
    EXPECT_FALSE(page->namePromptShown());
}

TEST_F(HomePage, FeedbackCardFinishesThreeSecondsAfterASuccessfulSend)
{
    open();
    ASSERT_TRUE(page->feedbackCardShown());
    EXPECT_FALSE(page->bannerShown());
    HomeFeedbackCard* card = page->feedbackCard();
    ASSERT_TRUE(card);
    card->expand();
    // Blanks around the text count neither against sending nor get removed: the same string is
    // expected in the form after a failure and in what was sent.
    card->setText(QStringLiteral("  bene  "));
    ASSERT_TRUE(card->canSend());
    card->send();
    EXPECT_TRUE(card->sending());
    EXPECT_FALSE(card->canSend());
    // Answers the sending as failed. The card must then allow a second try with the text still in
    // place.
    feedback->pending(false);
    EXPECT_EQ(card->error(), QStringLiteral("Invio non riuscito — riprova."));
    EXPECT_EQ(card->text(), QStringLiteral("  bene  ")) << "the form stays as it was";
    card->send();
    EXPECT_FALSE(card->error()) << "a new send clears the error first";
    feedback->pending(true);
    EXPECT_TRUE(card->sent());
    EXPECT_EQ(feedback->sent, (QStringList { "0|  bene  ", "0|  bene  " }));
    // 2999 ms and 1 ms more make the three seconds, checked on both sides of the limit. The time
    // counts from the successful answer, as the clock stands still before it.
    clock.advance(2999ms);
    EXPECT_TRUE(page->feedbackCardShown());
    clock.advance(1ms);
    EXPECT_TRUE(page->feedbackDone());
    EXPECT_FALSE(page->feedbackCardShown());
    EXPECT_TRUE(page->bannerShown()) << "the banner takes the card's place";
}

TEST_F(HomePage, ClosingTheFeedbackCardKeepsItAwayAndTheBannerComesAndGoes)
{
    open();
    ASSERT_TRUE(page->feedbackCard());
    page->feedbackCard()->dismiss();
    // Dismissing is written to the defaults, which is why the card is also absent from the page
    // opened at the end of this case.
    EXPECT_TRUE(defaultsBool(UserDefaults::standard(), HomeFeedbackCard::dismissedKey, false));
    EXPECT_FALSE(page->feedbackCardShown());
    ASSERT_TRUE(page->bannerShown());
    ASSERT_TRUE(page->banner());
    page->banner()->primaryButton()->trigger();
    EXPECT_EQ(sections->opened, (QStringList { "dictionary" }));
    // Hiding the banner belongs to this page alone and is not remembered, in contrast to the
    // dismissed card.
    page->hideBanner();
    EXPECT_FALSE(page->bannerShown());
    open(); // a page created later shows it again
    EXPECT_TRUE(page->bannerShown());
    EXPECT_FALSE(page->feedbackCardShown());
}

// A narrow page wraps the rows into more lines than their hints count; with a notice under one of
// them, every row still gets its whole height and the history stays under the blocks above it.
TEST_F(HomePage, EveryRowGetsItsHeightForItsWidthAlsoUnderANotice)
{
    const QString longText = QStringLiteral("Una dettatura lunga che va a capo più volte nella colonna stretta. ");
    // Texts of one to four repetitions, so the rows need different heights at the same width.
    for (int i = 0; i < 4; ++i)
        add(longText.repeated(i + 1), 10 * (i + 1));
    open();
    // Narrow enough to wrap the texts, and tall because only rows on screen are built and all four
    // are needed.
    page->resize(760, 1600);
    // Puts the learned notice under the row at index 1, so there are rows both above and below the
    // one that grows.
    page->applyShotPreset({ 1, HomeShotPreset::State::noticeLearned });
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    const QList<HistoryRowView*> rows = page->rowViews();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.at(1)->model().notice, HomeRowNotice::Kind::learned);
    for (const HistoryRowView* row : rows) {
        SCOPED_TRACE(row->model().record.finalText.size());
        // At least the needed height: a row with room to spare is fine, a shorter one would cut
        // its text.
        EXPECT_GE(row->height(), row->heightForWidth(row->width()));
    }
    ASSERT_TRUE(page->feedbackCardBox());
    EXPECT_LT(page->feedbackCardBox()->mapTo(page.get(), QPoint()).y(), rows.front()->mapTo(page.get(), QPoint()).y());
}

// A search through thousands of dictations lists its most matches; only the rows on screen exist, whatever
// part of the list is scrolled to, and each row stands where the heights of the rows above put it.
TEST_F(HomePage, OnlyTheRowsOnScreenAreBuilt)
{
    std::vector<TranscriptionRecord> records;
    for (int i = 0; i < 3000; ++i) {
        // Each seventh record, from number 3 on (3, 10, 17 and so forth), has a long text that
        // wraps. Positions computed from one common row height would therefore be wrong.
        const QString text = QStringLiteral("Dettatura numero %1").arg(i)
            + (i % 7 == 3 ? QStringLiteral(" che va a capo nella colonna della pagina principale.").repeated(3)
                          : QString());
        records.push_back(TranscriptionRecord::make(clock.now().toUTC().addSecs(-60 * (i + 1)), text, text));
    }
    // Passed as demo records, so 3000 entries need not be written to the history file.
    open(records);
    page->resize(900, 420);
    page->setSearching(true);
    QTest::keyClicks(page->searchField(), QStringLiteral("dettatura"));
    const std::vector<TranscriptionRecord> matches = page->visibleRecords();
    ASSERT_EQ(matches.size(), size_t(HistorySearch::maxMatches));
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    // Counting 40 pixels for a row, 420 / 40 + 1 gives 11 rows. The check allows twice that, 22,
    // so some rows beyond the edges are accepted while building the whole list is not.
    const int onScreen = 420 / 40 + 1;
    const auto bounded = [&] {
        const QList<HistoryRowView*> rows = page->rowViews();
        EXPECT_FALSE(rows.isEmpty());
        EXPECT_LE(rows.size(), 2 * onScreen) << "rows built for a screen of " << onScreen;
        for (qsizetype i = 1; i < rows.size(); ++i) {
            // QRect::bottom() is the last pixel inside the row, so one more is the first below it
            // and two more are the gap. A row at 0 with height 40 has its bottom at 39, and the
            // next one starts at 42.
            EXPECT_EQ(rows[i]->y(), rows[i - 1]->geometry().bottom() + 1 + 2) << "row " << i << " under the last";
            EXPECT_EQ(rows[i]->height(), rows[i]->heightForWidth(rows[i]->width()));
        }
        return rows;
    };
    ASSERT_EQ(bounded().front()->model().record.id, matches.front().id);

    auto* area = page->findChild<QAbstractScrollArea*>();
    ASSERT_TRUE(area);
    // Jumps straight to the end, so the last rows have to be placed without the ones between ever
    // having been built.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(bounded().back()->model().record.id, matches.back().id) << "the last match is built at the end";

    // A hover refreshes the rows: still only those on screen.
    HistoryRowView* hovered = page->rowViews().back();
    // Sent by hand because there is no real pointer over the page; the row handles it like a true
    // one.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(hovered, &enter);
    EXPECT_EQ(page->hoveredRow(), hovered->model().record.id);
    EXPECT_TRUE(hovered->model().hovered);
    // Called again for its checks alone; the rows it returns are not needed.
    bounded();
}

// A home taller than its window scrolls with a scroller in the scheme's ink, on the window's own colour: in the
// dark scheme no light track or handle stands out.
TEST_F(HomePage, TheScrollerFollowsTheScheme)
{
    std::vector<TranscriptionRecord> records;
    for (int i = 0; i < 40; ++i) {
        const QString text = QStringLiteral("Dettatura numero %1").arg(i);
        records.push_back(TranscriptionRecord::make(clock.now().toUTC().addSecs(-60 * (i + 1)), text, text));
    }
    for (const ColorScheme scheme : { ColorScheme::light, ColorScheme::dark }) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        // A new window for each scheme, so nothing painted or cached for the first one carries
        // over.
        QWidget window;
        // Set on the window before the page is made, and the page is then placed inside it, so it
        // finds the scheme through its parent.
        QVTheme::setScheme(&window, scheme);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QVTheme(scheme).windowBackground());
        window.setPalette(palette);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding it to the layout gives it to the window, which deletes it at the end of each
        // round.
        auto* home = new DictationHomeView(services(), records);
        layout->addWidget(home);
        window.resize(900, 420);
        window.show();
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        auto* scroll = home->findChild<MainSectionScroll*>();
        ASSERT_TRUE(scroll);
        QScrollBar* bar = scroll->verticalScrollBar();
        // With 40 records in 420 pixels the page must scroll; a hidden bar would leave the
        // lightness below measured on something else.
        ASSERT_TRUE(bar->isVisible()) << "the page does not scroll";
        const QImage shown = window.grab().toImage();
        // The picture is of the whole window, so the bar's rectangle is mapped to window
        // coordinates first. The mean takes in track and handle together.
        const double lightness = meanLightness(shown, QRect(bar->mapTo(&window, QPoint(0, 0)), bar->size()));
        if (scheme == ColorScheme::dark)
            EXPECT_LT(lightness, 0.3) << "a light scroller on the dark page";
        else
            EXPECT_GT(lightness, 0.7) << "a dark scroller on the light page";
    }
}

TEST_F(HomePage, DemoRecordsChangeNothingStored)
{
    // One real record, there to show at the end that the actions on the demo page left the history
    // alone.
    const auto stored = add(QStringLiteral("Nella cronologia"));
    std::vector<TranscriptionRecord> demo = { TranscriptionRecord::make(clock.now().toUTC(), "demo", "Demo.") };
    open(demo);
    EXPECT_FALSE(page->feedbackCardShown());
    EXPECT_TRUE(page->bannerShown());
    ASSERT_EQ(page->records().size(), 1u);
    EXPECT_EQ(page->data().totalDictations, 1);
    page->deleteRecord(demo[0]);
    page->retryTranscript(demo[0]);
    // An empty set right after the call means the retry was never started, not that it has already
    // ended.
    EXPECT_TRUE(page->retrying().empty());
    page->startRename(demo[0]);
    EXPECT_FALSE(page->renaming());
    page->openCorrectionEditor(demo[0]);
    page->saveCorrection(demo[0]);
    EXPECT_FALSE(toasts.isVisible());
    // Changes the real history while the demo page is shown. The page may reload, but its single
    // demo record has to stay the only one.
    add(QStringLiteral("Una nuova dettatura"));
    pump(50);
    EXPECT_EQ(page->records().size(), 1u) << "a demo page reloads from its demo records";
    EXPECT_TRUE(onDisk(stored.id));
}

TEST_F(HomePage, HoverMovesBetweenRowsInEitherOrder)
{
    const auto a = add(QStringLiteral("A"), 3);
    const auto b = add(QStringLiteral("B"), 2);
    open();
    // The pointer enters the second row before the first reports that it was left. That late
    // message must not clear the hover, which already belongs to the other row; only the row that
    // holds the hover may end it.
    page->rowHoverChanged(true, a);
    page->rowHoverChanged(true, b);
    page->rowHoverChanged(false, a);
    EXPECT_EQ(page->hoveredRow(), b.id);
    page->rowHoverChanged(false, b);
    EXPECT_EQ(page->hoveredRow(), std::nullopt);
}

// Animations are read at chosen moments of the manual clock: which curve each event starts, the
// frame halfway, and the state once it rests.

// Lays the page out (and deletes what asked to be) as the event loop would before the next paint.
void layOut()
{
    // Several rounds, because laying out one widget can post new requests for those around it.
    // Deferred deletions are sent by name, since Qt holds them back from an ordinary
    // sendPostedEvents() call.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

TEST_F(HomePage, SearchOpensAndClosesWithTheSpringAndTheTextGoesAtOnce)
{
    add(QStringLiteral("Un caffè al volo"));
    open();
    EXPECT_FALSE(page->isAnimating()) << "nothing moves on a fresh page";
    page->setSearching(true);
    EXPECT_EQ(page->searchMotion().curve(), HomeMotion::searchSpring);
    EXPECT_EQ(page->searchMotion().target(), 1);
    EXPECT_TRUE(page->searchField()->isVisible()) << "the field comes in from the first frame";
    EXPECT_EQ(page->focusWidget(), page->searchField()) << "the focus goes to the field at once";
    // The field is already visible but has no width yet: visibility changes at once and the spring
    // drives only the width.
    EXPECT_EQ(page->searchField()->width(), 0);
    clock.advance(60ms);
    // Kept for the closing half, where it serves to bound the width on the way back.
    const int opening = page->searchField()->width();
    EXPECT_GT(opening, 20);
    EXPECT_LT(opening, 200);
    // Long enough for the spring to come to rest, so the full width can be compared exactly.
    clock.advance(600ms);
    EXPECT_FALSE(page->isAnimating());
    EXPECT_EQ(page->searchField()->width(), 200);

    QTest::keyClicks(page->searchField(), QStringLiteral("caffe"));
    QTest::keyClick(page->searchField(), Qt::Key_Escape);
    EXPECT_EQ(page->query(), QString());
    EXPECT_EQ(page->searchField()->text(), QString()) << "the text is gone before the field moves";
    EXPECT_FALSE(page->searching());
    EXPECT_EQ(page->searchMotion().curve(), HomeMotion::searchSpring);
    EXPECT_EQ(page->searchMotion().target(), 0);
    EXPECT_TRUE(page->searchField()->testAttribute(Qt::WA_TransparentForMouseEvents))
        << "a closing field takes no clicks";
    EXPECT_NE(page->focusWidget(), page->searchField()) << "the closed search lets the focus go";
    clock.advance(60ms);
    // It stays visible while it closes and is hidden only once the motion has ended, as checked
    // after the next step.
    EXPECT_TRUE(page->searchField()->isVisible());
    EXPECT_GT(page->searchField()->width(), 0);
    EXPECT_LT(page->searchField()->width(), opening + 200);
    clock.advance(600ms);
    EXPECT_FALSE(page->searchField()->isVisible());
    EXPECT_EQ(page->searchField()->width(), 0);
}

TEST_F(HomePage, ClosingTheBannerAnimatesItAwayAndAFinishedCardBringsItBack)
{
    // Written before open(), as the page decides between card and banner when it is built. With
    // the card already dismissed, the banner is there from the start.
    writeSetting(UserDefaults::standard(), SettingsKeys::homeFeedbackDismissed, true);
    add(QStringLiteral("Testo"));
    open();
    // The pointer becomes null when the box is deleted, which is how the end of the case sees that
    // it is gone.
    QPointer<HomeRevealBox> box = page->bannerBox();
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->motion().isRunning()) << "a new page shows its banner at once";
    layOut();
    const int full = box->height();
    ASSERT_GT(full, HomeRevealBox::gap);
    const int listTop = page->rowViews()[0]->mapTo(page.get(), QPoint()).y();
    page->hideBanner();
    EXPECT_FALSE(page->bannerShown());
    EXPECT_EQ(box->motion().curve(), HomeMotion::standard);
    EXPECT_EQ(box->motion().target(), 0);
    // 175 ms is the middle of the motion, and the 200 ms that follow take it past the end. Laying
    // out after each step is needed because the motion changes a value and the heights follow in
    // the layout.
    clock.advance(175ms);
    layOut();
    // Two pixels of tolerance cover the rounding of a half height to whole pixels.
    EXPECT_NEAR(box->height(), full / 2, 2) << "halfway through the ease, half of it shows";
    clock.advance(200ms);
    layOut();
    EXPECT_FALSE(box) << "a closed banner leaves the page";
    // The rows rise by the whole height of the box, which includes its gap, so no empty strip is
    // left behind.
    EXPECT_EQ(page->rowViews()[0]->mapTo(page.get(), QPoint()).y(), listTop - full) << "the history moved up";
}

TEST_F(HomePage, TheFinishingFeedbackCardGivesWayToTheBannerAnimated)
{
    open();
    ASSERT_TRUE(page->feedbackCard());
    QPointer<HomeRevealBox> cardBox = page->feedbackCardBox();
    page->feedbackCard()->dismiss();
    // The dismissed card's box must still exist here, as it has to shrink on screen before it may
    // be deleted.
    ASSERT_TRUE(cardBox);
    EXPECT_EQ(cardBox->motion().curve(), HomeMotion::standard);
    EXPECT_EQ(cardBox->motion().target(), 0);
    ASSERT_TRUE(page->bannerBox());
    EXPECT_EQ(page->bannerBox()->motion().curve(), HomeMotion::standard);
    EXPECT_EQ(page->bannerBox()->motion().target(), 1);
    EXPECT_EQ(page->bannerBox()->motion().value(), 0) << "the banner grows from nothing";
    // Both motions start at the same moment, so a single step takes both to their end.
    clock.advance(400ms);
    layOut();
    EXPECT_FALSE(cardBox);
    EXPECT_EQ(page->bannerBox()->motion().value(), 1);
    EXPECT_FALSE(page->isAnimating());
}

TEST_F(HomePage, RowBarNoticeAndEditorEachMoveAlongTheirOwnCurve)
{
    const auto record = add(QStringLiteral("Ho visto milanno ieri."));
    open();
    HistoryRowView* row = page->rowViews()[0];
    page->rowHoverChanged(true, record);
    EXPECT_EQ(row->barMotion().curve(), HomeMotion::actionBarFade);
    EXPECT_TRUE(row->actionBar()->isVisible()) << "the bar takes clicks from its first frame";
    clock.advance(60ms);
    EXPECT_GT(row->barMotion().value(), 0.5);
    EXPECT_LT(row->barMotion().value(), 1);
    page->rowHoverChanged(false, record);
    clock.advance(200ms);
    EXPECT_FALSE(row->actionBar()->isVisible());

    page->showRowNotice(record.id, HomeRowNotice::Kind::learned);
    EXPECT_EQ(row->noticeMotion().curve(), HomeMotion::noticeIn);
    // Measured before the notice has opened any room, so this is the height of the plain row. The
    // end of the case compares with it again.
    const int before = row->heightForWidth(row->width());
    clock.advance(100ms);
    EXPECT_GT(row->heightForWidth(row->width()), before) << "the notice's room opens with its fade";
    // 100 ms have already passed, so this lands exactly on the end of the notice's lifetime and
    // starts its fade out.
    clock.advance(DictationHomeView::noticeLifetime - 100ms);
    EXPECT_FALSE(page->rowNotice());
    EXPECT_EQ(row->noticeMotion().curve(), HomeMotion::noticeOut);
    clock.advance(150ms);
    EXPECT_GT(row->noticeMotion().value(), 0) << "still fading out";
    clock.advance(200ms);
    EXPECT_EQ(row->noticeMotion().value(), 0);

    // Opening the editor drops a notice at once and grows the row along the correction's ease.
    page->showRowNotice(record.id, HomeRowNotice::Kind::learned);
    // Lets the notice finish opening, so the height taken next includes all of it.
    clock.advance(300ms);
    const int resting = row->heightForWidth(row->width());
    page->openCorrectionEditor(record);
    EXPECT_FALSE(row->noticeMotion().isRunning());
    EXPECT_EQ(row->noticeMotion().value(), 0);
    EXPECT_EQ(row->editMotion().curve(), HomeMotion::correctionEase);
    // Read with no time passed. The notice is already gone and the editor has not grown yet, but
    // the row still has the height it had with the notice, so nothing jumps.
    const int editing = row->heightForWidth(row->width());
    // Takes the row to the end of its motion without moving the clock, just to learn the height
    // with the editor fully open.
    row->settleMotion();
    const int open = row->heightForWidth(row->width());
    ASSERT_GT(open, resting);
    EXPECT_EQ(editing, resting) << "the row starts from its height";
    page->cancelCorrection();
    EXPECT_EQ(row->editMotion().curve(), HomeMotion::correctionEase);
    // Read 80 ms into the closing, where the height must lie between open and plain; 100 ms later
    // it must be exactly the plain one.
    clock.advance(80ms);
    const int closing = row->heightForWidth(row->width());
    EXPECT_LT(closing, open);
    EXPECT_GT(closing, before) << "on its way back, not there yet";
    clock.advance(100ms);
    EXPECT_EQ(row->heightForWidth(row->width()), before);
    EXPECT_FALSE(page->isAnimating());
}

TEST_F(HomePage, TheFeedbackCardsBoxGrowsWithItsForm)
{
    add(QStringLiteral("Testo"));
    open();
    layOut();
    HomeRevealBox* box = page->feedbackCardBox();
    ASSERT_TRUE(box);
    const int folded = box->height();
    const int listTop = page->rowViews()[0]->mapTo(page.get(), QPoint()).y();
    page->feedbackCard()->expand();
    layOut();
    EXPECT_GT(box->height(), folded);
    EXPECT_EQ(box->height(), HomeRevealBox::gap + page->feedbackCard()->height());
    // The list moves down by just what the box has gained. If the box grew from 100 to 250, the
    // first row would be 150 lower.
    EXPECT_EQ(page->rowViews()[0]->mapTo(page.get(), QPoint()).y(), listTop + box->height() - folded)
        << "the history makes room";
}

// In a narrow page the card's texts wrap onto more lines than at the width of its hint: its box still holds
// the whole card.
TEST_F(HomePage, TheFeedbackCardsBoxHoldsTheCardAtTheWidthItGets)
{
    add(QStringLiteral("Testo"));
    open();
    // From wide to narrow on the same page, so each width also has to undo the heights worked out
    // for the one before.
    for (const int width : { 900, 620, 520 }) {
        SCOPED_TRACE(width);
        page->resize(width, 760);
        layOut();
        HomeRevealBox* box = page->feedbackCardBox();
        ASSERT_TRUE(box);
        // The height is asked for at the width the box really has, which a hint taken at another
        // width would not give.
        EXPECT_EQ(box->height(), HomeRevealBox::gap + page->feedbackCard()->heightForWidth(box->width()));
        EXPECT_EQ(page->feedbackCard()->height(), page->feedbackCard()->heightForWidth(box->width()));
        EXPECT_LE(page->feedbackCard()->geometry().bottom(), box->rect().bottom());
    }
}

TEST_F(HomePage, PlayAndStopTradePlacesWithTheSpringOnlyWhenToggledFromTheRow)
{
    auto record = add(QStringLiteral("Con audio"));
    record.audioFile = QStringLiteral("x.m4a");
    ASSERT_TRUE(store.update(record));
    open();
    HistoryRowView* row = page->rowViews()[0];
    page->rowHoverChanged(true, record);
    // Finishes the fade of the action bar, so what moves afterwards comes from the playback alone.
    page->settleMotion();
    page->togglePlayback(record);
    ASSERT_EQ(player->playing, record.id);
    EXPECT_EQ(row->playMotion().curve(), HomeMotion::playSpring);
    EXPECT_EQ(row->playMotion().value(), 0) << "the stop symbol comes in from nothing";
    clock.advance(600ms);
    EXPECT_FALSE(page->isAnimating());
    // The audio ends by itself: the play symbol is back at once.
    player->playing.reset();
    // Reports the end as the player would, after its state has changed. This did not come from a
    // click on the row, so the symbol switches without the spring.
    player->changed();
    EXPECT_FALSE(row->playMotion().isRunning());
    EXPECT_EQ(row->playMotion().value(), 1);
}

// Play clicked on a hovered row: the same button turns into Stop under the pointer, the bar stays, and
// Stop is there to click, also once the pointer left the row.
TEST_F(HomePage, PlayKeepsTheBarAndStopWithinReach)
{
    auto record = add(QStringLiteral("Con audio"));
    record.audioFile = QStringLiteral("x.m4a");
    ASSERT_TRUE(store.update(record));
    open();
    HistoryRowView* row = page->rowViews()[0];
    page->rowHoverChanged(true, record);
    page->settleMotion();
    const QList<QVIconButton*> buttons = row->actionBar()->findChildren<QVIconButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    // A guarded pointer: if the page replaced the button instead of changing it, this would become
    // null rather than dangle.
    QPointer<QVIconButton> play = buttons.first();
    ASSERT_EQ(play->symbol(), QStringLiteral("play"));
    QTest::mouseClick(play, Qt::LeftButton, {}, QPoint(5, 5));
    // Carries out pending deletions now, so a button that was merely scheduled to go is noticed by
    // the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(player->playing, record.id);
    ASSERT_TRUE(play) << "the button under the pointer was replaced";
    EXPECT_EQ(play->symbol(), QStringLiteral("stop.fill"));
    EXPECT_EQ(play->tip(), translate(QStringLiteral("Ferma"), QStringLiteral("Stop")));
    clock.advance(600ms);
    EXPECT_TRUE(row->actionBar()->isVisible());
    EXPECT_TRUE(play->isVisible());
    // Without playback the bar fades when the pointer leaves; here the row is playing, which alone
    // has to keep it on screen.
    page->rowHoverChanged(false, record);
    clock.advance(600ms);
    EXPECT_TRUE(row->actionBar()->isVisible()) << "while it plays, Stop stays on screen";
    // The second click on the same button reaches the player as a toggle of the same id, which
    // stops it.
    QTest::mouseClick(play, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(player->playing);
    ASSERT_TRUE(play);
    EXPECT_EQ(play->symbol(), QStringLiteral("play"));
}

TEST_F(HomePage, WhatChangesWithoutAnimation)
{
    const auto older = add(QStringLiteral("Prima"), 5);
    open();
    page->rowHoverChanged(true, older);
    // Clears the hover fade, so that any motion found later was started by the changes of this
    // case.
    page->settleMotion();
    // The name prompt opens and closes at once.
    page->setAskingName(true);
    page->setAskingName(false);
    EXPECT_FALSE(page->isAnimating());
    // A new dictation takes the first row: the row shows it as it is, nothing fades.
    add(QStringLiteral("Dopo"), 1);
    // Reloads directly instead of waiting for the notification, so the first frame after the
    // change can be examined.
    page->reload();
    EXPECT_EQ(page->rowViews()[0]->model().record.finalText, QStringLiteral("Dopo"));
    // The first row showed the hovered dictation a moment ago and now shows another. The bar has
    // to match the new record at once, as a fade would belong to the dictation that moved down.
    EXPECT_FALSE(page->rowViews()[0]->barMotion().isRunning());
    EXPECT_FALSE(page->isAnimating());
}

} // namespace
