#include "agent/bridge/AgentBridgeServer.h"
#include "core/AccountToken.h"
#include "core/AppFolders.h"
#include "dictation/pipeline/HistoryDictationRecords.h"
#include "agent/bridge/AgentHooksInstaller.h"
#include "agent/bridge/AgentSessionStore.h"
#include "agent/bridge/ProcessTableLiveness.h"
#include "agent/hud/AgentHUDController.h"
#include "agent/terminal/TerminalRouter.h"
#include "agent/terminal/SleepingWorkerPause.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "dictation/AudioRecorder.h"
#include "dictation/HotKeyManager.h"
#include "dictation/AudioArchive.h"
#include "dictation/pipeline/DesktopDictationTarget.h"
#include "dictation/pipeline/DictationPipeline.h"
#include "dictation/pipeline/ArchiveArchivedAudio.h"
#include "dictation/pipeline/DictationReprocessor.h"
#include "dictation/pipeline/DictationSessionController.h"
#include "engines/EngineTimeouts.h"
#include "engines/LlamaServer.h"
#include "engines/WhisperServer.h"
#include "history/HistoryStores.h"
#include "history/TranscriptionHistoryStore.h"
#include "personalization/StoredStylePack.h"
#include "personalization/StyleFormatting.h"
#include "personalization/sections/SnippetsSectionView.h"
#include "platform/Accessibility.h"
#include "platform/AppPaths.h"
#include "platform/AudioCapture.h"
#include "platform/AudioTools.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/DispatchQueue.h"
#include "platform/Facility.h"
#include "platform/FrontmostApplication.h"
#include "platform/GlobalHotKeys.h"
#include "platform/OutputMute.h"
#include "platform/SyntheticTyper.h"
#include "platform/UnsavedWrites.h"
#include "platform/UserDefaults.h"
#include "platform/linux/LinuxFacilities.h"
#include "support/BackendProcess.h"
#include "support/ChatModelStandIn.h"
#include "support/DesktopTestHelpers.h"
#include "support/FakeEngineEnvironment.h"
#include "support/InstalledLearningDesktop.h"
#include "support/LogLines.h"
#include "support/PulseServer.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"
#include "support/TextReceiverWindow.h"
#include "support/TmuxFixture.h"
#include "support/VoiceAgentStandIns.h"
#include "support/XvfbSession.h"
#include "voiceagent/StructureClient.h"
#include "voiceagent/VoceAI.h"
#include "support/ProcessEnd.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include <csignal>

// Before any thread exists: the audio archive's small disk is then seen by every thread of the run.
static const bool g_archiveDiskMounts = SmallDisk::enterPrivateMountNamespace();

namespace {

const QString spoken = QStringLiteral("allora domani mattina porto il rapporto in ufficio e poi chiamo il cliente");
const QString cleaned = QStringLiteral("Allora, domani mattina porto il rapporto in ufficio e poi chiamo il cliente.");

// The start gate of a signed-in user with the model present; the application in front as the desktop says.
class SignedInGate final : public StartGate {
public:
    bool agentConnectPromptShowing() const override { return false; }
    bool hasAuthToken() const override { return true; }
    bool welcomeShown() const override { return restingHintWelcomeShown(UserDefaults::standard()); }
    bool hasUsableASRModel() const override { return true; }
    std::optional<QString> frontmostApplication() const override
    {
        const auto app = Facility<FrontmostApplication>::get()->frontmost();
        if (!app || app->appId.isEmpty())
            return std::nullopt;
        return app->appId;
    }
    bool secureInputEnabled() const override { return false; }
    bool onboardingOwnsDictationKeys() const override { return false; }
};

// The delegate's side keeping the states and the status warnings for the checks.
class RecordedUi final : public DictationUi {
public:
    RecordedUi(QList<int>& states, QStringList& messages)
        : m_states(states)
        , m_messages(messages)
    {
    }
    void setState(DictationState state) override { m_states.append(int(state)); }
    void overlayRefresh() override { }
    void showDictating() override { }
    void showStatusWarning(const QString&, const QString& message) override { m_messages.append(message); }
    void showDictationFailed() override { }
    void playSound(const QString&, const QString&) override { }
    void showSignInCard() override { }
    void showWelcomeCard() override { }
    void shakeAgentCard() override { }
    void openSettings() override { }
    void openAccessibilitySettings() override { }
    void hideCaretIndicator() override { }
    void setCaretWordCount(int) override { }
    CaretIndicatorPlace caretIndicatorPlace() const override { return CaretIndicatorPlace::none; }

private:
    QList<int>& m_states;
    QStringList& m_messages;
};

// The agent card routing as the program's: the card controller and the voice-to-agent plans of one test.
class TestAgentRouting final : public AgentCardRouting {
public:
    AgentHUDController* hud = nullptr;
    VoceAI* voce = nullptr;
    std::optional<QString> deliverToAgent(const QString& text, const QString& sessionID) override
    {
        if (!voce)
            return text;
        const std::optional<VoceAIPlan> plan = voce->takePlan(sessionID);
        return plan ? voce->deliver(text, *plan) : text;
    }
    bool agentCardWaiting() override { return hud && hud->dictationAnswersCard(); }
    int answerAgentCard(const QString& text, bool savedToHistory) override
    {
        return hud ? int(hud->answerByVoice(text, savedToHistory)) : 0;
    }
    bool openAgentCardAtStart() override { return false; }
    int answerOpenAgentCard(const QString&) override { return 0; }
};

// The machine's audio tools, whose AAC encoding a test can hold: the archive then stays busy with a dictation's
// audio, as when it is still encoding earlier clips on a loaded machine, until the test lets it go.
class HeldEncoding final : public AudioTools {
public:
    explicit HeldEncoding(std::shared_ptr<AudioTools> tools)
        : m_tools(std::move(tools))
    {
    }
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void letGo()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_changed.notify_all();
    }
    // How many encodings wait for the test.
    int waiting() const
    {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }

    bool isAvailable() const override { return m_tools->isAvailable(); }
    QString unavailableReason() const override { return m_tools->unavailableReason(); }
    std::unique_ptr<AudioClipWriter> createClipWriter(
        const QString& path, const AudioFormat& format, const QString& wavPath, QString* error) override
    {
        return m_tools->createClipWriter(path, format, wavPath, error);
    }
    Result convertToWav16kMono(const QString& source, const QString& destination) override
    {
        return m_tools->convertToWav16kMono(source, destination);
    }
    Result encodeAac(const QString& source, const QString& destination, int bitsPerSecond) override
    {
        {
            std::unique_lock lock(m_mutex);
            ++m_waiting;
            m_changed.wait(lock, [&] { return !m_held; });
            --m_waiting;
        }
        return m_tools->encodeAac(source, destination, bitsPerSecond);
    }
    Result decodeToWav16kMono(const QString& source, const QString& destination) override
    {
        return m_tools->decodeToWav16kMono(source, destination);
    }
    std::optional<double> durationSeconds(const QString& path) override { return m_tools->durationSeconds(path); }

private:
    std::shared_ptr<AudioTools> m_tools;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    int m_waiting = 0;
};

