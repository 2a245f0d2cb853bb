/*
 * Takes a recorded clip to text in the user's window: converts and recognises it, filters and
 * cleans the transcript, delivers the result, then files it in the history. A Values object
 * carries the run's state between steps, and a step that returns false has ended the run. The work
 * stays on the caller's thread, while state changes, messages and clipboard writes are posted
 * through onMain. The run's token is compared with the host's before the state is set, so an
 * overtaken run leaves a newer one's state alone. An ordinary dictation that cannot be typed goes
 * to the clipboard.
 */
#include "dictation/pipeline/DictationPipeline.h"
#include "dictation/pipeline/SeparatingSpace.h"

#include "core/SettingsKeys.h"

#include "core/Localization.h"
#include "core/DictationSettings.h"
#include "core/Settings.h"
#include "dictation/pipeline/DictationReprocessor.h"
#include "dictation/pipeline/DictationUi.h"
#include "dictation/pipeline/PipelineHost.h"
#include "dictation/pipeline/RawTranscriptFilters.h"
#include "dictation/pipeline/RecognitionFailureText.h"
#include "dictation/pipeline/RecentContext.h"
#include "dictation/pipeline/TranscriptTransforms.h"
#include "dictation/pipeline/UnarchivedClips.h"
#include "platform/DispatchQueue.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <thread>

namespace {

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

QString keptForRetryNote()
{
    return translate(QStringLiteral(" — audio salvato nella cronologia: «Ritrascrivi» per riprovare"),
        QStringLiteral(" — audio saved in your history: \"Retry transcript\" to try again"));
}

QString waitingForDiskNote()
{
    return translate(QStringLiteral(" — audio tenuto finché il disco lo permette, poi salvato nella cronologia"),
        QStringLiteral(" — audio kept until the disk allows, then saved in your history"));
}

QString nothingHeardMessage()
{
    return translate(QStringLiteral("Non ho sentito nulla — controlla il microfono nel menu"),
        QStringLiteral("I didn't hear anything — check the microphone in the menu"));
}

// The clipboard messages name the keys that paste in the target: Ctrl+Shift+V in a terminal, Ctrl+V elsewhere.
QString cleanupInterruptedMessage(const std::optional<QString>& target)
{
    const QString keys = Injector::pasteKeyLabel(target);
    return translate(QStringLiteral("Pulizia interrotta — testo integrale negli appunti (%1)").arg(keys),
        QStringLiteral("Cleanup interrupted — full text is in your clipboard (%1)").arg(keys));
}

QString blockMessage(const Injector::Block& block, const std::optional<QString>& target)
{
    const QString keys = Injector::pasteKeyLabel(target);
    // cannotType leaves the switch for the general message below, so a kind without a text of its
    // own still gets an answer that names the clipboard.
    switch (block.kind) {
    case Injector::Block::Kind::secureInput:
        return translate(QStringLiteral("Campo protetto (Secure Input) — testo negli appunti (%1)").arg(keys),
            QStringLiteral("Protected field (Secure Input) — text is in your clipboard (%1)").arg(keys));
    case Injector::Block::Kind::appChanged:
        return translate(QStringLiteral("L'app è cambiata durante la dettatura — testo negli appunti (%1)").arg(keys),
            QStringLiteral("The target app changed during dictation — text is in your clipboard (%1)").arg(keys));
    case Injector::Block::Kind::cannotType:
        break;
    }
    // Linux has places where synthetic typing cannot reach (Wayland, no X server): say so, never pretend. The
    // platform's reason is written for the log (which has it), not in the interface language.
    return translate(QStringLiteral("Non riesco a scrivere qui — testo negli appunti (%1)").arg(keys),
        QStringLiteral("Couldn't type here — text is in your clipboard (%1)").arg(keys));
}

// A typing cut short: the message says how much of the text is in the window, so that only the rest is pasted.
QString partialTypingMessage(
    const Injector::Block& block, qsizetype typed, qsizetype total, const std::optional<QString>& target)
{
    // With 12 of 40 characters typed, the message says "the first 12 of 40". QString::arg fills
    // the lowest marker left, so the calls must keep the order typed, total, keys.
    const QString keys = Injector::pasteKeyLabel(target);
    if (block.focusMoved)
        return translate(QStringLiteral("Il focus è passato a un'altra finestra — scritti i primi %1 di %2 caratteri, "
                                        "il resto è negli appunti (%3)")
                             .arg(typed)
                             .arg(total)
                             .arg(keys),
            QStringLiteral("The focus moved to another window — the first %1 of %2 characters were typed, the rest "
                           "is in your clipboard (%3)")
                .arg(typed)
                .arg(total)
                .arg(keys));
    return translate(
        QStringLiteral("Scrittura interrotta — scritti i primi %1 di %2 caratteri, il resto è negli appunti (%3)")
            .arg(typed)
            .arg(total)
            .arg(keys),
        QStringLiteral("Typing stopped — the first %1 of %2 characters were typed, the rest is in your clipboard (%3)")
            .arg(typed)
            .arg(total)
            .arg(keys));
}

// Lower-cased, diacritic-folded words of four or more letters or digits.
QSet<QString> contentWords(const QString& text)
{
    // Used to compare two texts regardless of case, accents and order. "Ciao, è già perché" gives
    // "ciao" and "perche": "è" and "già" are too short, and a repeated word counts once because
    // the result is a set.
    QSet<QString> out;
    QString word;
    auto close = [&] {
        // The length is measured before the folding, in UTF-16 units, so an accent stored as a
        // separate combining mark counts towards the four.
        if (word.size() >= 4)
            out.insert(Text::foldDiacritics(word));
        word.clear();
    };
    const QString lower = text.toLower();
    for (const QChar ch : lower) {
        // Combining marks belong to the word; otherwise a decomposed accent would cut a word in
        // two and the halves would match nothing in the other text.
        if (ch.isLetterOrNumber() || ch.isMark())
            word.append(ch);
        else
            close();
    }
    // The last word has no separator after it, so without this call a text ending in a letter
    // would lose it.
    close();
    return out;
}

} // namespace

