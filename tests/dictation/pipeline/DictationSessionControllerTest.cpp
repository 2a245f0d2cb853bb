/*
 * Drives a DictationSessionController through shortcut presses, bare Option presses and remote
 * commands, with fakes in its roles and a clock moved by hand. The fakes append to one shared
 * event list, so a test can compare the order in which recorder, sounds and overlay were called,
 * and they read the fixture's flags at call time, so a test can change the outcome between two
 * presses. A release stops the recorder, and the stop outcome decides whether a run reaches the
 * callback that fills the runs list. Settings live in the standard user defaults, which outlast a
 * case, so tests must write or remove what they depend on. A press too soon after a stop is
 * ignored, so repeated dictations need a clock advance between them.
 */
#include "core/SettingsKeys.h"
#include "dictation/pipeline/DictationSessionController.h"

#include "PipelineFakes.h"
#include "core/Settings.h"
#include "platform/UserDefaults.h"
#include "support/LogLines.h"
#include "support/ManualClock.h"

#include "platform/Log.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Holds the state the fakes work on. They keep references to the fixture or its members instead of
// copies, so the fixture has to outlive every controller built from services().
class DictationSessionControllerTest : public ::testing::Test {
protected:
    // Also called by hand inside one test to get a fresh controller for each row. It rebuilds the
    // controller but leaves events, runs and the flags as they were, so such a caller has to reset
    // those itself.
    void SetUp() override
    {
        // The paused-notice case ends with this setting false; without the removal a later case in
        // the same process would start paused and its presses would be refused.
        removeSetting(UserDefaults::standard(), SettingsKeys::dictationEnabled);
        // The path lies in the temporary directory, so whatever a test leaves there goes away with
        // the fixture.
        clip = QDir(dir.path()).filePath(QStringLiteral("quenvale-1.caf"));
        // The same manual clock fills both clock arguments, so one advance moves everything the
        // controller times. The callback stands for the pipeline: a run that gets there was handed
        // over.
        controller = std::make_unique<DictationSessionController>(services(), clock, clock, UserDefaults::standard(),
            [this](const PipelineRun& run) { runs.push_back(run); });
    }

    // The recorder writes the clip and answers what the test set.
    class Recorder final : public RecorderPort {
    public:
        explicit Recorder(DictationSessionControllerTest& test)
            : t(test)
        {
        }
        // Order matters here: the hook runs first, so time it adds to the clock counts as time
        // spent inside the start, and the event is noted even when the start then fails.
        std::optional<AudioRecorder::Error> startRecording() override
        {
            if (t.beforeStart)
                t.beforeStart();
            t.events.append(QStringLiteral("rec start"));
            // A set error returns before the file is created, so a refused recording leaves no
            // clip on disk.
            if (t.recorderError)
                return AudioRecorder::Error {1, *t.recorderError};
            // The empty file is enough: no test reads audio from it, but the quick-press test
            // checks that the clip is gone after a discarded recording.
            QFile f(t.clip);
            f.open(QIODevice::WriteOnly);
            return std::nullopt;
        }
        AudioRecorder::StopOutcome stopRecording() override
        {
            t.events.append(QStringLiteral("rec stop"));
            AudioRecorder::StopOutcome outcome = t.stopOutcome;
            // The path is filled in just for an ok stop; the other outcomes go back exactly as the
            // test set them, without a clip.
            if (outcome.kind == AudioRecorder::StopOutcome::Kind::ok)
                outcome.url = t.clip;
            return outcome;
        }
        void warmUpRecorder() override { }
        void muteOutput() override { }
        void restoreOutput() override { }
        // Noted while mute and restore stay silent, so a crash restore during a compared sequence
        // would show up as an extra event.
        void restoreOutputAfterCrash() override { t.events.append(QStringLiteral("output restored after a crash")); }

    private:
        DictationSessionControllerTest& t;
    };

    // The hand-over runs at once, so a run is seen as soon as the key is released.
    class Queue final : public PipelineQueue {
    public:
        void warmUpCleaner() override { }
        void handOver(std::function<void()> work) override { work(); }
    };