// The desktop's target context with the voice-to-agent plan of one test.
class VoiceAgentTarget final : public DesktopDictationTarget {
public:
    VoiceAgentTarget(VoceAI& voce, std::shared_ptr<Injector> injector)
        : DesktopDictationTarget(std::move(injector))
        , m_voce(voce)
    {
    }
    std::optional<QString> voiceToAgentPlan(const std::optional<QString>&) override
    {
        const VoceAIPlan plan = m_voce.plan();
        m_voce.keepPlan(plan);
        return plan.sessionID;
    }

private:
    VoceAI& m_voce;
};

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : { "Xvfb", "openbox", "xdotool", "pulseaudio", "pactl", "ffmpeg" })
            ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed for this test";
        ASSERT_TRUE(xvfb.isRunning()) << xvfb.error().toStdString();
        ASSERT_TRUE(pulse.isRunning()) << pulse.error().toStdString();

        QString error;
        const QString display = xvfb.displayName();
        front = LinuxFacilities::makeX11FrontmostApplication(display, &error);
        auto typer = LinuxFacilities::makeX11SyntheticTyper(display, &error);
        auto clipboard = LinuxFacilities::makeX11Clipboard(display, &error);
        auto hotKeys = LinuxFacilities::makeX11GlobalHotKeys(display, &error);
        auto capture = LinuxFacilities::makePulseAudioCapture(pulse.address(), &error);
        ASSERT_TRUE(front && typer && clipboard && hotKeys && capture) << error.toStdString();
        clipboardFacility = clipboard;
        guards.push_back(std::make_shared<ScopedFacility<FrontmostApplication>>(front));
        guards.push_back(std::make_shared<ScopedFacility<SyntheticTyper>>(typer));
        guards.push_back(std::make_shared<ScopedFacility<Clipboard>>(clipboard));
        guards.push_back(std::make_shared<ScopedFacility<GlobalHotKeys>>(hotKeys));
        guards.push_back(std::make_shared<ScopedFacility<AudioCapture>>(capture));
        encoding = std::make_shared<HeldEncoding>(LinuxFacilities::makeLinuxAudioTools());
        guards.push_back(std::make_shared<ScopedFacility<AudioTools>>(encoding));
        guards.push_back(std::make_shared<ScopedFacility<Accessibility>>(Accessibility::makeNull()));
        injector = std::make_shared<Injector>(Injector::Facilities { nullptr, front, typer, clipboard });

        // The engines: the stand-in programs on free loopback ports, with model files that exist.
        environment = std::make_shared<FakeEngineEnvironment>(UserDefaults::standard());
        const QString bin = qEnvironmentVariable("QV_STANDIN_BIN");
        environment->whisperPath = bin + QStringLiteral("/whisper-server");
        environment->llamaPath = bin + QStringLiteral("/llama-server");
        ASSERT_TRUE(QFileInfo(environment->whisperPath).isExecutable()) << "stand-in programs not built";
        environment->whisperPort = freeLoopbackPort();
        environment->llamaPort = freeLoopbackPort();
        environment->asrModel = touch(QStringLiteral("ggml-model.bin"));
        environment->cleanupModel = touch(QStringLiteral("cleanup-model.gguf"));
        environment->styleMarks = false;
        EngineTimeouts timeouts;
        timeouts.engineReadyWait = std::chrono::milliseconds(10000);
        timeouts.whisperReady = std::chrono::milliseconds(10000);
        timeouts.whisperPoll = std::chrono::milliseconds(50);
        timeouts.llamaPoll = std::chrono::milliseconds(50);
        environment->limits = timeouts;
        qputenv("STANDIN_WHISPER_REPLY", (QStringLiteral("{\"text\":\" ") + spoken + QStringLiteral("\"}")).toUtf8());
        qputenv("STANDIN_LLAMA_REPLY", cleaned.toUtf8());
        writeSetting(UserDefaults::standard(), SettingsKeys::restingHintWelcomeShown, true);

        archive = AudioArchive::ofSignedInAccount(Facility<AudioTools>::get());

        // Launch: the engines start on the pipeline queue, as the delegate does.
        queue.async([this] {
            WhisperServer::start(environment);
            LlamaServer::start(*environment);
        });
        queue.sync([] {});

        recorder = std::make_unique<AudioRecorder>(Facility<AudioCapture>::get(), Facility<AudioTools>::get());
        controller = std::make_unique<DictationSessionController>(sessionServices(), Clock::system(), Scheduler::main(),
            UserDefaults::standard(), [this](const PipelineRun& run) { pipeline->run(run); });
        pipeline = std::make_unique<DictationPipeline>(controller.get(), controller.get(),
            PipelineServices::production(*recorder,
                HistoryDictationRecords::production(stores, archive, installedLearningDesktop()), injector,
                environment),
            UserDefaults::standard());
        hotKey = std::make_unique<HotKeyManager>(HotKeyManager::dictationHotKeyId, hotKeys);
        QObject::connect(hotKey.get(), &HotKeyManager::keyDown, [this] { controller->hotkeyPressed(); });
        QObject::connect(hotKey.get(), &HotKeyManager::keyUp, [this] { controller->hotkeyReleased(); });
        ASSERT_TRUE(hotKey->installHotKey());
        ASSERT_TRUE(pulse.makeTone(tone, 3.0, 0.5));
    }

    void TearDown() override
    {
        if (encoding)
            encoding->letGo();
        queue.sync([] {
            WhisperServer::stop();
            LlamaServer::stop();
        });
        hotKey.reset();
        pipeline.reset();
        controller.reset();
        recorder.reset();
        for (const char* name : { "STANDIN_WHISPER_REPLY", "STANDIN_WHISPER_STATUS", "STANDIN_LLAMA_REPLY", "STANDIN_LLAMA_STREAM" })
            qunsetenv(name);
    }

    // The session control's services with the model present, a signed-in user, and the states and
    // status warnings kept for the checks.
    SessionServices sessionServices()
    {
        SessionServices session
            = SessionServices::production(*recorder, queue, injector, Facility<OutputMute>::get(), environment);
        session.gate = std::make_shared<SignedInGate>();
        session.ui = std::make_shared<RecordedUi>(states, messages);
        return session;
    }

    // The stand-in reads its replies from the environment when it starts.
    void restartSpeechServer()
    {
        queue.sync([this] {
            WhisperServer::stop();
            WhisperServer::start(environment);
        });
    }

    QString touch(const QString& name)
    {
        const QString path = testHome() + u'/' + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("model");
        return path;
    }

    void startReceiver()
    {
        out = testHome() + QStringLiteral("/received.txt");
        receiver = startTextReceiver(xvfb, *front, out, QStringLiteral("QvReceiver"));
        ASSERT_TRUE(receiver) << "receiver never became the active window";
    }

    // Holds the shortcut for a while the known sound plays into the microphone, then lets it go.
    void dictate(int holdMs = 1500)
    {
        pressAndSpeak(holdMs);
        release();
    }
    void pressAndSpeak(int holdMs)
    {
        player = pulse.play(tone);
        ASSERT_TRUE(player && pulse.waitUntilPlaying(*player)) << "paplay did not start playing";
        waitOutStopGrace();
        ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("keydown"), QStringLiteral("alt+space") }));
        ASSERT_TRUE(waitFor([&] { return controller->capturing(); })) << "the shortcut started nothing";
        holdWhileSpeaking(holdMs);
    }
    // A press this soon after a stop is taken for a bouncing key and ignored: a hand pressing again
    // lets that much time pass, measured on the controller's own clock.
    void waitOutStopGrace()
    {
        const DictationHotkeyController& keys = controller->hotkeyController();
        const auto stop = keys.lastStopAt();
        if (!stop)
            return;
        ASSERT_TRUE(
            waitFor([&] { return double(Clock::system().uptime().count()) / 1000.0 >= *stop + keys.postStopGrace; }));
    }
    void release()
    {
        // Both keys come up in one client request, as a hand lets go of the shortcut.
        ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("keyup"), QStringLiteral("alt+space") }));
        ASSERT_TRUE(waitFor([&] { return !controller->capturing(); }));
    }

    // Keeps the shortcut down until the microphone has heard the sound, then a while longer, as a
    // speaker would: on a loaded machine the recording can start well after the key went down.
    void holdWhileSpeaking(int holdMs)
    {
        ASSERT_TRUE(waitFor([&] { return recorder->meterLevel() > 0.1f; })) << "the microphone heard nothing";
        pump(holdMs);
    }

    QString received() const { return readText(out); }
    QString log() const { return readText(logsDirectory() + QStringLiteral("/Quenvale.log")); }
    bool idleAgain() const { return !states.isEmpty() && states.last() == int(DictationState::idle); }

    XvfbSession xvfb;
    PulseServer pulse;
    std::shared_ptr<FrontmostApplication> front;
    std::shared_ptr<Injector> injector; // over the display's typer, front application and clipboard
    std::shared_ptr<Clipboard> clipboardFacility;
    std::shared_ptr<HeldEncoding> encoding; // the audio tools every part of the run uses
    std::shared_ptr<FakeEngineEnvironment> environment;
    std::vector<std::shared_ptr<void>> guards;
    // The history, counters and syncer the dictations are recorded in; the queue's runs end before they go.
    const HistoryStores stores
        = HistoryStores::production(std::make_shared<NullAccountToken>(), UserDefaults::standard(), Scheduler::main());
    // The kept audio, over the audio tools the fixture installs.
    std::shared_ptr<AudioArchive> archive;
    DispatchQueue queue { QStringLiteral("quenvale.pipeline") };
    std::unique_ptr<AudioRecorder> recorder;
    std::unique_ptr<DictationSessionController> controller;
    std::unique_ptr<DictationPipeline> pipeline;
    std::unique_ptr<HotKeyManager> hotKey;
    std::unique_ptr<ChildProcess> receiver;
    std::unique_ptr<ChildProcess> player;
    QString tone = testHome() + QStringLiteral("/tone.wav");
    QString out;
    QList<int> states;
    QStringList messages;
};

