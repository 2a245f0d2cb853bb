#pragma once

#include "core/SlotInventory.h"
#include "dictation/pipeline/ArchivedAudio.h"
#include "dictation/pipeline/PipelineServices.h"
#include "history/TranscriptionRecord.h"

#include <QString>

#include <memory>
#include <optional>
#include <variant>

// A stored dictation transcribed again from its archived audio and cleaned by the same chain as a new one.
// Blocking: never on the main thread. Saves nothing; the caller updates the history with the result.
namespace DictationReprocessor {

enum class Failure { noAudio, emptyTranscript };
// Our own failure, or the description of the conversion's or the recognizer's error.
struct Error {
    std::optional<Failure> failure;
    QString description;
    bool operator==(const Error&) const = default;
};
[[nodiscard]] QString userText(Failure failure);

struct Parts {
    PipelineServices services; // the recognizer and the transforms of the dictation road
    std::shared_ptr<ArchivedAudio> audio; // the dictations' kept audio; empty: its Null one

    [[nodiscard]] SlotInventory slotInventory() const;
};

// The title of a dictation kept in the history because its recognition failed (in the current language),
// and whether a record is one such, in either language: a retry gives it back its text.
[[nodiscard]] QString untranscribedTitle();
[[nodiscard]] bool isUntranscribed(const TranscriptionRecord& record);

[[nodiscard]] QString cleanRetryTranscript(
    const PipelineServices& services, const QString& raw, const std::optional<QString>& bundleId);
// The record with the new transcript and final text; every field the re-run does not recompute stays.
[[nodiscard]] std::variant<TranscriptionRecord, Error> reprocessDictation(
    const Parts& parts, const TranscriptionRecord& record);

inline const QString kTemporaryPrefix = QStringLiteral("quenvale-retry-");

} // namespace DictationReprocessor