    // A signed-in user who saw the welcome; the model as the test set it.
    class Gate final : public StartGate {
    public:
        // Takes the whole fixture by reference, so modelPresent, welcomeShown and
        // onboardingOwnsKeys may change after the controller is built and still count at the next
        // press.
        explicit Gate(DictationSessionControllerTest& test)
            : t(test)
        {
        }
        bool agentConnectPromptShowing() const override { return false; }
        bool hasAuthToken() const override { return true; }
        bool welcomeShown() const override { return t.welcomeShown; }
        bool hasUsableASRModel() const override { return t.modelPresent; }
        std::optional<QString> frontmostApplication() const override { return QStringLiteral("org.gnome.TextEditor"); }
        bool secureInputEnabled() const override { return false; }
        bool onboardingOwnsDictationKeys() const override { return t.onboardingOwnsKeys; }

    private:
        DictationSessionControllerTest& t;
    };

    // The delegate's side keeping what the user sees and hears.
    class Ui final : public DictationUi {
    public:
        // Writes to the list the recorder writes to, which is what makes the order between
        // recording, state and sound comparable.
        explicit Ui(QStringList& events)
            : e(events)
        {
        }
        void setState(DictationState state) override
        {
            e.append(QStringLiteral("state ") + dictationStateName(state));
        }
        void overlayRefresh() override { }
        void showDictating() override { }
        void showStatusWarning(const QString& title, const QString& message) override
        {
            // Title and message are joined as "title: message", so expected rows hold both in one
            // string, such as "errore dettatura: Troppo breve — tieni premuto mentre parli".
            e.append(title + QStringLiteral(": ") + message);
        }
        void showDictationFailed() override { e.append(QStringLiteral("failure look")); }
        void playSound(const QString& sound, const QString&) override { e.append(QStringLiteral("sound ") + sound); }
        void showSignInCard() override { e.append(QStringLiteral("sign-in card")); }
        void showWelcomeCard() override { e.append(QStringLiteral("welcome card")); }
        void shakeAgentCard() override { }
        void openSettings() override { e.append(QStringLiteral("settings")); }
        void openAccessibilitySettings() override { }
        void hideCaretIndicator() override { }
        void setCaretWordCount(int) override { }
        CaretIndicatorPlace caretIndicatorPlace() const override { return place; }

        // With none as the default, no placeholder space is expected unless a test picks another
        // place before the press.
        CaretIndicatorPlace place = CaretIndicatorPlace::none;

    private:
        QStringList& e;
    };

    // A target that notes the placeholder space it is asked for.
    class Target final : public DictationTarget {
    public:
        explicit Target(QStringList& events)
            : e(events)
        {
        }
        std::optional<QString> textBeforeCaret() const override { return std::nullopt; }
        StyleCategory styleCategory(const std::optional<QString>&) const override { return StyleCategory::other; }
        std::optional<QString> voiceToAgentPlan(const std::optional<QString>&) override { return std::nullopt; }
        void typePlaceholderSpace(bool caretFallback) override
        {
            // The two texts differ so that a test can tell whether the caret was found or the
            // fallback was used.
            e.append(caretFallback ? QStringLiteral("placeholder space, no caret") : QStringLiteral("placeholder space"));
        }
        void removePlaceholderSpace(const std::optional<QString>&, const QString&) override { }

    private:
        QStringList& e;
    };

    // A shortcut recorder the test starts and stops.
    class Recording final : public ShortcutRecordingState {
    public:
        // Binds to the fixture's flag itself, so flipping shortcutRecorded in the middle of a test
        // reaches a controller that already exists.
        explicit Recording(const bool& recording)
            : r(recording)
        {
        }
        bool recording() const override { return r; }

    private:
        const bool& r;
    };

    // Keeps the targets noted for the vocabulary.
    class Note final : public DictationTargetNote {
    public:
        explicit Note(std::vector<std::optional<QString>>& noted)
            : n(noted)
        {
        }
        void note(const std::optional<QString>& app) override { n.push_back(app); }

    private:
        std::vector<std::optional<QString>>& n;
    };

