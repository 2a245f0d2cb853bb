#include "dictation/pipeline/SessionServices.h"

#include "core/AppFolders.h"
#include "core/Settings.h"
#include "dictation/MusicMuter.h"
#include "dictation/PlaceholderHiding.h"
#include "engines/Cleaner.h"
#include "platform/DispatchQueue.h"
#include "platform/Facility.h"
#include "platform/FrontmostApplication.h"
#include "platform/Log.h"
#include "personalization/StyleFormatting.h"

#include <QThreadPool>

SessionServices SessionServices::production(AudioRecorder& recorder, DispatchQueue& pipelineQueue)
{
    SessionServices s;
    AudioRecorder* r = &recorder;
    DispatchQueue* queue = &pipelineQueue;
    s.startRecording = [r] { return r->startRecording(); };
    s.stopRecording = [r] { return r->stopRecording(); };
    s.warmUpRecorder = [r] { QThreadPool::globalInstance()->start([r] { r->warmUpEngine(); }); };
    s.muteOutput = [] { MusicMuter::muteOutputForDictation(); };
    s.restoreOutput = [] { MusicMuter::restoreOutputMute(); };
    s.warmUpCleaner = [queue] { queue->async([] { Cleaner::warmUp(); }); };
    s.hasUsableASRModel = [] { return ::hasUsableASRModel(); };
    s.welcomeShown = [] { return restingHintWelcomeShown(); };
    // X11 has no protected-input mode that hides keys from other clients the way Secure Event Input does.
    s.secureInputEnabled = [] { return false; };
    s.frontmostApplication = []() -> std::optional<QString> {
        const auto app = Facility<FrontmostApplication>::get()->frontmost();
        if (!app || app->appId.isEmpty())
            return std::nullopt;
        return app->appId;
    };
    s.textBeforeCaret = [] { return focusedTextBeforeCaret(); };
    s.removePlaceholderSpace = [](const std::optional<QString>& target, const QString& reason) {
        PlaceholderHiding::removePlaceholderSpace(target, reason);
    };
    s.queuePipeline = [queue](std::function<void()> work) { queue->async(std::move(work)); };
    s.styleCategory = [](const std::optional<QString>& target) { return StyleFormatting::categoryForBundleID(target); };
    return s;
}

namespace {
template <class Seam, class Answer> void fill(Seam& seam, const char* name, QStringList& names, Answer answer)
{
    if (seam)
        return;
    seam = std::move(answer);
    names.append(QLatin1String(name));
}
} // namespace

QStringList SessionServices::fillEmptyWithNullAnswers()
{
    QStringList names;
    fill(startRecording, "startRecording", names, []() -> std::optional<AudioRecorder::Error> {
        return AudioRecorder::Error { -1, QStringLiteral("registratore non collegato") };
    });
    fill(stopRecording, "stopRecording", names, [] { return AudioRecorder::StopOutcome {}; });
    fill(warmUpRecorder, "warmUpRecorder", names, [] {});
    fill(muteOutput, "muteOutput", names, [] {});
    fill(restoreOutput, "restoreOutput", names, [] {});
    fill(warmUpCleaner, "warmUpCleaner", names, [] {});
    fill(agentConnectPromptShowing, "agentConnectPromptShowing", names, [] { return false; });
    fill(hasAuthToken, "hasAuthToken", names, [] { return false; });
    fill(welcomeShown, "welcomeShown", names, [] { return restingHintWelcomeShown(); });
    fill(hasUsableASRModel, "hasUsableASRModel", names, [] { return false; });
    fill(frontmostApplication, "frontmostApplication", names, [] { return std::optional<QString>(); });
    fill(secureInputEnabled, "secureInputEnabled", names, [] { return false; });
    fill(onboardingOwnsDictationKeys, "onboardingOwnsDictationKeys", names, [] { return false; });
    fill(textBeforeCaret, "textBeforeCaret", names, [] { return std::optional<QString>(); });
    fill(styleCategory, "styleCategory", names, [](const std::optional<QString>&) { return StyleCategory::other; });
    fill(voiceToAgentPlan, "voiceToAgentPlan", names,
        [](const std::optional<QString>&) { return std::optional<QString>(); });
    fill(setState, "setState", names, [](AppDelegateState) {});
    fill(overlayRefresh, "overlayRefresh", names, [] {});
    fill(showDictating, "showDictating", names, [] {});
    fill(showStatusWarning, "showStatusWarning", names,
        [](const QString& title, const QString& message) { qv::log(title + QStringLiteral(": ") + message); });
    fill(showDictationFailed, "showDictationFailed", names, [] {});
    fill(playSound, "playSound", names, [](const QString&, const QString&) {});
    fill(showSignInCard, "showSignInCard", names, [] {});
    fill(showWelcomeCard, "showWelcomeCard", names, [] {});
    fill(shakeAgentCard, "shakeAgentCard", names, [] {});
    fill(openSettings, "openSettings", names, [] {});
    fill(hideCaretIndicator, "hideCaretIndicator", names, [] {});
    fill(setCaretWordCount, "setCaretWordCount", names, [](int) {});
    fill(removePlaceholderSpace, "removePlaceholderSpace", names, [](const std::optional<QString>&, const QString&) {});
    fill(queuePipeline, "queuePipeline", names, [](std::function<void()> work) { work(); });
    return names;
}