// The state of one run, created in run() and filled step by step. It lives only as long as that
// call, so whatever is posted to another thread must copy what it needs from here.
struct DictationPipeline::Values {
    PipelineRun in;
    // Empty until the conversion succeeds; later steps take an empty value to mean that there is
    // no WAV to archive or delete.
    std::optional<QString> wav;
    QString raw;
    QString filtered;
    QString cleaned;
    QString finalText;
    // True once the cleaned text has been typed while it was produced. The final text is then
    // fixed: run() skips finalText() and deliver() skips the typing.
    bool streamed = false;
    // The accessibility permission as prepareCleanup() found it; the streaming decision and the
    // delivery both use this one reading.
    bool trusted = false;
    bool snippetTrigger = false;
    // What the text transforms work with besides the text.
    TranscriptTransforms::StepInput steps;
    QString dictationId;
    bool debug = false;
    std::optional<TranscriptionRecord> record; // what the history keeps of a run with a final text
    // Stays empty when no edit watch is due. deliver() posts it only after a completed delivery,
    // so a refused or interrupted text is not watched.
    std::function<void()> afterDelivery;
    bool ended = false;
};

DictationPipeline::DictationPipeline(
    QObject* context, PipelineHost* host, PipelineServices services, const UserDefaults& defaults)
    : m_context(context)
    , m_host(host)
    , m_services(std::move(services))
    , m_defaults(defaults)
    , m_recordQueue(std::make_unique<DispatchQueue>(QStringLiteral("quenvale.dictation-record")))
{
    // The gaps must be filled before the next line, which hands the records service to
    // UnarchivedClips. The member is used because the parameter has been moved from.
    const QStringList empty = m_services.fillEmptyWithNulls();
    m_unarchived = std::make_shared<UnarchivedClips>(m_services.records);
    if (!empty.isEmpty())
        qv::log(QStringLiteral("pipeline: servizi non collegati, risposta neutra per: ") + empty.join(QStringLiteral(", ")));
}

DictationPipeline::~DictationPipeline() = default;

// Decides whether a streamed cleanup may have lost text. The length rule divides whole numbers:
// for 300 filtered characters a cleaned text of 99 needs review and one of 100 does not. One
// missing content word is enough too: "domani chiamo Marco" cleaned to "Chiamo Marco" lacks
// "domani". Shorter words such as "ehm" may go unnoticed.
bool DictationPipeline::streamNeedsReview(
    const QString& cleaned, const QString& filtered, bool incomplete, bool* missingWords)
{
    const QSet<QString> have = contentWords(cleaned);
    bool missing = false;
    for (const QString& word : contentWords(filtered)) {
        if (!have.contains(word)) {
            missing = true;
            break;
        }
    }
    // The caller gets the word check on its own, as it names the cause in the log; the pointer may
    // be null when only the verdict matters.
    if (missingWords)
        *missingWords = missing;
    return incomplete || cleaned.size() < filtered.size() / 3 || missing;
}

// Counts the passages from blank to non-blank, so runs of spaces add nothing: "  ciao,  mondo "
// gives 2. A dash standing between spaces counts as a word.
int DictationPipeline::wordCount(const QString& text)
{
    int count = 0;
    bool inWord = false;
    for (const QChar ch : text) {
        const bool blank = ch.isSpace();
        if (!blank && !inWord)
            ++count;
        inWord = !blank;
    }
    return count;
}

// m_context is a QPointer and turns null when its object is destroyed. m_host is a plain pointer
// that cannot tell, so this file looks at the context before it uses the host.
bool DictationPipeline::hostGone() const
{
    return m_context.isNull();
}

// Sets the state only while the run's token is still the host's, but shows the text in any case:
// the user should learn the fate of an older dictation even after starting another. failed only
// chooses how the text is shown and does nothing without one.
void DictationPipeline::changeState(
    int token, DictationState state, bool refresh, std::optional<QString> text, bool failed)
{
    QObject* context = m_context.data();
    if (!context)
        return;
    PipelineHost* host = m_host;
    // The closure captures the host and plain values rather than this, so it does not need the
    // pipeline to be alive when it runs.
    onMain(context, [host, token, state, refresh, text, failed] {
        if (host->pipelineToken() == token) {
            host->setState(state);
            if (refresh)
                host->ui().overlayRefresh();
        }
        if (text && failed)
            host->showDictationFailure(*text);
        else if (text)
            host->showDictationError(*text);
    });
}

void DictationPipeline::message(const QString& text)
{
    if (QObject* context = m_context.data()) {
        PipelineHost* host = m_host;
        onMain(context, [host, text] { host->showDictationError(text); });
    }
}