    // Builds new fakes at each call, all writing to the same fixture lists. The target role is
    // left empty on purpose: the test of empty roles expects it to be the one missing name, so
    // filling it here would break that test.
    SessionServices services()
    {
        SessionServices s;
        s.recorder = std::make_shared<Recorder>(*this);
        s.pipelineQueue = std::make_shared<Queue>();
        s.gate = std::make_shared<Gate>(*this);
        s.ui = std::make_shared<Ui>(events);
        s.shortcutRecording = std::make_shared<Recording>(shortcutRecorded);
        s.targetNote = std::make_shared<Note>(notedTargets);
        return s;
    }

    QTemporaryDir dir;
    QString clip;
    ManualClock clock;
    QStringList events;
    // Runs in hand-over order; a size of zero is how tests show that a refused or discarded
    // recording went no further.
    std::vector<PipelineRun> runs;
    std::optional<QString> recorderError;
    // The defaults of these flags let a press through every check of the gate, so a test changes
    // just the one it is about.
    bool modelPresent = true;
    bool welcomeShown = true;
    bool onboardingOwnsKeys = false;
    bool shortcutRecorded = false;
    std::vector<std::optional<QString>> notedTargets;
    std::function<void()> beforeStart; // the microphone's own time to open
    // An ok stop with zero for its numbers. The first test still expects a duration of 1.5, so the
    // length of a run comes from the controller's clock and not from this outcome.
    AudioRecorder::StopOutcome stopOutcome {AudioRecorder::StopOutcome::Kind::ok, {}, 0, 0};
    // Declared last, so it is destroyed first, while the clock, lists and flags its fakes refer to
    // are still alive.
    std::unique_ptr<DictationSessionController> controller;
};

TEST_F(DictationSessionControllerTest, ShortcutHeldThenReleasedHandsTheClipToThePipeline)
{
    controller->hotkeyPressed();
    EXPECT_TRUE(controller->capturing());
    // The hold time becomes the duration of the run: 1500 ms on the manual clock is the 1.5
    // expected below.
    clock.advance(1500ms);
    controller->hotkeyReleased();
    EXPECT_FALSE(controller->capturing());
    // The whole list is compared, so order counts: the recorder starts before the state and sound
    // say so, and it stops before the closing sound and the transcribing state. A new event in
    // this path has to be added here.
    EXPECT_EQ(events,
        (QStringList {QStringLiteral("rec start"), QStringLiteral("state recording"), QStringLiteral("sound tink"),
            QStringLiteral("rec stop"), QStringLiteral("sound purr"), QStringLiteral("state transcribing")}));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].clip, clip);
    EXPECT_EQ(runs[0].token, 1);
    EXPECT_EQ(runs[0].target, QStringLiteral("org.gnome.TextEditor"));
    EXPECT_DOUBLE_EQ(runs[0].duration, 1.5);
    // The run carries the controller's current token, so both are 1 after the first dictation.
    EXPECT_EQ(controller->pipelineToken(), 1);
    // The vocabulary of the recognition it hands over favours the words said to that application.
    EXPECT_EQ(notedTargets, (std::vector<std::optional<QString>> { QStringLiteral("org.gnome.TextEditor") }));
}