QStringList SessionServices::emptySeams() const
{
    SessionServices copy = *this;
    return copy.fillEmptyWithNullAnswers();
}

SlotInventory SessionServices::slotInventory() const
{
    // A structured binding of every member: a member added to the bundle must be
    // named here.
    const auto& [startRecording, stopRecording, warmUpRecorder, muteOutput, restoreOutput, warmUpCleaner,
        agentConnectPromptShowing, hasAuthToken, welcomeShown, hasUsableASRModel, frontmostApplication,
        secureInputEnabled, onboardingOwnsDictationKeys, textBeforeCaret, styleCategory, voiceToAgentPlan, setState,
        overlayRefresh, showDictating, showStatusWarning, showDictationFailed, playSound, showSignInCard, showWelcomeCard, shakeAgentCard,
        openSettings, hideCaretIndicator, setCaretWordCount, removePlaceholderSpace, queuePipeline]
        = *this;
    return SlotInventory("SessionServices")
        .slot("startRecording", startRecording)
        .slot("stopRecording", stopRecording)
        .slot("warmUpRecorder", warmUpRecorder)
        .slot("muteOutput", muteOutput)
        .slot("restoreOutput", restoreOutput)
        .slot("warmUpCleaner", warmUpCleaner)
        .slot("agentConnectPromptShowing", agentConnectPromptShowing)
        .slot("hasAuthToken", hasAuthToken)
        .slot("welcomeShown", welcomeShown)
        .slot("hasUsableASRModel", hasUsableASRModel)
        .slot("frontmostApplication", frontmostApplication)
        .slot("secureInputEnabled", secureInputEnabled)
        .slot("onboardingOwnsDictationKeys", onboardingOwnsDictationKeys)
        .slot("textBeforeCaret", textBeforeCaret)
        .slot("styleCategory", styleCategory)
        .slot("voiceToAgentPlan", voiceToAgentPlan)
        .slot("setState", setState)
        .slot("overlayRefresh", overlayRefresh)
        .slot("showDictating", showDictating)
        .slot("showStatusWarning", showStatusWarning)
        .slot("showDictationFailed", showDictationFailed)
        .slot("playSound", playSound)
        .slot("showSignInCard", showSignInCard)
        .slot("showWelcomeCard", showWelcomeCard)
        .slot("shakeAgentCard", shakeAgentCard)
        .slot("openSettings", openSettings)
        .slot("hideCaretIndicator", hideCaretIndicator)
        .slot("setCaretWordCount", setCaretWordCount)
        .slot("removePlaceholderSpace", removePlaceholderSpace)
        .slot("queuePipeline", queuePipeline);
}