// Ends the run as idle. The clipboard write is posted ahead of the note, because the note tells
// the user that the text is already there.
void DictationPipeline::toClipboard(const QString& text, int token, std::optional<QString> note)
{
    QObject* context = m_context.data();
    if (!context)
        return;
    onMain(context, [delivery = m_services.delivery, text] { delivery->setClipboard(text); });
    changeState(token, DictationState::idle, true, std::move(note));
}

// Logs the texts themselves, so it stays silent outside debug mode, and also when a step changed
// nothing.
void DictationPipeline::logChange(const QString& label, const QString& before, const QString& after) const
{
    if (before != after && readSetting(m_defaults, SettingsKeys::debugMode))
        qv::log(label + QStringLiteral(": ") + quoted(before) + QStringLiteral(" → ") + quoted(after));
}

// Passing no WAV leaves that file on the disk, which callers use while it still waits to be
// archived. A file that is already gone is no error, as the result of the removal is ignored.
void DictationPipeline::deleteFiles(const QString& clip, const std::optional<QString>& wav) const
{
    QFile::remove(clip);
    if (wav)
        QFile::remove(*wav);
}

void DictationPipeline::failRun(const QString& description, int token)
{
    qv::log(QStringLiteral("ERRORE pipeline: ") + description);
    changeState(token, DictationState::idle, true, description, true);
}

// Runs the steps in their fixed order. recognise() and filterTranscript() dispose of the audio
// files themselves when they return false; after the agent card paths and a failed cleanup() that
// is done here, and at the normal end recordDictation() does it.
void DictationPipeline::run(const PipelineRun& input)
{
    if (hostGone())
        return;
    Values v;
    v.in = input;
    v.debug = readSetting(m_defaults, SettingsKeys::debugMode);
    if (!recognise(v) || !filterTranscript(v))
        return;

    // Spoken while the agent card waited beside the bar: the text is the card's answer.
    if (m_services.agentCards->agentCardWaiting()) {
        answerAgentCard(v, false);
        // The answer may still be waiting for the main thread, but it carries only the text, so
        // the audio can go now.
        deleteFiles(input.clip, v.wav);
        return;
    }
    // Begun with the agent card open under the notch: the text is typed into the agent's terminal.
    if (m_services.agentCards->openAgentCardAtStart()) {
        answerAgentCard(v, true);
        deleteFiles(input.clip, v.wav);
        return;
    }

    // An ordinary dictation from here on.
    changeState(input.token, DictationState::cleaning, false);
    // Fills in the step input and the permission that cleanup(), finalText() and deliver() read,
    // so it must come before them.
    prepareCleanup(v);
    if (!cleanup(v)) {
        deleteFiles(input.clip, v.wav);
        return;
    }
    // A streamed text already stands in the window in its final form; transforming it again would
    // make the history and the window differ.
    if (!v.streamed)
        finalText(v);
    // Must precede deliver(), which posts afterDelivery and may cut finalText down to what an
    // agent left over.
    prepareAfterDelivery(v);

    const QDateTime now = m_services.clock->now();
    // With an invalid release time the log shows 0; otherwise 2400 ms between release and now give
    // "+2.4s".
    const double sinceRelease = input.releasedAt.isValid() ? input.releasedAt.msecsTo(now) / 1000.0 : 0;
    qv::log(QString::asprintf("tempi: clip %.1fs, testo finale +%.1fs dal rilascio", input.duration, sinceRelease)
        + (v.streamed ? QStringLiteral(" (streaming)") : QString()));

    // The text goes out first: the user waits for it, not for the history or the audio's encoding.
    deliver(v);
    // Runs whatever became of the delivery, so a text that was refused by the window can still be
    // found in the history when that is on.
    recordDictation(v);
}

// Returns true with raw and wav set. On false the failure has been shown and the files dealt with,
// so the caller only has to stop.
bool DictationPipeline::recognise(Values& v)
{
    const PipelineRun& input = v.in;
    // Conversion, then recognition. The speech is the one thing the user cannot type again: a failure of
    // either keeps it in the history for a retry, and the message says where it waits.
    QString error;
    v.wav = m_services.engine->convertToWAV(input.clip, &error);
    if (!v.wav) {
        // Without a WAV the original clip is the only speech there is, so the clip itself is kept.
        // If it is waiting, its path has been handed to m_unarchived and the file must stay.
        const Kept kept = keepUntranscribed(v, input.clip);
        if (kept != Kept::waiting)
            QFile::remove(input.clip);
        failRun(error + keptNote(kept), input.token);
        return false;
    }
    qv::log(QStringLiteral("audio convertito: %1 byte").arg(QFileInfo(*v.wav).size()));

    const RecognitionResult recognized = m_services.engine->transcribe(*v.wav);
    if (!recognized.ok()) {
        const Kept kept = keepUntranscribed(v, *v.wav);
        // The clip is no longer needed once its WAV exists. The WAV goes too, unless the archive
        // refused it and it is still waiting.
        deleteFiles(input.clip, kept == Kept::waiting ? std::nullopt : v.wav);
        qv::log(QStringLiteral("riconoscimento fallito: ") + recognized.error.description);
        // The technical description has gone to the log; the user gets a readable text with the
        // note on where the audio is.
        failRun(RecognitionFailureText::forUser(recognized.error) + keptNote(kept), input.token);
        return false;
    }
    v.raw = *recognized.text;
    // Outside debug mode only the length is logged, which keeps the dictated words out of the log.
    if (v.debug)
        qv::log(QStringLiteral("trascrizione grezza: ") + quoted(v.raw));
    else
        qv::log(QStringLiteral("trascrizione: %1 caratteri").arg(v.raw.size()));
    // Taken here because the WAV still exists and the text has not passed through the filters yet.
    if (readSetting(m_defaults, SettingsKeys::werCapture))
        RawTranscriptFilters::captureWERSample(*v.wav, v.raw);
    return true;
}