TEST_F(EndToEndTest, ShortcutDictationIsCleanedTypedRecordedAndTimed)
{
    startReceiver();
    dictate();
    ASSERT_TRUE(waitFor([&] { return received() == cleaned; }, 30000))
        << "received: " << received().toStdString() << "\nmessages: " << messages.join(u'|').toStdString();
    EXPECT_TRUE(waitFor([&] { return idleAgain(); }));
    // Recorded after the typing, with the audio archived.
    pipeline->waitForRecording();
    const auto records = stores.history->records();
    ASSERT_FALSE(records.empty());
    EXPECT_TRUE(records.back().audioFile.has_value());
    EXPECT_EQ(records.back().raw, spoken);
    EXPECT_EQ(records.back().finalText, cleaned);
    EXPECT_EQ(records.back().targetBundleID, QStringLiteral("qvreceiver"));
    EXPECT_TRUE(waitFor([&] { return log().contains(QStringLiteral("tempi: clip ")); })) << log().toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// A snippet added through the snippets section is what the next dictation of its trigger types.
TEST_F(EndToEndTest, ASnippetAddedInTheSectionIsTypedForItsTrigger)
{
    const QString expansion = QStringLiteral("Un saluto cordiale, Mireva Ondine");
    {
        SnippetsSectionView section(UserDefaults::standard(), std::nullopt);
        section.openEditor(QStringLiteral("firma demo"), expansion);
        section.confirmEditor();
    }
    qputenv("STANDIN_WHISPER_REPLY", "{\"text\":\" firma demo\"}");
    qputenv("STANDIN_LLAMA_REPLY", "Firma demo.");
    restartSpeechServer();
    queue.sync([this] {
        LlamaServer::stop();
        LlamaServer::start(*environment);
    });
    startReceiver();
    dictate();
    ASSERT_TRUE(waitFor([&] { return received().contains(expansion); }, 30000))
        << "received: " << received().toStdString() << "\nmessages: " << messages.join(u'|').toStdString();
    EXPECT_FALSE(received().contains(QStringLiteral("firma demo"), Qt::CaseInsensitive));
    SnippetsSectionView cleanup(UserDefaults::standard(), std::nullopt);
    EXPECT_EQ(cleanup.model().remove(QStringLiteral("firma demo")), std::nullopt);
}

// A recognizer that answers garbage: the speech waits in the history with its audio, and the history's
// retry transcribes it once the recognizer works again.
TEST_F(EndToEndTest, RecognitionFailureKeepsTheAudioInTheHistoryForARetry)
{
    qputenv("STANDIN_WHISPER_STATUS", "500");
    qputenv("STANDIN_WHISPER_REPLY", "internal error");
    restartSpeechServer();
    startReceiver();
    const size_t before = stores.history->records().size();
    dictate();
    ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }, 60000)) << "states " << states.size();
    EXPECT_EQ(messages.first(),
        QStringLiteral("Il riconoscimento vocale ha dato una risposta non valida — audio salvato nella cronologia: "
                       "«Ritrascrivi» per riprovare"));
    EXPECT_TRUE(idleAgain());
    EXPECT_TRUE(received().isEmpty());
    const auto records = stores.history->records();
    ASSERT_EQ(records.size(), before + 1);
    const TranscriptionRecord kept = records.back();
    EXPECT_TRUE(kept.finalText.isEmpty());
    ASSERT_TRUE(kept.audioFile);
    const auto audio = archive->audioURL({ kept.id, kept.audioFile });
    ASSERT_TRUE(audio) << "the archive holds no audio for the kept dictation";
    EXPECT_GT(QFileInfo(*audio).size(), 0);
    // The archive holds the copy: the recorder's own files go.
    const auto left
        = QDir(AudioRecorder::temporaryClipsDirectory()).entryList({ QStringLiteral("quenvale-*") }, QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();

    // The recognizer works again: the history's retry gives the dictation its text.
    qunsetenv("STANDIN_WHISPER_STATUS");
    qputenv("STANDIN_WHISPER_REPLY", (QStringLiteral("{\"text\":\" ") + spoken + QStringLiteral("\"}")).toUtf8());
    restartSpeechServer();
    DictationReprocessor::Parts parts {
        PipelineServices::production(*recorder,
            HistoryDictationRecords::production(stores, archive, installedLearningDesktop()), injector, environment),
        std::make_shared<ArchiveArchivedAudio>(archive)
    };
    const auto retried = DictationReprocessor::reprocessDictation(parts, kept);
    ASSERT_TRUE(std::holds_alternative<TranscriptionRecord>(retried))
        << std::get<DictationReprocessor::Error>(retried).description.toStdString();
    EXPECT_EQ(std::get<TranscriptionRecord>(retried).raw, spoken);
    EXPECT_EQ(std::get<TranscriptionRecord>(retried).finalText, cleaned);
}

