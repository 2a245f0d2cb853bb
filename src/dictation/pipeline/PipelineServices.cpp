#include "dictation/pipeline/PipelineServices.h"
#include "personalization/StyleFormatting.h"

#include "core/AppFolders.h"
#include "core/Settings.h"
#include "core/SnippetsFile.h"
#include "dictation/AudioArchive.h"
#include "dictation/AudioRecorder.h"
#include "dictation/PlaceholderHiding.h"
#include "dictation/ProgressiveTyper.h"
#include "dictation/pipeline/DictationTermSets.h"
#include "dictation/pipeline/RawTranscriptFilters.h"
#include "engines/Cleaner.h"
#include "engines/SpeechRecognizer.h"
#include "engines/WhisperServer.h"
#include "history/LifetimeStatsStore.h"
#include "history/LifetimeSyncer.h"
#include "history/TranscriptionHistoryStore.h"
#include "learning/AfterDeliveryLearning.h"
#include "learning/Redictation.h"
#include "platform/Clipboard.h"
#include "platform/Facility.h"
#include "platform/Log.h"
#include "textproc/CurrentAccount.h"
#include "textproc/EmailLayout.h"
#include "textproc/HomophoneResolver.h"
#include "textproc/LearnedCorrections.h"
#include "textproc/SnippetExpander.h"
#include "textproc/TextCorrector.h"
#include "textproc/VoiceCommands.h"

#include <QDir>

AudioArchive& sharedAudioArchive()
{
    // Follows the signed-in account, as the history does.
    static AudioArchive archive([] { return QDir(userDataDirectory()).filePath(QStringLiteral("audio")); });
    return archive;
}

namespace {

LearnedCorrections::Rules activeLearnedRules()
{
    return LearnedCorrections::activeRules(DictationTermSets::current().learnedCorrectionsContext());
}

QString correctTerms(const QString& text, AppContext context)
{
    const DictationTermSets terms = DictationTermSets::current();
    const bool code = context == AppContext::code || context == AppContext::terminal;
    return TextCorrector::correct(text, terms.all(), terms.autoLowercased(), RawTranscriptFilters::isKnownWord, code, 0.34);
}

ProgressiveTyper::Corrections typerCorrections(AppContext context)
{
    ProgressiveTyper::Corrections corrections;
    corrections.replacePhrases = [](const QString& text) { return TextCorrector::replacePhrases(text, asrCorrections()); };
    corrections.correctTerms = [context](const QString& text) { return correctTerms(text, context); };
    const LearnedCorrections::Rules rules = activeLearnedRules();
    corrections.applyLearned = [rules](const QString& text, bool wholeText) {
        return LearnedCorrections::apply(text, rules, true, wholeText);
    };
    return corrections;
}

} // namespace

