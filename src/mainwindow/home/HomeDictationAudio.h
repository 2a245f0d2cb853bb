#pragma once

#include "core/SlotInventory.h"
#include "history/TranscriptionRecord.h"

#include <QString>

#include <optional>
#include <variant>

// A stored dictation's audio as the home page uses it: the archived file, its deletion, and the dictation
// transcribed again from it.
class HomeDictationAudio {
public:
    virtual ~HomeDictationAudio() = default;
    // The record's archived file, when it exists.
    [[nodiscard]] virtual std::optional<QString> audioURL(const TranscriptionRecord& record) const = 0;
    virtual void deleteAudio(const TranscriptionRecord& record) = 0;
    // Blocking, called off the main thread: the new record, or the error's text for the user.
    [[nodiscard]] virtual std::variant<TranscriptionRecord, QString> reprocess(const TranscriptionRecord& record) = 0;
};

// No archive: no dictation has audio, nothing is deleted, and a retry says it is not available (each said in the
// log).
class NullHomeDictationAudio final : public HomeDictationAudio, public NullRole {
public:
    [[nodiscard]] std::optional<QString> audioURL(const TranscriptionRecord& record) const override;
    void deleteAudio(const TranscriptionRecord& record) override;
    [[nodiscard]] std::variant<TranscriptionRecord, QString> reprocess(const TranscriptionRecord& record) override;
};