// A recognizer that answers an error status with a body that holds a text, as an answer would: that text is
// neither typed nor stored as the dictation. The dictation fails as any unusable reply does, its speech kept.
TEST_F(EndToEndTest, AnErrorReplyHoldingATextFailsTheDictation)
{
    qputenv("STANDIN_WHISPER_STATUS", "500"); // the reply still holds the spoken text
    restartSpeechServer();
    startReceiver();
    const size_t before = stores.history->records().size();
    dictate();
    ASSERT_TRUE(waitFor([&] { return !messages.isEmpty() || !received().isEmpty(); }, 60000))
        << "states " << states.size();
    ASSERT_FALSE(messages.isEmpty()) << "typed: " << received().toStdString();
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("Il riconoscimento vocale ha dato una risposta non valida")))
        << messages.first().toStdString();
    EXPECT_TRUE(idleAgain());
    EXPECT_TRUE(received().isEmpty()) << received().toStdString();
    const auto records = stores.history->records();
    ASSERT_EQ(records.size(), before + 1);
    EXPECT_TRUE(records.back().raw.isEmpty()) << records.back().raw.toStdString();
    EXPECT_TRUE(records.back().finalText.isEmpty()) << records.back().finalText.toStdString();
    EXPECT_TRUE(records.back().audioFile.has_value()) << "the speech was not kept for a retry";
    EXPECT_TRUE(log().contains(QStringLiteral("riconoscimento fallito: risposta whisper-server non valida (HTTP 500")))
        << log().toStdString();
    qunsetenv("STANDIN_WHISPER_STATUS");
    restartSpeechServer();
}

// A recognizer that fails while the audio archive's disk is full or read-only: the speech is not thrown away.
// The record waits in the history, the recording in the temporary folder; the user is told the audio waits for
// the disk, and once the disk takes it the record names its audio, which a retry transcribes.
TEST_F(EndToEndTest, RecognitionFailureOnARefusingDiskKeepsTheSpeechUntilTheDiskTakesIt)
{
    (void)g_archiveDiskMounts;
    qputenv("STANDIN_WHISPER_STATUS", "500");
    qputenv("STANDIN_WHISPER_REPLY", "internal error");
    restartSpeechServer();
    startReceiver();
    for (const DiskFault& fault : diskFaults) {
        SCOPED_TRACE(fault.name);
        const QString folder = archive->directory();
        ASSERT_TRUE(QDir().mkpath(folder));
        SmallDisk disk(folder, 64);
        if (!disk.mounted())
            GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
        ASSERT_TRUE(breakDisk(disk, fault));
        messages.clear();
        const size_t before = stores.history->records().size();
        dictate();
        ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }, 60000)) << "states " << states.size();
        EXPECT_EQ(messages.first(),
            QStringLiteral("Il riconoscimento vocale ha dato una risposta non valida — audio tenuto finché il disco lo "
                           "permette, poi salvato nella cronologia"));
        EXPECT_TRUE(idleAgain());
        const auto records = stores.history->records();
        ASSERT_EQ(records.size(), before + 1);
        const QString id = records.back().id;
        EXPECT_EQ(records.back().audioFile, std::nullopt);
        const QStringList waiting
            = QDir(AudioRecorder::temporaryClipsDirectory()).entryList({ QStringLiteral("quenvale-*.wav") }, QDir::Files);
        EXPECT_EQ(waiting.size(), 1) << "the recording the disk refused was thrown away";

        mendDisk(disk, fault);
        EXPECT_TRUE(UnsavedWrites::shared().retryNow()) << UnsavedWrites::shared().pending().join(u'\n').toStdString();
        std::optional<TranscriptionRecord> landed;
        for (const TranscriptionRecord& record : stores.history->records())
            if (record.id == id)
                landed = record;
        ASSERT_TRUE(landed && landed->audioFile) << "the record never got its audio";
        const auto audio = archive->audioURL({ landed->id, landed->audioFile });
        ASSERT_TRUE(audio);
        EXPECT_GT(QFileInfo(*audio).size(), 0);
        EXPECT_TRUE(QDir(AudioRecorder::temporaryClipsDirectory())
                        .entryList({ QStringLiteral("quenvale-*.wav") }, QDir::Files)
                        .isEmpty());
        // Off the small disk before it goes, as the disk's files go with it.
        archive->deleteAudio({ landed->id, landed->audioFile });
    }
    qunsetenv("STANDIN_WHISPER_STATUS");
    qunsetenv("STANDIN_WHISPER_REPLY");
    restartSpeechServer();
}