// Cleans the raw transcript in two stages, with the checks for silence and length between them. On
// false the run is already idle, its message is posted and its files are deleted.
bool DictationPipeline::filterTranscript(Values& v)
{
    const PipelineRun& input = v.in;
    const int token = input.token;
    // Raw-transcript filters.
    using TranscriptTransforms::Stage;
    const TranscriptTransforms::StepLog logStep
        = [this](const QString& name, const QString& before, const QString& after) { logChange(name, before, after); };
    // The language is the only step input set for these two stages; prepareCleanup() adds the rest
    // later, so their steps cannot count on snippets or on the application's context.
    v.steps.language = dictationLanguage(m_defaults);
    v.filtered = TranscriptTransforms::run(Stage::recognised, *m_services.transforms, v.raw, v.steps, logStep);
    const bool vad = m_services.engine->voiceActivityDetection();
    // Whether voice activity detection was on is passed along, as the filter takes it into
    // account. An empty text skips the filter and counts as nothing heard.
    if (v.filtered.isEmpty() || RawTranscriptFilters::filterHallucinations(v.filtered, vad)) {
        changeState(token, DictationState::idle, true, nothingHeardMessage());
        deleteFiles(input.clip, v.wav);
        return false;
    }
    // The length rule comes before the text transforms too, which are not meant for texts this long;
    // it is checked again after them, as they may lengthen the text.
    const auto tooLong = [&] {
        // The limit itself is allowed: a text of exactly longTranscriptLimit characters goes on
        // and one character more goes to the clipboard.
        if (v.filtered.size() <= longTranscriptLimit)
            return false;
        qv::log(QStringLiteral("trascrizione abnorme (%1 char > %2): niente iniezione, testo negli appunti")
                    .arg(v.filtered.size())
                    .arg(longTranscriptLimit));
        // Nothing will be typed any more, so the placeholder space has to be taken out of the
        // target here.
        m_services.delivery->removePlaceholderSpace(input.target, QStringLiteral("annullata"));
        toClipboard(v.filtered, token, cleanupInterruptedMessage(input.target));
        deleteFiles(input.clip, v.wav);
        return true;
    };
    if (tooLong())
        return false;
    v.filtered = TranscriptTransforms::run(Stage::spoken, *m_services.transforms, v.filtered, v.steps, logStep);
    // tooLong() has ended the run by itself when it returns true, so its negation is all the
    // caller needs.
    return !tooLong();
}

void DictationPipeline::prepareCleanup(Values& v)
{
    const PipelineRun& input = v.in;
    // Counted on the filtered text, before the cleanup, so the caret indicator can show a number
    // while the cleanup is still running.
    const int words = wordCount(v.filtered);
    if (QObject* context = m_context.data()) {
        PipelineHost* host = m_host;
        onMain(context, [host, words] { host->ui().setCaretWordCount(words); });
    }
    v.trusted = m_services.delivery->accessibilityTrusted();
    v.steps.context = input.context;
    v.steps.category = input.category;
    v.steps.snippets = m_services.transforms->loadSnippets();
    v.steps.textBeforeCaret = input.textBeforeCaret;
    // The two emptiness checks spare the trigger search when there is no text or no snippet to
    // look for.
    v.snippetTrigger = !v.filtered.isEmpty() && !v.steps.snippets.isEmpty()
        && m_services.transforms->containsSnippetTrigger(v.filtered, v.steps.snippets);
    // Email layout applies when the run asks for it, or when the automatic setting is on and the
    // target is a mail application.
    v.steps.emailLayout = input.emailMode
        || (readSetting(m_defaults, SettingsKeys::emailAutoLayout) && AppContext::isMailApp(input.target));
}

// An empty job run synchronously returns only after the jobs queued before it, provided the queue
// keeps their order. Callers use it to be sure that earlier recordings are stored.
void DictationPipeline::waitForRecording()
{
    m_recordQueue->sync([] {});
}