PipelineServices PipelineServices::production(AudioRecorder& recorder)
{
    PipelineServices s;
    AudioRecorder* r = &recorder;
    s.convertToWAV = [r](const QString& clip, QString* error) {
        AudioRecorder::Error e;
        auto wav = r->convertToWAV(clip, &e);
        if (!wav && error)
            *error = e.description;
        return wav;
    };
    s.transcribe = [](const QString& wav) { return SpeechRecognizer::transcribe(wav, false); };
    s.voiceActivityDetection = [] { return WhisperServer::vadActive(); };
    s.needsCleanup = [](const QString& text, AppContext context) {
        return Cleaner::needsCleanup(text, CleanupContext(int(AppContext::Value(context))));
    };
    s.clean = [](const QString& text, AppContext context, StyleCategory category) {
        return Cleaner::clean(text, CleanupContext(int(AppContext::Value(context))), category);
    };
    s.cleanStreaming = [](const QString& text, AppContext context, StyleCategory category,
                           const std::optional<QString>& target, std::function<void()> onFirstType) {
        auto typer = ProgressiveTyper::create(context, typerCorrections(context), target);
        typer->beforeFirstType = [target] { PlaceholderHiding::removePlaceholderSpace(target, QStringLiteral("prima del testo")); };
        typer->onFirstType = std::move(onFirstType);
        const auto outcome = Cleaner::cleanStreaming(text, CleanupContext(int(AppContext::Value(context))), category,
            [typer](const QString& delta) { typer->feed(delta); });
        StreamedCleanup result;
        result.skippedEngineLoading = Cleaner::skippedEngineLoading();
        if (!outcome) {
            typer->cancel();
            return result;
        }
        result.cleaned = outcome->text;
        result.incomplete = outcome->incomplete;
        // What is left to type gets the tone's ending; the typed part already went out.
        result.finalText = typer->finish(outcome->quoteOpened, [category](const QString& rest) {
            return StyleFormatting::finishEnding(rest, category, styleTone(category));
        });
        result.block = typer->block();
        return result;
    };

    s.dedupRepeatedWords = [](const QString& text) { return TextCorrector::dropRepeats(text); };
    s.voiceCommands = [](const QString& text, const QString& language) { return VoiceCommands::apply(text, language); };
    s.resolveHomophones = [](const QString& text) { return ::resolveHomophones(text); };
    s.loadSnippets = [] { return loadSnippetsFile(); };
    s.containsSnippetTrigger = [](const QString& text, const QMap<QString, QString>& snippets) {
        return SnippetExpander::containsTrigger(text, snippets);
    };
    s.finalCorrections = [](const QString& text, AppContext context) {
        QString out = TextCorrector::replacePhrases(text, asrCorrections());
        out = correctTerms(out, context);
        out = LearnedCorrections::apply(out, activeLearnedRules(), true, true);
        return ProgressiveTyper::dropSelfCorrectionComma(out);
    };
    s.adaptToContext = [](const QString& text, AppContext context) { return AppContext::adapt(text, context); };
    s.expandSnippets = [](const QString& text, const QMap<QString, QString>& snippets, const QDateTime& now) {
        return SnippetExpander::expand(text, snippets, now);
    };
    s.layoutEmail = [](const QString& text) { return ::layoutEmail(text); };
    s.formatTone = [](const QString& text, StyleCategory category) {
        return StyleFormatting::formatWithStoredTone(text, category);
    };
    s.adjustCaseToCaret = [](const QString& text, const QString& before) {
        return ::adjustCaseToCaret(text, before, DictationTermSets::current().all());
    };

    s.archiveAudio = [](const QString& wav, const QString& id) { return sharedAudioArchive().archiveAudio(wav, id); };
    s.appendHistory = [](const TranscriptionRecord& record) { TranscriptionHistoryStore::shared().append(record); };
    // What was learned from the history goes with it: clearing it resets the account's learned corrections.
    TranscriptionHistoryStore::shared().setOnCleared([] {
        LearnedCorrections::reset(CurrentAccount::learnedCorrectionsFile(), [] { Redictation::shared().reset(); });
    });
    s.afterDeliveryWatch = [learning = AfterDeliveryLearning::production()](const QString& finalText, const QString&,
                               const std::optional<QString>& target, const QString& dictationId, bool mayLearn,
                               PipelineServices::WatchEnded ended) {
        learning->watchAfterDelivery(finalText, target, dictationId, mayLearn, [ended](const RewardSignal& signal) {
            if (ended)
                ended(signal.kept, signal.editRatio);
        });
    };
    s.pruneArchive = [] {
        const auto references = TranscriptionHistoryStore::shared().audioReferences();
        if (!references) {
            qv::log(QStringLiteral("audio: cronologia non letta per intero, nessun file rimosso"));
            return;
        }
        QList<AudioArchive::RecordRef> refs;
        for (const auto& reference : *references)
            refs.append({ reference.id, reference.audioFile });
        sharedAudioArchive().pruneArchive(refs);
    };
    s.recordLifetimeStats = [](const TranscriptionRecord& record) {
        LifetimeStatsStore::shared().record(record);
        LifetimeSyncer::shared().schedulePush(20);
    };

    // No accessibility permission gates synthetic typing on X11; where typing cannot happen the
    // injector says so and the text goes to the clipboard.
    s.accessibilityTrusted = [] { return true; };
    s.injectionBlock = [](const std::optional<QString>& target) { return Injector::injectionBlock(target); };
    s.typeText = [](const QString& text, const std::optional<QString>& target, bool shiftReturn) {
        return Injector::typeText(text, target, shiftReturn);
    };
    s.setClipboard = [](const QString& text) { Facility<Clipboard>::get()->setText(text); };
    s.removePlaceholderSpace = [](const std::optional<QString>& target, const QString& reason) {
        PlaceholderHiding::removePlaceholderSpace(target, reason);
    };
    s.now = [] { return QDateTime::currentDateTime(); };
    return s;
}

SlotInventory PipelineServices::slotInventory() const
{
    // A structured binding of every member: a member added to the bundle must be
    // named here.
    const auto& [convertToWAV, transcribe, voiceActivityDetection, needsCleanup, clean, cleanStreaming,
        dedupRepeatedWords, voiceCommands, resolveHomophones, loadSnippets, containsSnippetTrigger, finalCorrections,
        adaptToContext, expandSnippets, layoutEmail, formatTone, adjustCaseToCaret, archiveAudio, appendHistory,
        pruneArchive, recordLifetimeStats, afterDeliveryWatch, enqueueSync, accessibilityTrusted, injectionBlock,
        typeText, deliverToAgent, agentCardWaiting, answerAgentCard, openAgentCardAtStart, answerOpenAgentCard,
        setClipboard, removePlaceholderSpace, now]
        = *this;
    return SlotInventory("PipelineServices")
        .slot("convertToWAV", convertToWAV)
        .slot("transcribe", transcribe)
        .slot("voiceActivityDetection", voiceActivityDetection)
        .slot("needsCleanup", needsCleanup)
        .slot("clean", clean)
        .slot("cleanStreaming", cleanStreaming)
        .slot("dedupRepeatedWords", dedupRepeatedWords)
        .slot("voiceCommands", voiceCommands)
        .slot("resolveHomophones", resolveHomophones)
        .slot("loadSnippets", loadSnippets)
        .slot("containsSnippetTrigger", containsSnippetTrigger)
        .slot("finalCorrections", finalCorrections)
        .slot("adaptToContext", adaptToContext)
        .slot("expandSnippets", expandSnippets)
        .slot("layoutEmail", layoutEmail)
        .slot("formatTone", formatTone)
        .slot("adjustCaseToCaret", adjustCaseToCaret)
        .slot("archiveAudio", archiveAudio)
        .slot("appendHistory", appendHistory)
        .slot("pruneArchive", pruneArchive)
        .slot("recordLifetimeStats", recordLifetimeStats)
        .slot("afterDeliveryWatch", afterDeliveryWatch)
        .slot("enqueueSync", enqueueSync)
        .slot("accessibilityTrusted", accessibilityTrusted)
        .slot("injectionBlock", injectionBlock)
        .slot("typeText", typeText)
        .slot("deliverToAgent", deliverToAgent)
        .slot("agentCardWaiting", agentCardWaiting)
        .slot("answerAgentCard", answerAgentCard)
        .slot("openAgentCardAtStart", openAgentCardAtStart)
        .slot("answerOpenAgentCard", answerOpenAgentCard)
        .slot("setClipboard", setClipboard)
        .slot("removePlaceholderSpace", removePlaceholderSpace)
        .slot("now", now);
}