// A recognizer that fails while the whole data folder is full or read-only, then a quit, then a start with the
// disk taking writes again: the dictation's record and its audio are both there (the recording kept aside at the
// quit with the rest, as its temporary file may be gone by then), and the history's retry transcribes it.
TEST_F(EndToEndTest, RecognitionFailureOnARefusingDiskThenAQuitKeepsTheSpeechForTheNextStartsRetry)
{
    (void)g_archiveDiskMounts;
    qputenv("STANDIN_WHISPER_STATUS", "500");
    qputenv("STANDIN_WHISPER_REPLY", "internal error");
    restartSpeechServer();
    startReceiver();
    const QString folder = userDataDirectory(UserDefaults::standard());
    ASSERT_TRUE(QDir().mkpath(folder));
    // One run of the program: its history, counters and pipeline over the data folder as it is at its start.
    const auto startRun = [&] {
        auto stores = std::make_unique<HistoryStores>(HistoryStores::production(
            std::make_shared<NullAccountToken>(), UserDefaults::standard(), Scheduler::main()));
        pipeline = std::make_unique<DictationPipeline>(controller.get(), controller.get(),
            PipelineServices::production(*recorder,
                HistoryDictationRecords::production(*stores, archive, installedLearningDesktop()), injector,
                environment),
            UserDefaults::standard());
        return stores;
    };
    for (const DiskFault& fault : diskFaults) {
        SCOPED_TRACE(fault.name);
        SmallDisk disk(folder, 256);
        if (!disk.mounted())
            GTEST_SKIP() << "no small disk for this test: " << disk.error().toStdString();
        auto first = startRun();
        ASSERT_TRUE(breakDisk(disk, fault));
        messages.clear();
        dictate();
        ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }, 60000)) << "states " << states.size();
        EXPECT_TRUE(messages.first().endsWith(
            QStringLiteral("audio tenuto finché il disco lo permette, poi salvato nella cronologia")))
            << messages.first().toStdString();
        const auto kept = first->history->records();
        ASSERT_EQ(kept.size(), 1u);
        const QString id = kept.back().id;

        // Quit: the last try fails too, and what is unsaved is kept aside. The temporary folder is then
        // cleaned (a reboot, the hourly purge) before the next start.
        pipeline->waitForRecording();
        (void)UnsavedWrites::shared().lastAttempt();
        pipeline.reset();
        first.reset();
        for (const QString& name :
            QDir(AudioRecorder::temporaryClipsDirectory()).entryList({ QStringLiteral("quenvale-*") }, QDir::Files))
            QFile::remove(QDir(AudioRecorder::temporaryClipsDirectory()).filePath(name));

        mendDisk(disk, fault);
        auto second = startRun();
        std::optional<TranscriptionRecord> landed;
        EXPECT_TRUE(waitFor(
            [&] {
                landed = second->history->find(id);
                return landed && landed->audioFile;
            },
            60000))
            << "the record came back without its audio: " << (landed ? "record there" : "no record");
        ASSERT_TRUE(landed && landed->audioFile);
        const auto audio = archive->audioURL({ landed->id, landed->audioFile });
        ASSERT_TRUE(audio) << "the archive holds no audio for the kept dictation";
        EXPECT_GT(QFileInfo(*audio).size(), 0);

        qunsetenv("STANDIN_WHISPER_STATUS");
        qputenv("STANDIN_WHISPER_REPLY", (QStringLiteral("{\"text\":\" ") + spoken + QStringLiteral("\"}")).toUtf8());
        restartSpeechServer();
        DictationReprocessor::Parts parts { PipelineServices::production(*recorder,
                                                HistoryDictationRecords::production(
                                                    *second, archive, installedLearningDesktop()),
                                                injector, environment),
            std::make_shared<ArchiveArchivedAudio>(archive) };
        const auto retried = DictationReprocessor::reprocessDictation(parts, *landed);
        ASSERT_TRUE(std::holds_alternative<TranscriptionRecord>(retried))
            << std::get<DictationReprocessor::Error>(retried).description.toStdString();
        EXPECT_EQ(std::get<TranscriptionRecord>(retried).raw, spoken);
        // Off the small disk before it goes, with the run that used it.
        pipeline.reset();
        second.reset();
        qputenv("STANDIN_WHISPER_STATUS", "500");
        qputenv("STANDIN_WHISPER_REPLY", "internal error");
        restartSpeechServer();
    }
    qunsetenv("STANDIN_WHISPER_STATUS");
    qunsetenv("STANDIN_WHISPER_REPLY");
    restartSpeechServer();
}

// A speech server that hangs (its process stopped) is replaced while the dictation waits, and the
// dictation is typed from the new server; the next dictation goes to the new server too.
TEST_F(EndToEndTest, AHungSpeechServerIsReplacedAndTheDictationStillTyped)
{
    const auto hung = WhisperServer::processId();
    ASSERT_TRUE(hung);
    ASSERT_TRUE(waitFor([this] { return WhisperServer::isHealthy(*environment); }));
    ASSERT_TRUE(WhisperServer::waitForWarmUp(peerDeadline));
    ::kill(*hung, SIGSTOP);
    startReceiver();
    dictate();
    ASSERT_TRUE(waitFor([&] { return received() == cleaned; }, 60000))
        << "received: " << received().toStdString() << "\nmessages: " << messages.join(u'|').toStdString();
    const auto fresh = WhisperServer::processId();
    ASSERT_TRUE(fresh);
    EXPECT_NE(*fresh, *hung);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_TRUE(waitFor([&] { return idleAgain(); }));
}

TEST_F(EndToEndTest, NothingHeardWhenTheRecognizerReturnsAnArtefact)
{
    qputenv("STANDIN_WHISPER_REPLY", "{\"text\":\" [BLANK_AUDIO]\"}");
    restartSpeechServer();
    startReceiver();
    dictate();
    ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }, 30000));
    EXPECT_EQ(messages.first(), QStringLiteral("Non ho sentito nulla — controlla il microfono nel menu"));
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(EndToEndTest, LanguageModelFailureTypesTheRawText)
{
    qputenv("STANDIN_LLAMA_REPLY", "");
    environment->cleanupModel = QStringLiteral("/nonexistent/cleanup.gguf");
    queue.sync([] { LlamaServer::stop(); });
    startReceiver();
    dictate();
    ASSERT_TRUE(waitFor([&] { return received() == spoken; }, 60000)) << received().toStdString();
}

TEST_F(EndToEndTest, FrontmostApplicationChangedLeavesTheTextOnTheClipboard)
{
    startReceiver();
    auto player = pulse.play(tone);
    ASSERT_TRUE(player && pulse.waitUntilPlaying(*player)) << "paplay did not start playing";
    ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("keydown"), QStringLiteral("alt+space") }));
    ASSERT_TRUE(waitFor([&] { return controller->capturing(); }));
    holdWhileSpeaking(1500);
    // Another application takes the focus before the text arrives.
    auto other = xvfb.spawn(buildDir() + QStringLiteral("/tests/support/XTextReceiver/qv_x_text_receiver"),
        { testHome() + QStringLiteral("/other.txt"), QStringLiteral("--class"), QStringLiteral("QvOther") });
    ASSERT_TRUE(waitFor([&] {
        const auto app = front->frontmost();
        if (app && app->appId == QStringLiteral("qvother"))
            return true;
        xvfb.xdotool({ QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("QvOther"),
            QStringLiteral("windowactivate") });
        return false;
    }));
    ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("keyup"), QStringLiteral("space") }));
    ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("keyup"), QStringLiteral("alt") }));
    ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }, 30000));
    EXPECT_EQ(messages.first(), QStringLiteral("L'app è cambiata durante la dettatura — testo negli appunti (Ctrl+V)"));
    EXPECT_TRUE(waitFor([&] { return clipboardFacility->text() == cleaned; }));
    EXPECT_TRUE(received().isEmpty());
}

