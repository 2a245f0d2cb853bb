/*
 * Puts the recorder's conversion, the recognizer and the cleaner behind one engine interface,
 * mostly by forwarding calls with the environment held here. cleanStreaming does more: the
 * cleaner's pieces feed a typer as they arrive, and the typer is then finished or cancelled
 * according to the outcome. The injector, style pack and environment are shared, while the
 * recorder is only referenced.
 */
#include "dictation/pipeline/ServerTranscriptionEngine.h"

#include "core/AppFolders.h"
#include "core/Settings.h"
#include "dictation/AudioRecorder.h"
#include "dictation/PlaceholderHiding.h"
#include "dictation/ProgressiveTyper.h"
#include "dictation/pipeline/AccountTypingCorrections.h"
#include "engines/Cleaner.h"
#include "engines/EngineEnvironment.h"
#include "engines/SpeechRecognizer.h"
#include "engines/WhisperServer.h"
#include "personalization/StyleFormatting.h"

ServerTranscriptionEngine::ServerTranscriptionEngine(AudioRecorder& recorder,
    std::shared_ptr<const StylePackView> stylePack, std::shared_ptr<Injector> injector,
    std::shared_ptr<const EngineEnvironment> environment)
    : m_recorder(recorder)
    , m_stylePack(std::move(stylePack))
    , m_injector(std::move(injector))
    , m_environment(std::move(environment))
{
}

std::optional<QString> ServerTranscriptionEngine::convertToWAV(const QString& clip, QString* error)
{
    AudioRecorder::Error e;
    auto wav = m_recorder.convertToWAV(clip, &e);
    // The caller's error is written only on failure, and may be null when the reason is not
    // wanted.
    if (!wav && error)
        *error = e.description;
    return wav;
}

RecognitionResult ServerTranscriptionEngine::transcribe(const QString& wav)
{
    return SpeechRecognizer::transcribe(m_environment, wav, false);
}

bool ServerTranscriptionEngine::voiceActivityDetection() const
{
    return WhisperServer::vadActive();
}

bool ServerTranscriptionEngine::needsCleanup(const QString& text, AppContext context)
{
    // The context crosses over by its number, so AppContext and CleanupContext must keep matching
    // values; a reordering in one of them would still compile.
    return Cleaner::needsCleanup(m_environment->defaults(), text, CleanupContext(int(AppContext::Value(context))));
}

QString ServerTranscriptionEngine::clean(const QString& text, AppContext context, StyleCategory category)
{
    return Cleaner::clean(*m_environment, text, CleanupContext(int(AppContext::Value(context))), category);
}

StreamedCleanup ServerTranscriptionEngine::cleanStreaming(const QString& text, AppContext context,
    StyleCategory category, const std::optional<QString>& target, std::function<void()> onFirstType)
{
    // The callback that removes the placeholder space holds its own copies of the target and the
    // injector, so it depends neither on the caller's reference nor on this object.
    auto typer = ProgressiveTyper::create(
        m_injector, context, std::make_shared<AccountTypingCorrections>(m_environment->defaults(), context), target,
        [target, injector = m_injector] {
            PlaceholderHiding::removePlaceholderSpace(*injector, target, QStringLiteral("prima del testo"));
        },
        std::move(onFirstType));
    const auto outcome = Cleaner::cleanStreaming(*m_environment, text, CleanupContext(int(AppContext::Value(context))),
        category, [typer](const QString& delta) { typer->feed(delta); });
    StreamedCleanup result;
    // Read before the outcome is checked, so a failed cleanup also reports whether it was skipped
    // because the engine was loading.
    result.skippedEngineLoading = Cleaner::skippedEngineLoading();
    // On failure the typer is cancelled, not finished, and the result carries nothing but the
    // loading flag.
    if (!outcome) {
        typer->cancel();
        return result;
    }
    result.cleaned = outcome->text;
    result.incomplete = outcome->incomplete;
    // What is left to type gets the tone's ending; the typed part already went out.
    result.finalText = typer->finish(outcome->quoteOpened, [category, pack = m_stylePack, environment = m_environment](const QString& rest) {
        return StyleFormatting::finishEnding(rest, category, styleTone(environment->defaults(), category, *pack));
    });
    // Asked for only after finish, which may still have text to type, so that a block met there is
    // reported too.
    result.block = typer->block();
    return result;
}