// Produces the cleaned text, streamed into the window if the conditions allow, otherwise in one
// piece. A stream that fails quickly falls back to the ordinary cleanup; one that fails late, or
// because the engine is loading, leaves the filtered text. It returns false only when a streamed
// text was blocked, after guardInjection() has ended the run.
bool DictationPipeline::cleanup(Values& v)
{
    const PipelineRun& in = v.in;
    TranscriptTransforms::StreamingConditions conditions;
    conditions.accessibilityTrusted = v.trusted;
    conditions.streamingInjection = readSetting(m_defaults, SettingsKeys::streamingInjection);
    conditions.typingSpeed = DictationSettings::typingSpeed(m_defaults);
    conditions.emailLayout = v.steps.emailLayout;
    conditions.snippetTrigger = v.snippetTrigger;
    // The stored tone as it is: a style pack only decides the imported one.
    conditions.personalExcited = in.category == StyleCategory::personal
        && styleToneFromRaw(storedStyleTone(StyleCategory::personal, m_defaults).value_or(QString())) == StyleTone::excited;
    conditions.agentPlan = in.agentSessionId.has_value();
    // Passed as a function, not as a value, so the engine is asked only if streams() gets as far
    // as needing the answer.
    const auto needsCleanup = [&] { return m_services.engine->needsCleanup(v.filtered, in.context); };

    if (TranscriptTransforms::streams(conditions, needsCleanup)) {
        const QDateTime start = m_services.clock->now();
        QPointer<QObject> context = m_context;
        PipelineHost* host = m_host;
        const int token = in.token;
        const QDateTime releasedAt = in.releasedAt;
        Clock* clock = m_services.clock;
        // Holds copies and a QPointer instead of this or v, and looks at the context when called,
        // since the host's object may have gone while the engine was working.
        auto onFirstType = [context, host, token, releasedAt, clock] {
            const double seconds = releasedAt.isValid() ? releasedAt.msecsTo(clock->now()) / 1000.0 : 0;
            qv::log(QString::asprintf("streaming cleanup: primo carattere +%.1fs dal rilascio", seconds));
            if (QObject* c = context.data()) {
                onMain(c, [host, token] {
                    // A newer dictation may have begun before this job runs; its state must not
                    // turn to typing because of this one.
                    if (host->pipelineToken() != token)
                        return;
                    host->setState(DictationState::typing);
                    host->ui().overlayRefresh();
                });
            }
        };
        // Types while it cleans. A result without cleaned text means failure; one with a block
        // means that the window stopped taking the text.
        const StreamedCleanup streamed
            = m_services.engine->cleanStreaming(v.filtered, in.context, in.category, in.target, onFirstType);
        if (!streamed.cleaned) {
            // Milliseconds: whole seconds would take 30.9 s for 30 s and clean the text a second time.
            const qint64 elapsedMs = start.msecsTo(m_services.clock->now());
            if (streamed.skippedEngineLoading || elapsedMs > qint64(streamRetrySeconds * 1000)) {
                qv::log(QStringLiteral("streaming fallito dopo %1s: si inietta il grezzo").arg(elapsedMs / 1000));
                // streamed stays false, so the filtered text still goes through finalText() and is
                // typed by deliver() like any other.
                v.cleaned = v.filtered;
                return true;
            }
        } else {
            v.finalText = streamed.finalText;
            if (streamed.block) {
                // What the typer counts as typed is of its last piece: the whole text goes to the clipboard.
                Injector::Block block = *streamed.block;
                block.charactersSent = 0;
                guardInjection(v.finalText, block, v);
                return false;
            }
            // An empty final text means there is nothing to keep from the stream, so control falls
            // through to the ordinary cleanup below.
            if (!v.finalText.isEmpty()) {
                bool missing = false;
                // The text is already in the window, so a doubtful cleanup does not stop the run.
                // The filtered transcript is put on the clipboard beside it, and the user can
                // compare or replace.
                if (streamNeedsReview(*streamed.cleaned, v.filtered, streamed.incomplete, &missing)) {
                    qv::log(QStringLiteral("cleanup streaming da rivedere (troncato=%1 verbatim=%2, %3/%4 char): "
                                           "grezzo negli appunti")
                                .arg(streamed.incomplete ? QStringLiteral("true") : QStringLiteral("false"),
                                    missing ? QStringLiteral("violato") : QStringLiteral("ok"))
                                .arg(streamed.cleaned->size())
                                .arg(v.filtered.size()));
                    if (QObject* c = m_context.data()) {
                        const QString filtered = v.filtered;
                        // Clipboard and message share one job, so the message appears only after
                        // the clipboard has been set.
                        onMain(c, [delivery = m_services.delivery, filtered, host, target = in.target] {
                            delivery->setClipboard(filtered);
                            host->showDictationError(cleanupInterruptedMessage(target));
                        });
                    }
                }
                v.cleaned = *streamed.cleaned;
                v.streamed = true;
                return true;
            }
        }
    }
    // Reached when streaming was ruled out, failed early or gave an empty text. The result is
    // typed only later, by deliver().
    v.cleaned = m_services.engine->clean(v.filtered, in.context, in.category);
    v.streamed = false;
    return true;
}

// Turns the cleaned text into what will be typed, in two stages: the caret stage must come second,
// as it works on the output of the cleaned stage.
void DictationPipeline::finalText(Values& v)
{
    using TranscriptTransforms::Stage;
    if (v.debug)
        qv::log(QStringLiteral("testo pulito: ") + quoted(v.cleaned));
    // Set once before both stages, so that their steps work with the same moment.
    v.steps.now = m_services.clock->now();
    const auto log = [&](const QString& label, const QString& before, const QString& after) {
        // Snippet texts belong to the user, so outside debug mode only the lengths before and
        // after the expansion are logged.
        if (label == TranscriptTransforms::kSnippetsStep) {
            if (after == before)
                return;
            if (v.debug)
                logChange(label, before, after);
            else
                qv::log(QStringLiteral("snippet espanso (%1 → %2 caratteri)").arg(before.size()).arg(after.size()));
        } else if (label == TranscriptTransforms::kEmailStep) {
            qv::log(QStringLiteral("modalità email: testo impaginato (%1 caratteri)").arg(after.size()));
        } else {
            logChange(label, before, after);
        }
    };
    const QString cleaned = TranscriptTransforms::run(Stage::cleaned, *m_services.transforms, v.cleaned, v.steps, log);
    v.finalText = TranscriptTransforms::run(Stage::caret, *m_services.transforms, cleaned, v.steps, log);
}