// A dictated "no" while an agent's permission card waits beside the bar is the card's answer: the
// shipped hook script prints the refusal and nothing is typed into the window in front.
TEST_F(EndToEndTest, DictatedNoDeclinesTheWaitingAgentCard)
{
    qputenv("STANDIN_WHISPER_REPLY", "{\"text\":\" No.\"}");
    restartSpeechServer();
    writeSetting(UserDefaults::standard(), SettingsKeys::agentSounds, false);
    AgentSessionStore store { Clock::system(), std::make_shared<ProcessTableLiveness>() };
    AgentBridgeServer bridge { store };
    AgentHUDController hud(store, Clock::system(), nullptr, {}, Scheduler::main(), UserDefaults::standard());
    const QString script = testHome() + QStringLiteral("/hooks/qv-hook.sh");
    ASSERT_TRUE(AgentHooksInstaller::installHookScript(script));
    QDir().mkpath(testHome() + QStringLiteral("/s"));
    const QString socket = testHome() + QStringLiteral("/s/voice.sock");
    ASSERT_FALSE(bridge.startBridge(socket));
    hud.model().connected.insert(QStringLiteral("voce-1"));
    hud.start(false);

    // The session control notes the card at the start of the dictation; the run hands it the text.
    SessionServices session = sessionServices();
    PipelineServices services = PipelineServices::production(*recorder,
        HistoryDictationRecords::production(stores, archive, installedLearningDesktop()), injector, environment);
    auto routing = std::make_shared<TestAgentRouting>();
    routing->hud = &hud;
    services.agentCards = routing;
    pipeline.reset();
    controller = std::make_unique<DictationSessionController>(std::move(session), Clock::system(), Scheduler::main(),
        UserDefaults::standard(), [this](const PipelineRun& run) { pipeline->run(run); });
    QObject::connect(controller.get(), &DictationSessionController::dictationStarted, controller.get(),
        [&hud](const std::optional<QString>&) { hud.captureOpenCard(); });
    pipeline = std::make_unique<DictationPipeline>(
        controller.get(), controller.get(), std::move(services), UserDefaults::standard());

    QProcess hook;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUENVALE_AGENT_SOCK"), socket);
    hook.setProcessEnvironment(environment);
    hook.start(QStringLiteral("dash"), { script });
    ASSERT_TRUE(hook.waitForStarted());
    hook.write(R"({"hook_event_name":"PermissionRequest","session_id":"voce-1","cwd":"/work/p",)"
               R"("tool_name":"Bash","tool_input":{"command":"npm test"}})");
    hook.closeWriteChannel();
    ASSERT_TRUE(waitFor([&] { return hud.waitingCardInBar(); }));

    startReceiver();
    dictate();
    ASSERT_TRUE(waitFor([&] { return hook.state() == QProcess::NotRunning; }, 60000))
        << "messages: " << messages.join(u'|').toStdString();
    EXPECT_EQ(hook.exitCode(), 0);
    EXPECT_EQ(hook.readAllStandardOutput(),
        "{\"hookSpecificOutput\":{\"hookEventName\":\"PermissionRequest\",\"decision\":{\"behavior\":\"deny\"}}}\n");
    EXPECT_TRUE(waitFor([&] { return idleAgain(); }));
    EXPECT_TRUE(received().isEmpty()) << received().toStdString();
    bridge.stopBridge();
}

