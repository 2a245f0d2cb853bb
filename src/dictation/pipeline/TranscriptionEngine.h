#pragma once

#include "core/AppContext.h"
#include "core/Injector.h"
#include "core/SlotInventory.h"
#include "core/StyleTone.h"
#include "engines/EngineError.h"

#include <QString>

#include <functional>
#include <optional>

// What a streamed cleanup left behind: the typer has typed what it could.
struct StreamedCleanup {
    std::optional<QString> cleaned; // none: the stream gave no text (the typer was cancelled)
    bool incomplete = false;
    QString finalText; // what the typer typed, after its corrections and the tone's ending
    std::optional<Injector::Block> block;
    bool skippedEngineLoading = false;
};

// The engines of a dictation: the clip's conversion, the recognition and the cleanup. Called on the
// pipeline queue.
class TranscriptionEngine {
public:
    virtual ~TranscriptionEngine() = default;
    // The 16 kHz WAV of the clip; none with the reason in error.
    [[nodiscard]] virtual std::optional<QString> convertToWAV(const QString& clip, QString* error) = 0;
    [[nodiscard]] virtual RecognitionResult transcribe(const QString& wav) = 0;
    // The recognizer drops silence itself: an empty transcript is silence, not a failure.
    [[nodiscard]] virtual bool voiceActivityDetection() const = 0;
    [[nodiscard]] virtual bool needsCleanup(const QString& text, AppContext context) = 0;
    [[nodiscard]] virtual QString clean(const QString& text, AppContext context, StyleCategory category) = 0;
    // Streams the cleanup into a progressive typer; onFirstType runs once on the typing queue.
    [[nodiscard]] virtual StreamedCleanup cleanStreaming(const QString& text, AppContext context,
        StyleCategory category, const std::optional<QString>& target, std::function<void()> onFirstType)
        = 0;
};

// No engines: the conversion fails with its reason, nothing is cleaned.
class NullTranscriptionEngine final : public TranscriptionEngine, public NullRole {
public:
    [[nodiscard]] std::optional<QString> convertToWAV(const QString&, QString* error) override
    {
        if (error)
            *error = QStringLiteral("motori di trascrizione non collegati");
        return std::nullopt;
    }
    [[nodiscard]] RecognitionResult transcribe(const QString&) override
    {
        return RecognitionResult::failure(EngineError::serverDown());
    }
    [[nodiscard]] bool voiceActivityDetection() const override { return false; }
    [[nodiscard]] bool needsCleanup(const QString&, AppContext) override { return false; }
    [[nodiscard]] QString clean(const QString& text, AppContext, StyleCategory) override { return text; }
    [[nodiscard]] StreamedCleanup cleanStreaming(
        const QString&, AppContext, StyleCategory, const std::optional<QString>&, std::function<void()>) override
    {
        return {};
    }
};