// Builds the history record and decides what follows the delivery, before the delivery itself. An
// empty final text leaves no record, no recent context and no watch.
void DictationPipeline::prepareAfterDelivery(Values& v)
{
    const PipelineRun& in = v.in;
    const QDateTime now = m_services.clock->now();
    if (!v.finalText.isEmpty())
        RecentContext::record(v.finalText, in.target, now);
    // The same id names the record and its archived audio and is given to the edit watch, so the
    // three can be matched later.
    v.dictationId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The record holds the final text as it was before the delivery, which may hand part of it to an agent.
    if (!v.finalText.isEmpty()) {
        v.record.emplace();
        v.record->id = v.dictationId;
        v.record->timestamp = now.toUTC();
        v.record->raw = v.raw;
        v.record->finalText = v.finalText;
        v.record->targetBundleID = in.target;
        // A duration of zero means unknown and leaves the field unset, so it is not stored as a
        // dictation of no length.
        if (in.duration > 0)
            v.record->durationSeconds = in.duration;
    }

    // What follows the delivery: the edit watch and the reward observation, and session sync.
    const bool history = readSetting(m_defaults, SettingsKeys::historyEnabled) && localDataStorageEnabled(m_defaults);
    const bool sync = readSetting(m_defaults, SettingsKeys::shareWordsEnabled) && m_services.records->syncsSessions();
    // Learning needs a stored history and is switched off while WER samples are captured.
    const bool mayLearn = history && !readSetting(m_defaults, SettingsKeys::werCapture);
    const bool reward = readSetting(m_defaults, SettingsKeys::rewardCaptureEnabled);
    // With sync off, only learning together with reward capture justifies a watch; with sync on,
    // the session has to be queued even if nothing is learnt.
    if (v.finalText.isEmpty() || !(sync || (mayLearn && reward)))
        return;
    // Without an edit watch there is nothing to wait for: the session is queued now.
    if (reward && m_services.records->watchesEdits()) {
        // The session is queued once the watch has seen what the user did with the text.
        PipelineServices::WatchEnded ended;
        // Without sync, ended stays an empty function, and the watch then runs for the learning
        // alone.
        if (sync)
            ended = [records = m_services.records, raw = v.raw, finalText = v.finalText, target = in.target](
                        const std::optional<QString>& corrected, std::optional<double> editRatio) {
                records->enqueueSync(raw, finalText, target, corrected, editRatio);
            };
        // The captures are copies taken now: deliver() may still change finalText, and v is gone
        // by the time the watch runs. The watch therefore compares with the full text, including
        // any part an agent took.
        v.afterDelivery = [records = m_services.records, finalText = v.finalText, raw = v.raw, target = in.target,
                              id = v.dictationId, mayLearn,
                              ended] { records->afterDeliveryWatch(finalText, raw, target, id, mayLearn, ended); };
    } else if (sync) {
        // No watch will report back, so the session is queued without a corrected text or an edit
        // ratio.
        m_services.records->enqueueSync(v.raw, v.finalText, in.target, std::nullopt, std::nullopt);
    }
}

// Queues the storing of the dictation and the removal of its files. The job owns copies of
// everything it uses, as run() returns without waiting for it.
void DictationPipeline::recordDictation(const Values& v)
{
    const PipelineRun& in = v.in;
    const bool history = readSetting(m_defaults, SettingsKeys::historyEnabled) && localDataStorageEnabled(m_defaults);
    // Audio is kept only beside a history record: with the history off, the keep-audio setting has
    // no effect.
    const bool keepAudio = history && readSetting(m_defaults, SettingsKeys::keepDictationAudio) && v.wav;
    // On a queue of its own: the audio's encoding would otherwise hold up the next dictation too.
    m_recordQueue->async([records = m_services.records, unarchived = m_unarchived, record = v.record, history,
                             keepAudio, clip = in.clip, wav = v.wav]() mutable {
        // Becomes true when the archive did not take the audio, and then protects the WAV from the
        // removal at the end of the job.
        bool waiting = false;
        // There is no record when the final text was empty; the job then only removes the files.
        if (record) {
            if (history) {
                if (keepAudio)
                    record->audioFile = records->archiveAudio(*wav, record->id);
                // Comes after the archiving, so that the stored record already names its audio
                // file.
                records->appendHistory(*record);
                // A disk that refused the audio: the record lands now, its audio once the disk takes it.
                waiting = keepAudio && !record->audioFile;
                if (waiting)
                    unarchived->keep(*wav, *record);
                records->pruneArchive();
            }
            // Outside the history check on purpose: a dictation counts in the lifetime statistics
            // even when its text is not stored.
            records->recordLifetimeStats(*record);
        }
        QFile::remove(clip);
        // A waiting WAV stays, because m_unarchived has been given its path; the clip is never the
        // copy that waits here.
        if (wav && !waiting)
            QFile::remove(*wav);
    });
}

// Kept::no gives an empty string, so the failure message stands alone and promises no retry.
QString DictationPipeline::keptNote(Kept kept)
{
    return kept == Kept::archived ? keptForRetryNote() : kept == Kept::waiting ? waitingForDiskNote() : QString();
}