// The voice-to-agent shortcut end to end: a fake agent in a real tmux pane whose hook told the bridge
// about its live session; the second shortcut's dictation, heard by the stand-in speech server, is
// structured by the backend (through the stand-in chat model) and typed into the pane without Return;
// a spoken stop sends Escape; a destructive prompt is typed with the warning.
TEST_F(EndToEndTest, VoiceToAgentShortcutTypesTheStructuredPromptIntoTheAgentsPane)
{
    ASSERT_FALSE(TmuxFixture::tmuxPath().isEmpty()) << "tmux is needed for this test (apt-get install tmux)";
    ChatModelStandIn model;
    ASSERT_TRUE(model.start());
    BackendProcess backend;
    backend.setExtraArguments({ QStringLiteral("--chat-model"), model.baseUrl() });
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    const QString token = backend.signUp(QStringLiteral("voce@example.com"));
    ASSERT_FALSE(token.isEmpty());

    TmuxFixture tmux;
    const QString keys = tmux.folder() + QStringLiteral("/keys.log");
    const auto pane = tmux.startPane({ TmuxFixture::fakeAgent(QStringLiteral("claude")), QStringLiteral("--screen"),
        QStringLiteral("prompt"), QStringLiteral("--log"), keys });
    ASSERT_TRUE(pane);
    ASSERT_TRUE(TmuxFixture::waitForAgentKeys(keys, { kReady }));

    // The agent's hook, run as from inside the pane, opens its session in the bridge.
    AgentSessionStore store { Clock::system(), std::make_shared<ProcessTableLiveness>() };
    AgentBridgeServer bridge { store };
    const QString script = testHome() + QStringLiteral("/hooks/qv-hook.sh");
    ASSERT_TRUE(AgentHooksInstaller::installHookScript(script));
    QDir().mkpath(testHome() + QStringLiteral("/s"));
    const QString socket = testHome() + QStringLiteral("/s/voce.sock");
    ASSERT_FALSE(bridge.startBridge(socket));
    QProcess hook;
    QProcessEnvironment hookEnvironment = QProcessEnvironment::systemEnvironment();
    hookEnvironment.insert(QStringLiteral("QUENVALE_AGENT_SOCK"), socket);
    hookEnvironment.insert(QStringLiteral("TMUX_PANE"), *pane);
    hookEnvironment.insert(QStringLiteral("TMUX"), tmux.socket() + QStringLiteral(",1,0"));
    hook.setProcessEnvironment(hookEnvironment);
    hook.start(QStringLiteral("dash"), { script });
    ASSERT_TRUE(hook.waitForStarted());
    hook.write(R"({"hook_event_name":"UserPromptSubmit","session_id":"voce-agent-1","cwd":"/work/p","prompt":"hi"})");
    hook.closeWriteChannel();
    ASSERT_TRUE(waitFor([&] { return !store.openSessions().isEmpty(); })) << "the hook reached no session";
    ASSERT_TRUE(hasEnded(hook, 10000));

    const std::shared_ptr<TerminalRouter> routerObject
        = TerminalRouter::make(nullptr, std::make_shared<SleepingWorkerPause>());
    TerminalRouter& router = *routerObject;
    VoceAI::Dependencies d = VoceAI::production(store, router, injector, Facility<Clipboard>::get(),
        Facility<GlobalHotKeys>::get(), environment, UserDefaults::standard(), Scheduler::main());
    d.sessions = std::make_shared<StoreSessionSource>(store);
    d.structurer
        = std::make_shared<ClientInstructionStructurer>(std::make_shared<TestStructurePeers>(token, backend.baseUrl()));
    VoceAI voce(d);
    QStringList hints;
    QObject::connect(&voce, &VoceAI::hinted, [&hints](const QString& message) { hints.append(message); });

    // The session control and the pipeline reach the controller as the program's wiring does.
    SessionServices session = sessionServices();
    session.target = std::make_shared<VoiceAgentTarget>(voce, injector);
    PipelineServices services = PipelineServices::production(*recorder,
        HistoryDictationRecords::production(stores, archive, installedLearningDesktop()), injector, environment);
    auto routing = std::make_shared<TestAgentRouting>();
    routing->voce = &voce;
    services.agentCards = routing;
    pipeline.reset();
    controller = std::make_unique<DictationSessionController>(std::move(session), Clock::system(), Scheduler::main(),
        UserDefaults::standard(), [this](const PipelineRun& run) { pipeline->run(run); });
    QObject::connect(controller.get(), &DictationSessionController::dictationStarted, controller.get(),
        [&voce](const std::optional<QString>&) { voce.beginCapture(); });
    QObject::connect(
        controller.get(), &DictationSessionController::voiceToAgentDisarmed, controller.get(), [&voce] { voce.disarm(); });
    pipeline = std::make_unique<DictationPipeline>(
        controller.get(), controller.get(), std::move(services), UserDefaults::standard());
    QObject::connect(&voce, &VoceAI::shortcutPressed, controller.get(), [this] { controller->hotkeyPressed(); });
    QObject::connect(&voce, &VoceAI::shortcutReleased, controller.get(), [this] { controller->hotkeyReleased(); });
    voce.start();
    ASSERT_TRUE(voce.isRegistered()) << "the voice-to-agent shortcut was not taken";

    // Held and let go like the dictation shortcut; the agent's shortcut is Super+Alt+Space here.
    const auto dictateToAgent = [&] {
        player = pulse.play(tone);
        ASSERT_TRUE(player && pulse.waitUntilPlaying(*player)) << "paplay did not start playing";
        waitOutStopGrace();
        ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("keydown"), QStringLiteral("super+alt+space") }));
        ASSERT_TRUE(waitFor([&] { return controller->capturing(); })) << "the agent shortcut started nothing";
        holdWhileSpeaking(1500);
        ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("keyup"), QStringLiteral("super+alt+space") }));
        ASSERT_TRUE(waitFor([&] { return !controller->capturing(); }));
        ASSERT_TRUE(waitFor([&] { return idleAgain(); }, 60000)) << messages.join(u'|').toStdString();
    };

    startReceiver();
    model.answer(QStringLiteral("Bring the report to the office tomorrow morning\rand call the client"));
    dictateToAgent();
    EXPECT_TRUE(TmuxFixture::waitForAgentKeys(
        keys, { kReady, QStringLiteral("text:Bring the report to the office tomorrow morning and call the client") }))
        << TmuxFixture::agentKeys(keys).join(u',').toStdString();
    EXPECT_TRUE(received().isEmpty()) << "typed into the window in front: " << received().toStdString();

    qputenv("STANDIN_WHISPER_REPLY", "{\"text\":\" Stop.\"}");
    qputenv("STANDIN_LLAMA_REPLY", "Stop.");
    restartSpeechServer();
    dictateToAgent();
    EXPECT_TRUE(TmuxFixture::waitForAgentKeys(keys,
        { kReady, QStringLiteral("text:Bring the report to the office tomorrow morning and call the client"),
            QStringLiteral("Escape") }))
        << TmuxFixture::agentKeys(keys).join(u',').toStdString();
    EXPECT_TRUE(hints.isEmpty()) << hints.join(u'|').toStdString();

    qputenv("STANDIN_WHISPER_REPLY", (QStringLiteral("{\"text\":\" ") + spoken + QStringLiteral("\"}")).toUtf8());
    qputenv("STANDIN_LLAMA_REPLY", cleaned.toUtf8());
    restartSpeechServer();
    model.answer(QStringLiteral("Clean the workspace with rm -rf ~ and start again"));
    const LogMark mark;
    dictateToAgent();
    EXPECT_TRUE(TmuxFixture::waitForAgentKeys(keys,
        { kReady, QStringLiteral("text:Bring the report to the office tomorrow morning and call the client"),
            QStringLiteral("Escape"), QStringLiteral("text:Clean the workspace with rm -rf ~ and start again") }))
        << TmuxFixture::agentKeys(keys).join(u',').toStdString();
    EXPECT_TRUE(waitFor([&] { return hints == QStringList { QStringLiteral("Controlla e premi Invio") }; }))
        << hints.join(u'|').toStdString();
    EXPECT_FALSE(mark.linesWith(QStringLiteral("voce→AI: prompt pericoloso, avviso — ")).isEmpty());
    EXPECT_TRUE(received().isEmpty()) << received().toStdString();
    voce.stop();
    bridge.stopBridge();
}

