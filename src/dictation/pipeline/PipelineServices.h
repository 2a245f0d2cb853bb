#pragma once

#include "core/SlotInventory.h"
#include "core/StyleTone.h"
#include "dictation/AppContext.h"
#include "dictation/Injector.h"
#include "engines/EngineError.h"
#include "history/TranscriptionRecord.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

class AudioRecorder;

// What a streamed cleanup left behind: the typer has typed what it could.
struct StreamedCleanup {
    std::optional<QString> cleaned; // none: the stream gave no text (the typer was cancelled)
    bool incomplete = false;
    QString finalText; // what the typer typed, after its corrections and the tone's ending
    std::optional<Injector::Block> block;
    bool skippedEngineLoading = false;
};

class AudioArchive;
// The archive of kept dictation audio the program's history uses, following the signed-in account.
[[nodiscard]] AudioArchive& sharedAudioArchive();

// Everything a pipeline run reaches outside itself, one seam each, so the order of the steps can be
// tested with fakes. production() wires the real engines, transforms, history and injector.
struct PipelineServices {
    // Engines.
    std::function<std::optional<QString>(const QString& clip, QString* error)> convertToWAV;
    std::function<RecognitionResult(const QString& wav)> transcribe;
    std::function<bool()> voiceActivityDetection;
    std::function<bool(const QString& text, AppContext context)> needsCleanup;
    std::function<QString(const QString& text, AppContext context, StyleCategory category)> clean;
    // Streams the cleanup into a progressive typer; onFirstType runs once on the typing queue.
    std::function<StreamedCleanup(const QString& text, AppContext context, StyleCategory category,
        const std::optional<QString>& target, std::function<void()> onFirstType)>
        cleanStreaming;

    // Text transforms, in the order the run applies them.
    std::function<QString(const QString&)> dedupRepeatedWords;
    std::function<QString(const QString&, const QString& language)> voiceCommands;
    std::function<QString(const QString&)> resolveHomophones;
    std::function<QMap<QString, QString>()> loadSnippets;
    std::function<bool(const QString&, const QMap<QString, QString>&)> containsSnippetTrigger;
    // Known recognition fixes, term correction, learned corrections, the self-correction comma rule.
    std::function<QString(const QString&, AppContext context)> finalCorrections;
    std::function<QString(const QString&, AppContext context)> adaptToContext;
    std::function<QString(const QString&, const QMap<QString, QString>&, const QDateTime&)> expandSnippets;
    std::function<QString(const QString&)> layoutEmail;
    std::function<QString(const QString&, StyleCategory)> formatTone;
    std::function<QString(const QString&, const QString& before)> adjustCaseToCaret;

    // Recording.
    // Archives the WAV under the id when audio is kept; returns the archived name.
    std::function<std::optional<QString>(const QString& wav, const QString& id)> archiveAudio;
    std::function<void(const TranscriptionRecord&)> appendHistory;
    std::function<void()> pruneArchive;
    std::function<void(const TranscriptionRecord&)> recordLifetimeStats;
    // What the edit watch saw when it ended: the text as the user left it and the share changed.
    using WatchEnded = std::function<void(const std::optional<QString>& corrected, std::optional<double> editRatio)>;
    std::function<void(const QString& finalText, const QString& raw, const std::optional<QString>& target,
        const QString& dictationId, bool mayLearn, WatchEnded ended)>
        afterDeliveryWatch; // main thread; empty: nothing to learn from
    std::function<void(const QString& raw, const QString& finalText, const std::optional<QString>& target,
        const std::optional<QString>& corrected, std::optional<double> editRatio)>
        enqueueSync; // session sync (its own issue); empty: sync off

    // Delivery.
    std::function<bool()> accessibilityTrusted;
    std::function<std::optional<Injector::Block>(const std::optional<QString>& target)> injectionBlock;
    std::function<std::optional<Injector::Block>(const QString&, const std::optional<QString>&, bool)> typeText;
    // Voice-to-agent: none when the agent took the text, else the text to type.
    std::function<std::optional<QString>(const QString& text, const QString& sessionId)> deliverToAgent;
    // The agent card: a card waited beside the bar when the dictation began and waits still (read on
    // the pipeline queue); its answer on the main thread: 0 not for the card, 1 applied, 2 refused
    // (the card shows why). Empty: no card, the dictation is ordinary.
    std::function<bool()> agentCardWaiting;
    std::function<int(const QString& text, bool savedToHistory)> answerAgentCard;
    // The agent card was open under the notch when the dictation began (read on the pipeline queue);
    // the text goes to it on the main thread: 0 not for it, 1 typed as its reply, 2 the card changed,
    // 3 the card changed and shows the text for copying.
    std::function<bool()> openAgentCardAtStart;
    std::function<int(const QString& text)> answerOpenAgentCard;
    std::function<void(const QString& text)> setClipboard; // main thread
    std::function<void(const std::optional<QString>& target, const QString& reason)> removePlaceholderSpace;

    std::function<QDateTime()> now;

    // Every slot, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const;

    // recorder converts the clips; it must outlive the services.
    [[nodiscard]] static PipelineServices production(AudioRecorder& recorder);
};
