/*
 * Stands in for the services a delegate drives and lets a test play both sides. A test sets the
 * answer fields, hands the result of services() to the delegate, then reads the transcripts or
 * runs a captured callback to finish a session restore or an onboarding. services() uses
 * shared_from_this(), so a shared_ptr must already own the object, or the call throws
 * std::bad_weak_ptr. It also puts the current notifications and pipelineQueue into its result, so
 * a test that replaces either must do so before calling it.
 */
#pragma once

#include "app/shell/DelegateServices.h"
#include "platform/DispatchQueue.h"
#include "support/DictationStateName.h"

#include <QStringList>

#include <mutex>

// Every service the delegate drives, recording each call as one transcript line. Engine calls, which
// run on the pipeline queue, go to their own transcript so both stay in a deterministic order.
class FakeDelegateServices final : public EngineControl,
                                   public CaptureControl,
                                   public HistoryHooks,
                                   public AccountServices,
                                   public AudiosServices,
                                   public AgentServices,
                                   public HomeControl,
                                   public WindowControllers,
                                   public UpdaterControl,
                                   public LearningServices,
                                   public SoundCues,
                                   public TextPaster,
                                   public MicrophoneSource,
                                   public DesktopIntegration,
                                   public SelfTests,
                                   public std::enable_shared_from_this<FakeDelegateServices> {
public:
    // Shares this fake as every service.
    DelegateServices services();

    // Returns a copy taken under the lock, so a test can go through it while another thread is
    // still adding lines.
    QStringList calls() const;
    // A line appears here once the engine call has run, so a test has to let the pipeline queue
    // finish before it compares.
    QStringList engineCalls() const;
    // Empties both transcripts under one lock, but leaves the answers, the last sign-in values and
    // the captured callbacks as they were.
    void clear();

    // Answers.
    bool usableModel = true;
    // Like the other answers, this is read without the mutex, so set it before starting work that
    // may read it on another thread.
    bool localEngine = false;
    HotKeyInstall hotKey = HotKeyInstall::installed;
    // Answers both hasSignedInUser() and hasAuthToken(), so a user without a token cannot be set
    // up here.
    bool signedIn = true;
    bool administrator = false;
    // What the browser sign-in's exchange answers: none for a completed sign-in.
    std::optional<QString> signInFailure;
    // State and verifier of the latest completeSignIn(), kept here because its transcript line
    // carries just the code. Both are null until the first call.
    QString lastSignInState;
    QString lastSignInVerifier;
    std::optional<QString> lastText;
    std::optional<QString> updateVersion;
    // Returned in this order by inputDevices(). Empty by default, which stands for a computer with
    // no microphone.
    std::vector<MicrophoneDevice> mics;
    // Set by the test alone: setDefaultInput() records its call and leaves this value unchanged.
    std::optional<QString> defaultMic;
    bool soundSettings = true;
    bool hintCardVisible = false;
    bool connectPrompt = false;
    // Where the delegate's warnings are shown (the services' notifications).
    std::shared_ptr<DesktopNotifications> notifications = DesktopNotifications::makeNull();
    // The pipeline's queue the delegate starts the engines on.
    std::shared_ptr<DispatchQueue> pipelineQueue = std::make_shared<DispatchQueue>(QStringLiteral("quenvale.pipeline"));

    // Captured callbacks.
    std::function<void()> onboardingCompletion;
    // Kept by restoreSession() and not run there, so the test decides when the restore ends. It is
    // empty until that call, and running an empty std::function throws std::bad_function_call.
    std::function<void()> sessionRestored;
    std::function<void()> signInCardAction;
    // The delegate's own busy check, kept from the updater's start(), so a test can ask it at any
    // moment what the updater would be told.
    std::function<bool()> busyTest;
    std::function<void(const QString&)> voiceHint;

    // EngineControl
    void startSpeechServer() override { engine(QStringLiteral("startSpeechServer")); }
    // Goes to the engine transcript: interleaved with the main thread's calls, its place would
    // depend on thread timing.
    void stopSpeechServer() override { engine(QStringLiteral("stopSpeechServer")); }
    void startLanguageModelServer() override { engine(QStringLiteral("startLanguageModelServer")); }
    void stopLanguageModelServer() override { engine(QStringLiteral("stopLanguageModelServer")); }
    // A question answered from a field leaves no line, so transcripts don't change with how often
    // the delegate asks.
    bool needsLocalEngine() const override { return localEngine; }
    // Recorded in the main transcript, as is ensureVADModel(), although both belong to
    // EngineControl. Look for them in calls(), not engineCalls().
    void killOrphanServers() override { call(QStringLiteral("killOrphanServers")); }
    void ensureVADModel() override { call(QStringLiteral("ensureVADModel")); }
    bool hasUsableASRModel() const override { return usableModel; }
    // CaptureControl
    void purgeTempRecordings(int maxAgeSeconds) override
    {
        // The age is part of the line: a call with 3600 reads "purgeTempRecordings 3600".
        call(QStringLiteral("purgeTempRecordings %1").arg(maxAgeSeconds));
    }
    void restoreOutputAfterCrash() override { call(QStringLiteral("restoreOutputAfterCrash")); }
    void warmUpRecorder() override { call(QStringLiteral("warmUpRecorder")); }
    // A quarter is exact in binary floating point, so a test can compare the level for equality.
    float recorderLevel() const override { return 0.25f; }
    HotKeyInstall installHotKey() override
    {
        // Recorded before the answer is given, so a refused installation leaves the same line as a
        // successful one.
        call(QStringLiteral("installHotKey"));
        return hotKey;
    }
    QString hotKeyUnavailableReason() const override { return QStringLiteral("nessun server X"); }
    QString hotKeyLabel() const override { return QStringLiteral("Alt+Space"); }
    void installEventMonitors() override { call(QStringLiteral("installEventMonitors")); }
    void hotkeyPressed() override { call(QStringLiteral("hotkeyPressed")); }
    void hotkeyReleased() override { call(QStringLiteral("hotkeyReleased")); }
    void bareOptionPressed() override { call(QStringLiteral("bareOptionPressed")); }
    void sendBarePress() override { call(QStringLiteral("sendBarePress")); }
    void sendBareRelease() override { call(QStringLiteral("sendBareRelease")); }
    void sendOtherKey() override { call(QStringLiteral("sendOtherKey")); }
    void sendHotkeyUpThenBareRelease() override { call(QStringLiteral("sendHotkeyUpThenBareRelease")); }
    std::optional<QString> remoteDictation(const QString& command) override
    {
        // The word is recorded as it comes, without a check, and the answer is nullopt for every
        // command.
        call(QStringLiteral("remoteDictation ") + command);
        return std::nullopt;
    }
    void stopForGlobalSwitchOff() override { call(QStringLiteral("stopForGlobalSwitchOff")); }
    // HistoryHooks
    void launchedOrAccountChanged() override { call(QStringLiteral("history.launchedOrAccountChanged")); }
    void hookChangesToAudiosSync() override { call(QStringLiteral("hookChangesToAudiosSync")); }
    std::optional<QString> lastFinalText() const override { return lastText; }
    // AccountServices
    void refreshConnectorTermsIfDue(bool force) override
    {
        // A bool is formatted as a number: true gives "refreshConnectorTermsIfDue 1" and false
        // gives "refreshConnectorTermsIfDue 0". The other lines with a bool follow the same form.
        call(QStringLiteral("refreshConnectorTermsIfDue %1").arg(force));
    }
    void startMCPSync() override { call(QStringLiteral("startMCPSync")); }
    void restoreSession(std::function<void()> done) override
    {
        call(QStringLiteral("restoreSession"));
        sessionRestored = std::move(done);
    }
    bool hasSignedInUser() const override { return signedIn; }
    bool hasAuthToken() const override { return signedIn; }
    bool hasStoredAuthEmail() const override { return false; }
    bool signedInAsAdministrator() const override { return administrator; }
    void openSignIn() override { call(QStringLiteral("openSignIn")); }
    void completeSignIn(const QString& code, const QString& state, const QString& verifier,
        std::function<void(std::optional<QString>)> done) override
    {
        call(QStringLiteral("completeSignIn %1").arg(code));
        // State and verifier are stored before done runs, so the callback already sees the values
        // of this sign-in.
        lastSignInState = state;
        lastSignInVerifier = verifier;
        // Runs before completeSignIn() returns, unlike the restore callback, so its effects follow
        // the completeSignIn line directly in the transcript. An empty callback is skipped.
        if (done)
            done(signInFailure);
    }
    void startConnectivityMonitor() override { call(QStringLiteral("startConnectivityMonitor")); }
    void pingUsageIfDue() override { call(QStringLiteral("pingUsageIfDue")); }
    void startTeamDictionary() override { call(QStringLiteral("startTeamDictionary")); }
    // AudiosServices
    void startAudiosSync() override { call(QStringLiteral("startAudiosSync")); }
    void showAudiosSyncIntro() override { call(QStringLiteral("showAudiosSyncIntro")); }
    // AgentServices
    void refreshAgentMode() override { call(QStringLiteral("refreshAgentMode")); }
    void setVoiceHintHandler(std::function<void(const QString&)> showHint) override
    {
        call(QStringLiteral("setVoiceHintHandler"));
        voiceHint = std::move(showHint);
    }
    void noteDictationStart(const std::optional<QString>& target) override
    {
        // No target and an empty target give the same line, "noteDictationStart " with its
        // trailing space, which an expected transcript must include.
        call(QStringLiteral("noteDictationStart ") + target.value_or(QString()));
    }
    void disarmVoiceToAgent() override { call(QStringLiteral("disarmVoiceToAgent")); }
    // Answers that there is no plan, whatever the target, and leaves no line.
    std::optional<QString> voiceToAgentPlan(const std::optional<QString>&) override { return std::nullopt; }
    // HomeControl
    void setLevelProvider(std::function<float()>) override { call(QStringLiteral("setLevelProvider")); }
    void activateOverlayIfReady() override { call(QStringLiteral("activateOverlayIfReady")); }
    void applyNotchHover() override { call(QStringLiteral("applyNotchHover")); }
    void collapseNotchOnResign() override { call(QStringLiteral("collapseNotchOnResign")); }
    void showReadyCard() override { call(QStringLiteral("showReadyCard")); }
    void showTestHintPanel(const QString& kind) override { call(QStringLiteral("showTestHintPanel ") + kind); }
    void hideNotchNow() override { call(QStringLiteral("hideNotchNow")); }
    void setOnboardingHomeActivated(bool activated) override
    {
        call(QStringLiteral("setOnboardingHomeActivated %1").arg(activated));
    }
    void showSignInCard(bool hadSession, std::function<void()> signIn) override
    {
        call(QStringLiteral("showSignInCard %1").arg(hadSession));
        // Kept so that a test can press the card's sign-in button by calling signInCardAction.
        signInCardAction = std::move(signIn);
    }
    void showWelcomeCard() override { call(QStringLiteral("showWelcomeCard")); }
    void dismissHintCard() override { call(QStringLiteral("dismissHintCard")); }
    bool isHintCardVisible() const override { return hintCardVisible; }
    void showDictating() override { call(QStringLiteral("showDictating")); }
    void overlayRefresh() override { call(QStringLiteral("overlayRefresh")); }
    void showDictationFailed() override { call(QStringLiteral("showDictationFailed")); }
    void hideCaretIndicator() override { call(QStringLiteral("hideCaretIndicator")); }
    void setCaretWordCount(int words) override { call(QStringLiteral("setCaretWordCount %1").arg(words)); }
    bool agentConnectPromptShowing() const override { return connectPrompt; }
    void shakeAgentCard() override { call(QStringLiteral("shakeAgentCard")); }
    void presentState(DictationState state) override
    {
        call(QStringLiteral("presentState ") + dictationStateName(state));
    }
    // WindowControllers
    void showMainWindow() override { call(QStringLiteral("showMainWindow")); }
    void showSettings(const QString& page) override { call(QStringLiteral("showSettings ") + page); }
    void showOnboarding(std::function<void()> completion) override
    {
        call(QStringLiteral("showOnboarding"));
        // Shares one slot with replayOnboarding(): the later of the two calls replaces the
        // completion, and a test runs it to end the onboarding.
        onboardingCompletion = std::move(completion);
    }
    void replayOnboarding(std::function<void()> completion) override
    {
        call(QStringLiteral("replayOnboarding"));
        onboardingCompletion = std::move(completion);
    }
    // The completion is dropped here and in continueOnboardingAfterSignIn(), so
    // onboardingCompletion still holds what an earlier showOnboarding() or replayOnboarding()
    // left.
    void showSignInOnly(std::function<void()>) override { call(QStringLiteral("showSignInOnly")); }
    void continueOnboardingAfterSignIn(std::function<void()>) override
    {
        call(QStringLiteral("continueOnboardingAfterSignIn"));
    }
    // Stays false even after showOnboarding(), so the delegate is not told of an open onboarding
    // window.
    bool isOnboardingVisible() const override { return false; }
    void showFeedback() override { call(QStringLiteral("showFeedback")); }
    void showAnalytics() override { call(QStringLiteral("showAnalytics")); }
    void showAdminDashboard() override { call(QStringLiteral("showAdminDashboard")); }
    void hideWindowsForSignIn() override { call(QStringLiteral("hideWindowsForSignIn")); }
    void setAssistantOpen(bool open) override { call(QStringLiteral("setAssistantOpen %1").arg(open)); }
    // UpdaterControl
    void start(std::function<bool()> isBusy) override
    {
        // The prefix tells whose start this is, as "SelfImproveReviewer.start" does for the
        // learning services.
        call(QStringLiteral("Updater.start"));
        busyTest = std::move(isBusy);
    }
    std::optional<QString> availableVersion() const override { return updateVersion; }
    void offerAvailableUpdate() override { call(QStringLiteral("offerAvailableUpdate")); }
    void checkForUpdates() override { call(QStringLiteral("checkForUpdates")); }
    void showWhatsNew() override { call(QStringLiteral("showWhatsNew")); }
    // LearningServices
    void startSelfImproveReviewer() override { call(QStringLiteral("SelfImproveReviewer.start")); }
    // SoundCues
    void play(const QString& cue, const QString& moment) override
    {
        // Both values go in with one arg() call, so a "%2" inside the cue would stay plain text
        // and not be taken for the place of the moment.
        call(QStringLiteral("play %1 %2").arg(cue, moment));
    }
    // TextPaster
    void pasteText(const QString& text) override { call(QStringLiteral("pasteText ") + text); }
    // MicrophoneSource
    std::vector<MicrophoneDevice> inputDevices() override { return mics; }
    std::optional<QString> defaultInputId() override { return defaultMic; }
    bool setDefaultInput(const QString& id) override
    {
        // Reports success for any identifier, but defaultInputId() goes on answering defaultMic. A
        // test that needs the change to show must set that field itself.
        call(QStringLiteral("setDefaultInput ") + id);
        return true;
    }
    // DesktopIntegration
    void openUrl(const QUrl& url) override { call(QStringLiteral("openUrl ") + url.toString()); }
    bool openSoundSettings() override
    {
        // The line is written whether or not the settings open; soundSettings decides just the
        // answer.
        call(QStringLiteral("openSoundSettings"));
        return soundSettings;
    }
    // Only the title is recorded, so a changed explanation text does not alter the transcript.
    void explain(const QString& title, const QString&) override { call(QStringLiteral("explain ") + title); }
    bool microphoneAccessible() override { return true; }
    // Fixed at false while the microphone is fixed at accessible, so tests with this fake run as
    // on a desktop without usable accessibility.
    bool accessibilityUsable() override { return false; }
    // SelfTests
    void runSoundSelfTest() override { call(QStringLiteral("runSoundSelfTest")); }
    void runHotkeySelfTest() override { call(QStringLiteral("runHotkeySelfTest")); }

private:
    // Const although it appends, which is why the lists are mutable. It takes the mutex itself, so
    // it must not be called with m_mutex held: std::mutex is not recursive.
    void call(const QString& line) const;
    void engine(const QString& line) const;

    // Guards the two transcripts and nothing else; answers and captured callbacks are outside it.
    // Mutable because the const readers lock it too.
    mutable std::mutex m_mutex;
    mutable QStringList m_calls;
    mutable QStringList m_engineCalls;
};