// Stores a dictation that has audio but no text. The caller must leave the speech file in place on
// Kept::waiting and may delete it otherwise.
DictationPipeline::Kept DictationPipeline::keepUntranscribed(const Values& v, const QString& speech)
{
    const PipelineRun& in = v.in;
    // Storage is refused when the file is missing or when the user has turned off the history or
    // local data.
    if (!QFileInfo::exists(speech) || !readSetting(m_defaults, SettingsKeys::historyEnabled)
        || !localDataStorageEnabled(m_defaults))
        return Kept::no;
    // Created before the archiving because the audio is stored under the record's id.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const std::optional<QString> audio = m_services.records->archiveAudio(speech, id);
    TranscriptionRecord record;
    record.id = id;
    record.timestamp = m_services.clock->now().toUTC();
    record.targetBundleID = in.target;
    if (in.duration > 0)
        record.durationSeconds = in.duration;
    record.audioFile = audio;
    record.title = DictationReprocessor::untranscribedTitle();
    // The record is added even if its audio was refused, so the dictation shows up at once;
    // m_unarchived then holds both until the audio can be archived.
    m_services.records->appendHistory(record);
    if (!audio) {
        m_unarchived->keep(speech, record);
        return Kept::waiting;
    }
    qv::log(QStringLiteral("dettatura non trascritta: audio %1 tenuto in cronologia").arg(*audio));
    return Kept::archived;
}

// Hands the spoken text to an agent card instead of the ordinary delivery. With openCard a text
// the card does not take is never typed elsewhere; without it, answer 0 sends the text to the
// dictation's target. The card is asked on the main thread, so this returns before the outcome is
// known.
void DictationPipeline::answerAgentCard(const Values& v, bool openCard)
{
    const PipelineRun& in = v.in;
    // Comes before the check of the context, so the placeholder space is removed even if the host
    // is gone.
    m_services.delivery->removePlaceholderSpace(in.target, QStringLiteral("annullata"));
    QPointer<QObject> context = m_context;
    if (!context)
        return;
    const bool history = readSetting(m_defaults, SettingsKeys::historyEnabled) && localDataStorageEnabled(m_defaults);
    const bool shiftReturn = in.context == AppContext::standard || in.context == AppContext::message;
    PipelineHost* host = m_host;
    const auto records = m_services.records;
    Clock* clock = m_services.clock;
    const auto agentCards = m_services.agentCards;
    const auto delivery = m_services.delivery;
    // Keeps a text that reached nobody, so the user can say it again from the history.
    const auto keep
        = [records, clock, history, raw = v.raw, target = in.target, duration = in.duration](const QString& text) {
              // The result tells the caller which message is true: false means that the history is
              // off or the text is blank, and nothing was saved.
              if (!history || text.trimmed().isEmpty())
                  return false;
              records->appendHistory(TranscriptionRecord::make(clock->now().toUTC(), raw, text, target,
                  duration > 0 ? std::optional<double>(duration) : std::nullopt));
              qv::log(QStringLiteral("dettatura non consegnata: %1 char salvati in cronologia").arg(text.size()));
              return true;
          };
    const auto changedMessage = [](bool kept) {
        return kept ? translate(QStringLiteral("La richiesta è cambiata mentre parlavi: il testo è nella cronologia"),
                          QStringLiteral("The request changed while you were speaking: your text is in your history"))
                    : translate(QStringLiteral("La richiesta è cambiata mentre parlavi: non ho scritto niente"),
                          QStringLiteral("The request changed while you were speaking: nothing was typed"));
    };
    onMain(context.data(),
        [context, host, agentCards, delivery, keep, history, shiftReturn, openCard, changedMessage, text = v.filtered,
            target = in.target, token = in.token] {
            if (openCard) {
                const int routed = agentCards->answerOpenAgentCard(text);
                // Not mine, or stale with nothing showing it: never typed where the user happens to be.
                if (routed == 0 || routed == 2) {
                    qv::log(QStringLiteral("AGENT risposta a voce: %1 char non scritti (card cambiata)")
                                .arg(text.size()));
                    host->showDictationError(changedMessage(keep(text)));
                }
                if (host->pipelineToken() == token) {
                    host->setState(DictationState::idle);
                    host->ui().overlayRefresh();
                }
                return;
            }
            const int answer = agentCards->answerAgentCard(text, history);
            // Answer 2 saves the text without a message here; other non-zero answers need nothing
            // more than the return to idle.
            if (answer == 2)
                keep(text);
            if (answer != 0) {
                if (host->pipelineToken() == token) {
                    host->setState(DictationState::idle);
                    host->ui().overlayRefresh();
                }
                return;
            }
            // Not for the card: typed where the user dictated, off the main thread.
            std::thread([context, host, delivery, keep, shiftReturn, changedMessage, text, target, token] {
                // Typing may take a while, which is why it runs on a thread of its own; the
                // context is checked again afterwards, since its object may have been destroyed
                // meanwhile.
                const std::optional<Injector::Block> block = delivery->typeText(text, target, shiftReturn);
                if (!context)
                    return;
                onMain(context.data(), [host, keep, changedMessage, block, text, token] {
                    if (block) {
                        qv::log(QStringLiteral("AGENT hud: %1 char non scritti (%2)")
                                    .arg(text.size())
                                    .arg(block->description()));
                        // keep() runs first, as the argument, so the message already knows whether
                        // the text is in the history.
                        host->showDictationError(changedMessage(keep(text)));
                    } else {
                        qv::log(
                            QStringLiteral("AGENT hud: %1 char nel campo (nessuno aspettava più)").arg(text.size()));
                    }
                    if (host->pipelineToken() == token)
                        host->setState(DictationState::idle);
                });
            }).detach();
        });
}