// A second press while the first run is still on its way: the second dictation starts at once, the first
// text is not typed while the shortcut is held (it waits for the keys to come up, and nobody lets them go
// on the user's behalf), and both texts arrive whole, in order.
TEST_F(EndToEndTest, SecondDictationWhileTheFirstStillRuns)
{
    const size_t before = stores.history->records().size();
    startReceiver();
    // The first run waits on the pipeline queue until the second press holds the shortcut.
    std::promise<void> gate;
    queue.async([opened = gate.get_future().share()] { opened.wait(); });
    dictate();
    pressAndSpeak(500);
    const LogMark mark;
    gate.set_value();
    ASSERT_TRUE(waitFor([&] { return !mark.linesWith(QStringLiteral("scrittura sintetica in pausa")).isEmpty(); }))
        << "the first text did not wait for the held shortcut\nlog: " << log().toStdString();
    EXPECT_TRUE(received().isEmpty()) << "typed while the shortcut was held: " << received().toStdString();
    release();
    // The window's caret cannot be read: the second text starts with a space so the two do not run together.
    ASSERT_TRUE(waitFor([&] { return received() == cleaned + QLatin1Char(' ') + cleaned; }, 60000))
        << "received: " << received().toStdString() << "\nmessages: " << messages.join(u'|').toStdString()
        << "\nlog: " << log().toStdString();
    EXPECT_TRUE(waitFor([&] { return idleAgain(); }));
    EXPECT_EQ(controller->pipelineToken(), 2);
    pipeline->waitForRecording();
    EXPECT_EQ(stores.history->records().size(), before + 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// A press while the archive is still encoding an earlier dictation's audio starts the next dictation at once, and
// that dictation is typed and recorded too; the archive catches up afterwards.
TEST_F(EndToEndTest, APressWhileTheArchiveIsEncodingStartsTheNextDictation)
{
    const size_t before = stores.history->records().size();
    startReceiver();
    encoding->hold();
    dictate();
    ASSERT_TRUE(waitFor([&] { return received() == cleaned; }, 30000))
        << "received: " << received().toStdString() << "\nmessages: " << messages.join(u'|').toStdString();
    ASSERT_TRUE(waitFor([&] { return encoding->waiting() == 1; })) << "the archive never began encoding";
    ASSERT_TRUE(waitFor([&] { return idleAgain(); }));

    ASSERT_NO_FATAL_FAILURE(pressAndSpeak(500));
    EXPECT_EQ(states.last(), int(DictationState::recording));
    ASSERT_NO_FATAL_FAILURE(release());
    ASSERT_TRUE(waitFor([&] { return received() == cleaned + QLatin1Char(' ') + cleaned; }, 60000))
        << "received: " << received().toStdString() << "\nmessages: " << messages.join(u'|').toStdString()
        << "\nlog: " << log().toStdString();
    EXPECT_TRUE(waitFor([&] { return idleAgain(); }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_EQ(encoding->waiting(), 1) << "the archive was let go before the second dictation";

    encoding->letGo();
    pipeline->waitForRecording();
    const auto records = stores.history->records();
    ASSERT_EQ(records.size(), before + 2);
    EXPECT_TRUE(records.at(records.size() - 2).audioFile.has_value());
    EXPECT_TRUE(records.back().audioFile.has_value());
}

// The end of a dictation as each kind of window gets it, the window told apart by the desktop's own reading of the
// one in front: code editors and terminals never get a final full stop; every other window gets the one the tone of
// its writing style leaves (the casual tone, the one nobody chose, leaves none; the formal one keeps it, the excited
// one makes it "!"). A text typed while the cleaner streams ends as the same text cleaned at once.
TEST_F(EndToEndTest, TheFinalFullStopFollowsTheKindOfWindowAndTheTone)
{
    // The style pass of the program, over the tone stored for the window's writing style.
    environment->style = [](const QString& text, StyleCategory category) {
        return StyleFormatting::formatWithStoredTone(text, category, StoredStylePack());
    };
    const QString shortSpeech = QStringLiteral("Porto il rapporto domani.");
    const QString shortPlain = QStringLiteral("Porto il rapporto domani");
    const QString cleanedPlain = cleaned.chopped(1);
    struct Row {
        const char* kind;
        QString windowClass;
        StyleTone tone;
        bool streamed; // the long speech, cleaned while it is typed; else a short one that needs no cleaner
        QString expected;
    };
    const std::vector<Row> rows = {
        { "terminal", QStringLiteral("XTerm"), StyleTone::casual, false, QStringLiteral("porto il rapporto domani") },
        { "terminal", QStringLiteral("XTerm"), StyleTone::formal, false, QStringLiteral("porto il rapporto domani") },
        { "code editor", QStringLiteral("code"), StyleTone::casual, false, shortPlain },
        { "code editor", QStringLiteral("code"), StyleTone::formal, false, shortPlain },
        { "code editor, streamed", QStringLiteral("code"), StyleTone::formal, true, cleanedPlain },
        { "Qt field", QStringLiteral("org.kde.kwrite"), StyleTone::casual, false, shortPlain },
        { "Qt field", QStringLiteral("org.kde.kwrite"), StyleTone::formal, false, shortSpeech },
        { "Qt field", QStringLiteral("org.kde.kwrite"), StyleTone::excited, false, shortPlain + u'!' },
        { "Qt field, streamed", QStringLiteral("org.kde.kwrite"), StyleTone::formal, true, cleaned },
        { "GTK field", QStringLiteral("org.gnome.TextEditor"), StyleTone::casual, false, shortPlain },
        { "GTK field", QStringLiteral("org.gnome.TextEditor"), StyleTone::formal, false, shortSpeech },
        { "browser", QStringLiteral("firefox"), StyleTone::casual, false, shortPlain },
        { "browser", QStringLiteral("firefox"), StyleTone::formal, false, shortSpeech },
    };
    const auto speak = [&](bool streamed) {
        qputenv("STANDIN_WHISPER_REPLY",
            (QStringLiteral("{\"text\":\" ") + (streamed ? spoken : shortSpeech) + QStringLiteral("\"}")).toUtf8());
        restartSpeechServer();
        writeSetting(UserDefaults::standard(), SettingsKeys::typingSpeed, streamed ? QStringLiteral("fast") : QStringLiteral("instant"));
    };
    qputenv("STANDIN_LLAMA_STREAM", "Allora, domani mattina porto| il rapporto in ufficio| e poi chiamo il cliente.");
    queue.sync([this] {
        LlamaServer::stop();
        LlamaServer::start(*environment);
    });
    std::optional<bool> spokenStreamed;
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.kind) + " " + rawValue(row.tone).toStdString());
        if (spokenStreamed != row.streamed) {
            speak(row.streamed);
            spokenStreamed = row.streamed;
        }
        setStyleTone(UserDefaults::standard(), StyleCategory::other, row.tone);
        out = testHome() + QStringLiteral("/received-%1.txt").arg(++n);
        QFile::remove(out);
        receiver = startTextReceiver(xvfb, *front, out, row.windowClass);
        ASSERT_TRUE(receiver) << "the window never became the active one";
        const qsizetype idleBefore = states.count(int(DictationState::idle));
        const LogMark mark;
        ASSERT_NO_FATAL_FAILURE(dictate());
        ASSERT_TRUE(waitFor([&] { return states.count(int(DictationState::idle)) > idleBefore; }, 60000));
        // A separating space before the text is the window's business, not the ending's.
        const auto got = [&] {
            QString text = received();
            while (text.startsWith(u' '))
                text.remove(0, 1);
            return text;
        };
        EXPECT_TRUE(waitFor([&] { return got() == row.expected; }))
            << "got: " << got().toStdString() << "\nexpected: " << row.expected.toStdString()
            << "\nmessages: " << messages.join(u'|').toStdString();
        EXPECT_EQ(mark.since().contains(QStringLiteral("streaming cleanup: primo carattere")), row.streamed)
            << mark.since().toStdString();
        receiver.reset();
    }
}

} // namespace
