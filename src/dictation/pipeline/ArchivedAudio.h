#pragma once

#include "core/SlotInventory.h"
#include "history/TranscriptionRecord.h"

#include <QString>

#include <optional>

// The kept audio of stored dictations, as a re-run reads it.
class ArchivedAudio {
public:
    virtual ~ArchivedAudio() = default;
    // The archived audio file of the record; none when it has none or the file is gone.
    [[nodiscard]] virtual std::optional<QString> audioFile(const TranscriptionRecord& record) = 0;
    // Decodes source to 16 kHz mono WAV at wav; the error's description on failure.
    [[nodiscard]] virtual std::optional<QString> decodeToWAV(const QString& source, const QString& wav) = 0;
};

// No archive: no record has audio, and nothing decodes.
class NullArchivedAudio final : public ArchivedAudio, public NullRole {
public:
    [[nodiscard]] std::optional<QString> audioFile(const TranscriptionRecord& record) override;
    [[nodiscard]] std::optional<QString> decodeToWAV(const QString& source, const QString& wav) override;
};
