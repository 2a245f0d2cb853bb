/*
 * Turns a kept dictation back into text: finds its archived audio, decodes it to a temporary WAV,
 * has the engine transcribe that, and sends the raw text through the transform stages and the
 * engine's cleanup. reprocessDictation drives these steps in order and stops at the first that
 * fails, answering with an Error instead of a record. The record passed in is not altered; a
 * successful run answers with a changed copy. The title helpers recognise the placeholder a failed
 * dictation was stored under, so that a retry can take it away.
 */
#include "dictation/pipeline/DictationReprocessor.h"

#include "platform/Clock.h"

#include "core/SettingsKeys.h"

#include "core/Localization.h"
#include "core/Settings.h"
#include "dictation/pipeline/RecognitionFailureText.h"
#include "dictation/pipeline/TranscriptTransforms.h"
#include "personalization/StyleFormatting.h"
#include "platform/Log.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace DictationReprocessor {

QString userText(Failure failure)
{
    switch (failure) {
    case Failure::noAudio:
        return translate(QStringLiteral("Questa dettatura non ha l'audio salvato"),
            QStringLiteral("This dictation has no saved audio"));
    case Failure::emptyTranscript:
        break;
    }
    return translate(
        QStringLiteral("Non ho sentito nulla nell'audio"), QStringLiteral("I couldn't hear anything in the audio"));
}

namespace {
// A stored title keeps the language it was written in, so isUntranscribed compares with both
// texts; after a change of wording, records saved with the old one are no longer recognised.
const QString untranscribedItalian = QStringLiteral("Non trascritta — «Ritrascrivi» per riprovare");
const QString untranscribedEnglish = QStringLiteral("Not transcribed — \"Retry transcript\" to try again");
} // namespace

QString untranscribedTitle()
{
    return translate(untranscribedItalian, untranscribedEnglish);
}

bool isUntranscribed(const TranscriptionRecord& record)
{
    return record.raw.isEmpty() && record.finalText.isEmpty()
        && (record.title == untranscribedItalian || record.title == untranscribedEnglish);
}

QString cleanRetryTranscript(const PipelineServices& s, const QString& raw, const std::optional<QString>& bundleId)
{
    using TranscriptTransforms::Stage;
    // The road's steps up to the delivery; the caret of a dictation long gone is not there to follow.
    TranscriptTransforms::StepInput input;
    input.language = dictationLanguage();
    // The inner call runs first: the recognised stage works on the raw text, the spoken stage on
    // its result.
    const QString spoken = TranscriptTransforms::run(
        Stage::spoken, *s.transforms, TranscriptTransforms::run(Stage::recognised, *s.transforms, raw, input), input);
    // Text of nothing but whitespace skips the cleanup; reprocessDictation turns the empty answer
    // into emptyTranscript.
    if (Text::trimWhitespace(spoken).isEmpty())
        return {};
    input.context = readSetting(SettingsKeys::contextAwareCleanup)
        ? AppContext::forBundleID(bundleId)
        : AppContext(AppContext::standard);
    // The writing style of the application the dictation went into, as the dictation itself had it.
    input.category = StyleFormatting::categoryForBundleID(bundleId);
    input.emailLayout = readSetting(SettingsKeys::emailAutoLayout) && AppContext::isMailApp(bundleId);
    const QString cleaned = s.engine->clean(spoken, input.context, input.category);
    input.snippets = s.transforms->loadSnippets();
    input.now = s.clock->now();
    return TranscriptTransforms::run(Stage::cleaned, *s.transforms, cleaned, input);
}

SlotInventory Parts::slotInventory() const
{
    // A structured binding of all the parts: a part added must be named here.
    const auto& [services, audio] = *this;
    return SlotInventory("DictationReprocessor").role("audio", audio).nested("services", services.slotInventory());
}

std::variant<TranscriptionRecord, Error> reprocessDictation(const Parts& parts, const TranscriptionRecord& record)
{
    // Lives as long as the function because archive may refer to it down to the decoding.
    NullArchivedAudio none;
    ArchivedAudio& archive = parts.audio ? *parts.audio : none;
    const std::optional<QString> audio = archive.audioFile(record);
    if (!audio)
        return Error { Failure::noAudio, userText(Failure::noAudio) };
    // A fresh UUID in the name keeps two retries from writing to the same file.
    const QString wav = QDir::temp().filePath(
        kTemporaryPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".wav"));
    // The temporary file goes on every path once it may exist.
    const auto done = [&wav](std::variant<TranscriptionRecord, Error> outcome) {
        // Removing a file that does not exist just returns false, so this also suits a decoding
        // that failed before writing anything.
        QFile::remove(wav);
        return outcome;
    };
    // The error carries no Failure value here: the text comes from the conversion, not from
    // userText.
    if (const auto error = archive.decodeToWAV(*audio, wav))
        return done(Error { std::nullopt, *error });
    const RecognitionResult recognized = parts.services.engine->transcribe(wav);
    if (!recognized.ok()) {
        qv::log(QStringLiteral("ritrascrizione: riconoscimento fallito: ") + recognized.error.description);
        return done(Error { std::nullopt, RecognitionFailureText::forUser(recognized.error) });
    }
    const QString raw = *recognized.text;
    const QString cleaned = cleanRetryTranscript(parts.services, raw, record.targetBundleID);
    if (cleaned.isEmpty())
        return done(Error { Failure::emptyTranscript, userText(Failure::emptyTranscript) });
    qv::log(QStringLiteral("retry transcript: %1 → %2 caratteri")
                .arg(Text::graphemeCount(raw))
                .arg(Text::graphemeCount(cleaned)));
    TranscriptionRecord updated = record;
    // The placeholder title would be untrue once there is text; a title of any other kind stays.
    if (isUntranscribed(record))
        updated.title.reset();
    updated.raw = raw;
    updated.finalText = cleaned;
    return done(updated);
}

} // namespace DictationReprocessor
