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
#include "platform/Clock.h"
#include "platform/Facility.h"
#include "platform/FrontmostApplication.h"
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

ServerTranscriptionEngine::ServerTranscriptionEngine(AudioRecorder& recorder)
    : m_recorder(recorder)
{
}

std::optional<QString> ServerTranscriptionEngine::convertToWAV(const QString& clip, QString* error)
{
    AudioRecorder::Error e;
    auto wav = m_recorder.convertToWAV(clip, &e);
    if (!wav && error)
        *error = e.description;
    return wav;
}

RecognitionResult ServerTranscriptionEngine::transcribe(const QString& wav)
{
    return SpeechRecognizer::transcribe(wav, false);
}

bool ServerTranscriptionEngine::voiceActivityDetection() const
{
    return WhisperServer::vadActive();
}

bool ServerTranscriptionEngine::needsCleanup(const QString& text, AppContext context)
{
    return Cleaner::needsCleanup(text, CleanupContext(int(AppContext::Value(context))));
}

QString ServerTranscriptionEngine::clean(const QString& text, AppContext context, StyleCategory category)
{
    return Cleaner::clean(text, CleanupContext(int(AppContext::Value(context))), category);
}

StreamedCleanup ServerTranscriptionEngine::cleanStreaming(const QString& text, AppContext context,
    StyleCategory category, const std::optional<QString>& target, std::function<void()> onFirstType)
{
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
}

TextTransforms TextTransforms::production()
{
    TextTransforms s;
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
    return s;
}

SlotInventory TextTransforms::slotInventory() const
{
    // A structured binding of every member: a member added to the bundle must be named here.
    const auto& [dedupRepeatedWords, voiceCommands, resolveHomophones, loadSnippets, containsSnippetTrigger,
        finalCorrections, adaptToContext, expandSnippets, layoutEmail, formatTone, adjustCaseToCaret]
        = *this;
    return SlotInventory("TextTransforms")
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
        .slot("adjustCaseToCaret", adjustCaseToCaret);
}

HistoryDictationRecords::HistoryDictationRecords()
    : m_learning(AfterDeliveryLearning::production())
{
    // What was learned from the history goes with it: clearing it resets the account's learned corrections.
    TranscriptionHistoryStore::shared().setOnCleared([] {
        LearnedCorrections::reset(CurrentAccount::learnedCorrectionsFile(), [] { Redictation::shared().reset(); });
    });
}

std::optional<QString> HistoryDictationRecords::archiveAudio(const QString& wav, const QString& id)
{
    return sharedAudioArchive().archiveAudio(wav, id);
}

void HistoryDictationRecords::appendHistory(const TranscriptionRecord& record)
{
    TranscriptionHistoryStore::shared().append(record);
}

void HistoryDictationRecords::updateHistory(const TranscriptionRecord& record)
{
    (void)TranscriptionHistoryStore::shared().update(record);
}

void HistoryDictationRecords::pruneArchive()
{
    const auto references = TranscriptionHistoryStore::shared().audioReferences();
    if (!references) {
        qv::log(QStringLiteral("audio: cronologia non letta per intero, nessun file rimosso"));
        return;
    }
    QList<AudioArchive::RecordRef> refs;
    for (const auto& reference : *references)
        refs.append({ reference.id, reference.audioFile });
    sharedAudioArchive().pruneArchive(refs);
}

void HistoryDictationRecords::recordLifetimeStats(const TranscriptionRecord& record)
{
    LifetimeStatsStore::shared().record(record);
    LifetimeSyncer::shared().schedulePush(20);
}

void HistoryDictationRecords::afterDeliveryWatch(const QString& finalText, const QString&,
    const std::optional<QString>& target, const QString& dictationId, bool mayLearn, WatchEnded ended)
{
    m_learning->watchAfterDelivery(finalText, target, dictationId, mayLearn, [ended](const RewardSignal& signal) {
        if (ended)
            ended(signal.kept, signal.editRatio);
    });
}

bool InjectorTextDelivery::accessibilityTrusted() const
{
    // No accessibility permission gates synthetic typing on X11; where typing cannot happen the
    // injector says so and the text goes to the clipboard.
    return true;
}

std::optional<Injector::Block> InjectorTextDelivery::injectionBlock(const std::optional<QString>& target)
{
    return Injector::injectionBlock(target);
}

std::optional<Injector::Block> InjectorTextDelivery::typeText(
    const QString& text, const std::optional<QString>& target, bool shiftReturn)
{
    return Injector::typeText(text, target, shiftReturn);
}

std::optional<quint64> InjectorTextDelivery::targetWindow()
{
    const auto app = Facility<FrontmostApplication>::get()->frontmost();
    if (!app || app->windowId == 0)
        return std::nullopt;
    // The X server gives a closed client's ids to the next client: a new terminal's window can have the id of
    // the one just closed. Its process tells them apart.
    return app->windowId ^ (quint64(app->pid) << 40);
}

void InjectorTextDelivery::setClipboard(const QString& text)
{
    Facility<Clipboard>::get()->setText(text);
}

void InjectorTextDelivery::removePlaceholderSpace(const std::optional<QString>& target, const QString& reason)
{
    PlaceholderHiding::removePlaceholderSpace(target, reason);
}

PipelineServices PipelineServices::production(AudioRecorder& recorder)
{
    PipelineServices s;
    s.engine = std::make_shared<ServerTranscriptionEngine>(recorder);
    s.transforms = TextTransforms::production();
    s.records = std::make_shared<HistoryDictationRecords>();
    s.delivery = std::make_shared<InjectorTextDelivery>();
    s.clock = &Clock::system();
    return s;
}

QStringList PipelineServices::fillEmptyWithNulls()
{
    QStringList names;
    fillEmptyRole<NullTranscriptionEngine>(engine, "engine", names);
    fillEmptyRole<NullDictationRecords>(records, "records", names);
    fillEmptyRole<NullTextDelivery>(delivery, "delivery", names);
    fillEmptyRole<NullAgentCardRouting>(agentCards, "agentCards", names);
    if (!clock) {
        clock = &Clock::system();
        names.append(QStringLiteral("clock"));
    }
    return names;
}

SlotInventory PipelineServices::slotInventory() const
{
    // A structured binding of every member: a member added to the bundle must be named here.
    const auto& [engine, transforms, records, delivery, agentCards, clock] = *this;
    return SlotInventory("PipelineServices")
        .role("engine", engine)
        .nested("transforms", transforms.slotInventory())
        .role("records", records)
        .role("delivery", delivery)
        .role("agentCards", agentCards)
        .slot("clock", clock);
}