// Tries the ways out in order: clipboard without the accessibility permission, then the agent,
// then typing. A streamed text skips the typing and only gets the closing steps. Those run only
// for a completed delivery; the early returns have set the state themselves.
void DictationPipeline::deliver(Values& v)
{
    const PipelineRun& in = v.in;
    const int token = in.token;
    if (!v.trusted) {
        qv::log(QStringLiteral("iniezione SALTATA: permesso accessibilità mancante"));
        toClipboard(v.finalText, token,
            translate(QStringLiteral("Testo copiato negli appunti — manca il permesso Accessibilità (menu)"),
                QStringLiteral("Text copied to your clipboard — Accessibility permission is missing (menu)")));
        if (QObject* c = m_context.data()) {
            PipelineHost* host = m_host;
            onMain(c, [host] { host->ui().openAccessibilitySettings(); });
        }
        return;
    }
    if (in.agentSessionId) {
        // No value back means the agent took everything and the run is over. Any text returned is
        // the part still to be typed.
        const std::optional<QString> left = m_services.agentCards->deliverToAgent(v.finalText, *in.agentSessionId);
        if (!left) {
            m_services.delivery->removePlaceholderSpace(in.target, QStringLiteral("annullata"));
            changeState(token, DictationState::idle, true);
            return;
        }
        v.finalText = *left;
    }
    if (!v.streamed) {
        // Asked before the state changes or anything is typed, so a refusal here leaves the whole
        // text for the clipboard.
        if (const auto block = m_services.delivery->injectionBlock(in.target)) {
            guardInjection(v.finalText, *block, v);
            return;
        }
        changeState(token, DictationState::typing, true);
        // Has to happen before the typing, or the placeholder space would be left in front of the
        // dictated text.
        m_services.delivery->removePlaceholderSpace(in.target, QStringLiteral("prima del testo"));
        const bool shiftReturn = in.context == AppContext::standard || in.context == AppContext::message;
        const QDateTime now = m_services.clock->now();
        const std::optional<quint64> window = m_services.delivery->targetWindow();
        // Only the typed copy gets a separating space; finalText stays as it is, which lets
        // guardInjection() tell the two apart.
        const QString typed = SeparatingSpace::apply(
            v.finalText, SeparatingSpace::last(), in.target, window, now, in.textBeforeCaret.has_value());
        if (typed.size() != v.finalText.size())
            qv::log(QStringLiteral(
                "spazio separatore aggiunto (cursore sconosciuto, dettatura precedente nella stessa finestra)"));
        if (const auto block = m_services.delivery->typeText(typed, in.target, shiftReturn)) {
            guardInjection(typed, *block, v);
            return;
        }
        // Remembered only after complete typing, so the next dictation's spacing is not based on a
        // text that never fully arrived.
        SeparatingSpace::remember({ in.target, now, typed, window });
    }
    qv::log(QStringLiteral("iniezione completata (%1 caratteri)").arg(v.finalText.size()));
    QObject* c = m_context.data();
    if (!c)
        return;
    if (v.afterDelivery)
        onMain(c, v.afterDelivery);
    PipelineHost* host = m_host;
    onMain(c, [host, token, finalText = v.finalText, duration = in.duration] {
        // The state belongs to the newest run, but the delivery is counted in any case, because
        // the text did arrive.
        if (host->pipelineToken() == token)
            host->setState(DictationState::idle);
        host->countDelivery(finalText, duration);
    });
}

// Ends a blocked delivery by putting on the clipboard what is not in the window yet. Lengths are
// counted in graphemes, so a character made of several code points is not cut in half.
void DictationPipeline::guardInjection(const QString& text, const Injector::Block& block, const Values& v)
{
    m_services.delivery->removePlaceholderSpace(v.in.target, QStringLiteral("annullata"));
    // text is the final text, or what was typed for it: a separating space before it is no part of it.
    const QStringList graphemes = Text::graphemes(text);
    const qsizetype total = Text::graphemes(v.finalText).size();
    // If text does not end with the final text, no leading space can be told apart and nothing is
    // subtracted.
    const qsizetype before = text.endsWith(v.finalText) ? graphemes.size() - total : 0;
    // Example: " ciao" was sent for "ciao" and 3 characters went out. before is 5 - 4 = 1, typed
    // is 3 - 1 = 2, and the rest is "ao". The minimum guards against a count beyond the text's
    // end.
    const qsizetype typed = std::min(block.charactersSent, graphemes.size()) - before;
    // Also covers the case where only the separating space went out: 1 - 1 = 0, so the whole final
    // text goes to the clipboard. cleanup() relies on this by setting the count to 0.
    if (typed <= 0) {
        qv::log(QStringLiteral("iniezione rifiutata (%1): %2 caratteri negli appunti")
                    .arg(block.description())
                    .arg(v.finalText.size()));
        toClipboard(v.finalText, v.in.token, blockMessage(block, v.in.target));
        return;
    }
    // What reached the window stays there: pasting the whole text would write it twice.
    const QString rest = graphemes.mid(before + typed).join(QString());
    qv::log(QStringLiteral("iniezione interrotta (%1): %2 di %3 caratteri scritti, %4 caratteri negli appunti")
                .arg(block.description())
                .arg(typed)
                .arg(total)
                .arg(rest.size()));
    toClipboard(rest, v.in.token, partialTypingMessage(block, typed, total, v.in.target));
}