// The placeholder space is asked for as the recording starts, where the caret indicator went: none with the
// indicator off, and the pill in the caret's place says no caret was found.
TEST_F(DictationSessionControllerTest, ThePlaceholderSpaceFollowsWhereTheCaretIndicatorWent)
{
    struct Row {
        const char* name;
        CaretIndicatorPlace place;
        QStringList events;
    };
    const Row rows[] = {
        {"indicator off", CaretIndicatorPlace::none,
            {QStringLiteral("rec start"), QStringLiteral("state recording"), QStringLiteral("sound tink")}},
        {"at the caret", CaretIndicatorPlace::caret,
            {QStringLiteral("rec start"), QStringLiteral("state recording"), QStringLiteral("placeholder space"),
                QStringLiteral("sound tink")}},
        {"in the pill", CaretIndicatorPlace::pill,
            {QStringLiteral("rec start"), QStringLiteral("state recording"),
                QStringLiteral("placeholder space, no caret"), QStringLiteral("sound tink")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        events.clear();
        SessionServices s = services();
        // Kept as a pointer to the concrete fake because place has to be set before the role is
        // handed over as an interface.
        auto ui = std::make_shared<Ui>(events);
        ui->place = row.place;
        s.ui = ui;
        s.target = std::make_shared<Target>(events);
        // Each row needs its own controller, as the place and the target belong to the services it
        // is built from. Its runs are dropped, since the row is about the start.
        DictationSessionController session(
            std::move(s), clock, clock, UserDefaults::standard(), [](const PipelineRun&) {});
        session.hotkeyPressed();
        EXPECT_TRUE(session.capturing());
        EXPECT_EQ(events, row.events);
        // Ends the open recording before the controller goes out of scope. The events were
        // compared already, and the next row clears whatever the cancel adds.
        session.cancelDictation();
    }
}

// While a new shortcut is being recorded, neither the dictation shortcut nor the bare Option starts a
// dictation; once the recorder let go, they do again.
TEST_F(DictationSessionControllerTest, NothingStartsWhileAShortcutIsRecorded)
{
    shortcutRecorded = true;
    controller->hotkeyPressed();
    // The release after an ignored press must be harmless too: the list is still empty after the
    // press, this release and the bare Option press.
    controller->hotkeyReleased();
    controller->bareOptionPressed();
    EXPECT_FALSE(controller->capturing());
    EXPECT_TRUE(events.isEmpty()) << events.join(", ").toStdString();
    shortcutRecorded = false;
    controller->hotkeyPressed();
    EXPECT_TRUE(controller->capturing());
}

TEST_F(DictationSessionControllerTest, DeliveredDictationFeedsTheUsageCounters)
{
    // Declared before the controller because the connected lambda writes to it by reference; the
    // connection ends when the controller is destroyed, which happens first.
    QStringList usage;
    DictationSessionController counted(services(), clock, clock, UserDefaults::standard(), [](const PipelineRun&) {});
    QObject::connect(&counted, &DictationSessionController::dictationDelivered,
        [&usage](const QString& text, double duration) {
            usage.append(text + QStringLiteral(" ") + QString::number(duration));
        });
    // The count is kept in the shared defaults and may start at any number, so the test checks an
    // increase of one instead of a fixed value.
    const qint64 before = dictationCount(UserDefaults::standard());
    // The call goes through the host interface, the side of the controller that a pipeline sees.
    PipelineHost& host = counted;
    host.countDelivery(QStringLiteral("ciao mondo"), 2.5);
    EXPECT_EQ(usage, QStringList {QStringLiteral("ciao mondo 2.5")});
    EXPECT_EQ(dictationCount(UserDefaults::standard()), before + 1);
}

TEST_F(DictationSessionControllerTest, RefusedStartsSayWhyAndLeaveNoSession)
{
    struct Row {
        const char* name;
        bool enabled;
        bool model;
        std::optional<QString> recorderError;
        QStringList events;
    };
    // The event lists also show how far each start got: the first two rows have no "rec start", so
    // the recorder was not touched, while the third has it because the failure came from the
    // recorder. The paused row shows no failure look, as a pause is the user's own choice of
    // setting.
    const Row rows[] = {
        {"paused", false, true, std::nullopt,
            {QStringLiteral("sound silent"),
                QStringLiteral("errore dettatura: Quenvale è in pausa — riattivalo dal menu o dall'interruttore")}},
        {"model missing", true, false, std::nullopt,
            {QStringLiteral("sound silent"),
                QStringLiteral("errore dettatura: Modello di trascrizione non scaricato — scaricalo dalle Impostazioni"),
                QStringLiteral("failure look"), QStringLiteral("settings")}},
        {"recorder fails", true, true, QStringLiteral("Nessun microfono utilizzabile"),
            {QStringLiteral("rec start"), QStringLiteral("sound silent"),
                QStringLiteral("errore dettatura: Impossibile avviare la registrazione: Nessun microfono utilizzabile"),
                QStringLiteral("failure look")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        events.clear();
        // Written for each row, so the false of the paused row does not carry over; the last row
        // leaves it true.
        writeSetting(UserDefaults::standard(), SettingsKeys::dictationEnabled, row.enabled);
        modelPresent = row.model;
        recorderError = row.recorderError;
        clock.advance(20s); // past the paused notice's throttle
        controller->hotkeyPressed();
        EXPECT_FALSE(controller->capturing());
        // A refusal must also clear the key session, or the release that follows would be taken
        // for the end of a dictation.
        EXPECT_FALSE(controller->hotkeyController().session().has_value());
        controller->hotkeyReleased();
        // Compared after the release, so this also proves that letting go after a refused press
        // adds no event.
        EXPECT_EQ(events, row.events);
        EXPECT_TRUE(runs.empty());
    }
}

TEST_F(DictationSessionControllerTest, PausedNoticeIsShownOnceInTenSeconds)
{
    writeSetting(UserDefaults::standard(), SettingsKeys::dictationEnabled, false);
    controller->hotkeyPressed();
    controller->hotkeyReleased();
    // The second press comes 5 s after the first, inside the ten-second throttle, so it is refused
    // without a second sound.
    clock.advance(5s);
    controller->hotkeyPressed();
    controller->hotkeyReleased();
    EXPECT_EQ(events.count(QStringLiteral("sound silent")), 1);
}

TEST_F(DictationSessionControllerTest, QuickBareAltPressIsThrownAwaySilently)
{
    controller->bareOptionPressed();
    EXPECT_TRUE(controller->capturing());
    // The recorder already runs at the press, so that no speech is lost, but the start is pending
    // until the key has been held long enough.
    EXPECT_TRUE(controller->hasPendingBareStart());
    // Still short of the arming delay: here no state change has happened at 100 ms, while the next
    // test sees the recording state at 120 ms.
    clock.advance(100ms);
    controller->optionChanged(false);
    EXPECT_FALSE(controller->capturing());
    // Neither state nor sound appears: a short tap of the modifier must not be noticed by the
    // user, though the microphone was opened and closed.
    EXPECT_EQ(events, (QStringList {QStringLiteral("rec start"), QStringLiteral("rec stop")}));
    EXPECT_FALSE(QFile::exists(clip));
    // Gives timers left from the press a chance to fire; a late one would move the state away from
    // idle or hand over a run.
    clock.advance(1s);
    EXPECT_EQ(controller->state(), DictationState::idle);
    EXPECT_TRUE(runs.empty());
}

TEST_F(DictationSessionControllerTest, BareAltHeldIsArmedAndConfirmedBySound)
{
    controller->bareOptionPressed();
    // Arming and confirmation are two steps: at 120 ms the state is recording but silent, and by
    // 450 ms (120 + 330) the sound has played.
    clock.advance(120ms);
    EXPECT_EQ(controller->state(), DictationState::recording);
    EXPECT_FALSE(events.contains(QStringLiteral("sound tink")));
    clock.advance(330ms);
    EXPECT_TRUE(events.contains(QStringLiteral("sound tink")));
    clock.advance(1s);
    controller->optionChanged(false);
    ASSERT_EQ(runs.size(), 1u);
}

TEST_F(DictationSessionControllerTest, StopsWithoutAClipEndWithTheirMessage)
{
    struct Row {
        const char* name;
        AudioRecorder::StopOutcome outcome;
        std::optional<QString> message;
        bool failed; // the overlay shows a failed dictation
    };
    using Kind = AudioRecorder::StopOutcome::Kind;
    // The rows cover the stop outcomes other than ok. Short and silent recordings both have a
    // message, but just the silent one counts as a failed dictation; a stop that found no
    // recording ends without a word.
    const Row rows[] = {
        {"too short", {Kind::tooShort, {}, 0.1, 0},
            QStringLiteral("errore dettatura: Troppo breve — tieni premuto mentre parli"), false},
        {"no signal", {Kind::noSignal, {}, 0, 0.0001f},
            QStringLiteral("errore dettatura: Nessun segnale dal microfono — controlla l'ingresso nel menu"), true},
        {"not recording", {Kind::notRecording, {}, 0, 0}, std::nullopt, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        events.clear();
        stopOutcome = row.outcome;
        controller->hotkeyPressed();
        clock.advance(1s);
        controller->hotkeyReleased();
        EXPECT_EQ(controller->state(), DictationState::idle);
        EXPECT_EQ(row.message.has_value(), events.contains(row.message.value_or(QString())));
        // Comparing for equality checks both directions, so a failure look in a row that should
        // not have one fails as well.
        EXPECT_EQ(row.failed, events.contains(QStringLiteral("failure look")));
        EXPECT_TRUE(runs.empty());
        // Moves past the grace after a stop; without it the press of the next row would be ignored
        // and the row would test nothing.
        clock.advance(1s);
    }
}

TEST_F(DictationSessionControllerTest, SecondDictationGetsANewToken)
{
    controller->hotkeyPressed();
    clock.advance(1s);
    controller->hotkeyReleased();
    // Clear of the grace after the first stop, so the second press counts as a new dictation.
    clock.advance(2s);
    controller->hotkeyPressed();
    clock.advance(1s);
    controller->hotkeyReleased();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].token, 1);
    EXPECT_EQ(runs[1].token, 2);
    // A start while capturing is busy and silent.
    clock.advance(1s);
    controller->hotkeyPressed();
    ASSERT_TRUE(controller->capturing());
    // Calls beginCapture directly, since the result kind tells a busy refusal apart from the
    // others.
    EXPECT_EQ(controller->beginCapture().kind, DictationSessionController::CaptureKind::busy);
}

// A press within the grace after a stop starts nothing (a bouncing key), and says so in the log; the
// next press after the grace starts at once.
TEST_F(DictationSessionControllerTest, PressTooSoonAfterAStopIsIgnoredWithALogLine)
{
    controller->hotkeyPressed();
    clock.advance(1s);
    controller->hotkeyReleased();
    // Taken after the stop, so the count below covers just what the second press logs.
    const LogMark mark;
    clock.advance(100ms);
    controller->hotkeyPressed();
    EXPECT_FALSE(controller->capturing());
    EXPECT_EQ(mark.linesWith(QStringLiteral("hotkey: pressione ignorata, 100 ms dopo lo stop")).size(), 1);
    controller->hotkeyReleased();
    // Together with the 100 ms before, this press comes 300 ms after the stop and is accepted.
    clock.advance(200ms);
    controller->hotkeyPressed();
    EXPECT_TRUE(controller->capturing());
    // The second accepted press gets token 2, so the ignored one between them used up no token.
    EXPECT_EQ(controller->pipelineToken(), 2);
}

// A command from the desktop is no hand on a key: right after a stop it starts the next dictation; when it cannot
// act the caller hears why (and the user too where it is news), and the log says so.
TEST_F(DictationSessionControllerTest, DesktopCommandsActOrSayWhyNot)
{
    using R = DictationSessionController::RemoteCommand;
    enum class Before { nothing, recordedAndStopped, onboardingOwnsTheKeys, noModel };
    struct Row {
        const char* name;
        Before before;
        R command;
        bool acted;
        bool capturingAfter;
        const char* logLine;
        QStringList shown;
    };
    // The first two rows use the same 100 ms gap at which a key press is ignored in the test
    // above, but expect a start. A refused stop or cancel shows nothing to the user and is told to
    // the caller and the log alone.
    const Row rows[] = {
        { "start 0.1 s after a stop", Before::recordedAndStopped, R::start, true, true, "PTT start", {} },
        { "toggle 0.1 s after a stop", Before::recordedAndStopped, R::toggle, true, true, "PTT start", {} },
        { "start while the setup guide owns the keys", Before::onboardingOwnsTheKeys, R::start, false, false,
            "comando esterno start non eseguito (li gestisce l'onboarding)",
            { QStringLiteral("comando dettatura: La guida iniziale sta usando la dettatura: completala, poi riprova") } },
        { "stop with nothing recording", Before::nothing, R::stop, false, false,
            "comando esterno stop non eseguito (nessuna dettatura in corso)", {} },
        { "cancel with nothing recording", Before::nothing, R::cancel, false, false,
            "comando esterno cancel non eseguito (nessuna dettatura in corso)", {} },
        { "start refused by the gate", Before::noModel, R::start, false, false,
            "comando esterno start non eseguito (modello mancante)",
            { QStringLiteral("errore dettatura: Modello di trascrizione non scaricato — scaricalo dalle Impostazioni"),
                QStringLiteral("failure look"), QStringLiteral("settings") } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The first two rows end while still capturing, so each row needs a new controller; a
        // recording left over would make the next command act on the wrong state.
        SetUp();
        // Both flags are assigned in every row, as SetUp does not reset them. Setting them after
        // the controller is built works because the gate reads them at call time.
        onboardingOwnsKeys = row.before == Before::onboardingOwnsTheKeys;
        modelPresent = row.before != Before::noModel;
        if (row.before == Before::recordedAndStopped) {
            // An empty optional means the command acted, so a false result is the good one here
            // and the text of a refusal is the failure.
            ASSERT_FALSE(controller->remoteCommand(R::start));
            clock.advance(1s);
            ASSERT_FALSE(controller->remoteCommand(R::stop));
            clock.advance(100ms);
        }
        // Events and log mark both start after the preparation. Otherwise its own "PTT start" line
        // would be counted and the first two rows would find two lines instead of one.
        events.clear();
        const LogMark mark;
        const std::optional<QString> refusal = controller->remoteCommand(row.command);
        EXPECT_EQ(!refusal.has_value(), row.acted) << refusal.value_or(QString()).toStdString();
        EXPECT_EQ(controller->capturing(), row.capturingAfter);
        EXPECT_EQ(mark.linesWith(QString::fromUtf8(row.logLine)).size(), 1) << mark.since().toStdString();
        QStringList shown = events;
        // Leaves just what the user reads or sees opened, such as warnings, the failure look and
        // the settings, so rows need not list the states and sounds of a start.
        shown.removeIf([](const QString& e) {
            return e.startsWith(QStringLiteral("state ")) || e.startsWith(QStringLiteral("sound "))
                || e.startsWith(QStringLiteral("rec "));
        });
        EXPECT_EQ(shown, row.shown);
    }
}

// An empty role must never pass silently: it answers as its Null implementation would.
TEST_F(DictationSessionControllerTest, EmptyRolesGetTheirNulls)
{
    // The names come back in a fixed order, and the list is compared as a whole, so a role added
    // to SessionServices has to be added here.
    EXPECT_EQ(SessionServices {}.fillEmptyWithNulls(),
        (QStringList { QStringLiteral("recorder"), QStringLiteral("pipelineQueue"), QStringLiteral("gate"),
            QStringLiteral("target"), QStringLiteral("ui"), QStringLiteral("shortcutRecording"),
            QStringLiteral("targetNote") }));
    SessionServices filled = services();
    EXPECT_EQ(filled.fillEmptyWithNulls(), QStringList { QStringLiteral("target") });
    // Asked after the filling: a slot that holds a Null must still be listed as empty, or the
    // inventory would hide a role nobody connected.
    EXPECT_EQ(filled.slotInventory().empty(), QStringList { QStringLiteral("target") })
        << "a Null role is reported as an empty one";

    struct Row {
        const char* name;
        std::function<void(SessionServices&)> leaveEmpty;
        QString refusal;
    };
    const Row rows[] = {
        { "no gate: not signed in", [](SessionServices& s) { s.gate = nullptr; }, QStringLiteral("sign-in card") },
        { "no recorder: the recording fails with why", [](SessionServices& s) { s.recorder = nullptr; },
            QStringLiteral("errore dettatura: Impossibile avviare la registrazione: registratore non collegato") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        events.clear();
        SessionServices s = services();
        // Empties one slot after services() has filled it, so the refusal seen below comes from
        // that role alone.
        row.leaveEmpty(s);
        DictationSessionController gate(std::move(s), clock, clock, UserDefaults::standard(),
            [this](const PipelineRun& run) { runs.push_back(run); });
        gate.hotkeyPressed();
        EXPECT_FALSE(gate.capturing());
        gate.hotkeyReleased();
        EXPECT_TRUE(events.contains(row.refusal)) << events.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(runs.empty());
    }

    // Without a model the start is refused with the reason.
    events.clear();
    modelPresent = false;
    DictationSessionController noModel(services(), clock, clock, UserDefaults::standard(), [](const PipelineRun&) {});
    noModel.hotkeyPressed();
    EXPECT_FALSE(noModel.capturing());
    noModel.hotkeyReleased();
    EXPECT_TRUE(events.contains(
        QStringLiteral("errore dettatura: Modello di trascrizione non scaricato — scaricalo dalle Impostazioni")))
        << events.join(QStringLiteral(" | ")).toStdString();
    // The model is checked before the microphone opens, so a refused start leaves no recording to
    // discard.
    EXPECT_FALSE(events.contains(QStringLiteral("rec start")));
    // Put back because the next block reads the same flag through its gate and is about the
    // welcome card.
    modelPresent = true;

    // The first press of a new user shows the welcome card instead of dictating.
    events.clear();
    welcomeShown = false;
    DictationSessionController first(services(), clock, clock, UserDefaults::standard(), [](const PipelineRun&) {});
    first.hotkeyPressed();
    EXPECT_FALSE(first.capturing());
    // The exact list shows that the welcome card replaces the start altogether: no silent sound,
    // no failure look and no recording.
    EXPECT_EQ(events, QStringList { QStringLiteral("welcome card") });
    welcomeShown = true;
}

// The debug mode times the start gate and the key-to-microphone latency.
TEST_F(DictationSessionControllerTest, DebugModeLogsTheStartGateTimings)
{
    // Flushes first, so that lines still waiting to be written are in the file, then reads from
    // the offset to the end. With an offset taken from logSize, text of earlier steps stays out.
    const auto logSince = [](qint64 offset) {
        qv::flushLog();
        QFile file(qv::logFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        file.seek(offset);
        return QString::fromUtf8(file.readAll());
    };
    const auto logSize = [] {
        qv::flushLog();
        return QFile(qv::logFilePath()).size();
    };
    // The clock moves 45 ms inside startRecording, so the measured latency is exact and does not
    // depend on the speed of the machine.
    beforeStart = [this] { clock.advance(45ms); }; // the microphone takes its time to open
    DictationSessionController timed(services(), clock, clock, UserDefaults::standard(), [](const PipelineRun&) {});

    qint64 offset = logSize();
    timed.hotkeyPressed();
    clock.advance(1s);
    timed.hotkeyReleased();
    EXPECT_FALSE(logSince(offset).contains(QStringLiteral("DIAG"))) << "nothing without the debug mode";

    // Written after the controller was built and has already dictated once, so the mode has to be
    // looked up again at a later press.
    writeSetting(UserDefaults::standard(), SettingsKeys::debugMode, true);
    clock.advance(1s);
    offset = logSize();
    timed.hotkeyPressed();
    const QString text = logSince(offset);
    // Removed before the checks, so the setting does not stay on for later cases whatever they
    // find.
    removeSetting(UserDefaults::standard(), SettingsKeys::debugMode);
    // The guards read +0.000s because the clock stands still until the recorder opens; from there
    // on it is 45 ms, which is above the budget of 30 ms and so gets the over-budget ending.
    for (const QString& line : { QStringLiteral("DIAG guard gate riquadro connessione +0.000s"),
             QStringLiteral("DIAG guard hasUsableModel +0.000s"),
             QStringLiteral("DIAG guard frontmostApplication +0.000s"),
             QStringLiteral("DIAG startRecording: recorder.start +0.045s"),
             QStringLiteral("DIAG latenza ⌥→microfono: 45 ms (budget 30 ms) — SOPRA IL BUDGET"),
             QStringLiteral("DIAG guard fine beginCapture +0.045s") }) {
        SCOPED_TRACE(line.toStdString());
        // The newline pins the end of the line, so extra text after the expected timing would not
        // match.
        EXPECT_TRUE(text.contains(line + QLatin1Char('\n'))) << text.toStdString();
    }
    // The model check must come before the lookup of the front application, as the order of their
    // lines in the log shows.
    EXPECT_LT(text.indexOf(QStringLiteral("hasUsableModel")), text.indexOf(QStringLiteral("frontmostApplication")));
    clock.advance(1s);
    // Closes the recording left open by the last press, so the controller is not destroyed in the
    // middle of a capture.
    timed.hotkeyReleased();
}

} // namespace
