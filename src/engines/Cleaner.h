#pragma once

#include "engines/EngineTypes.h"
#include "engines/LineStream.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class EngineEnvironment;
class UserDefaults;

// Turns a raw transcript into clean text with a language model: the backend's cleanup endpoint,
// then the local language-model server, then a local Ollama service. Every operation blocks its
// caller (the pipeline queue) and never fails: a failure falls back to the raw text. Each call runs in the
// environment it is given.
class Cleaner final {
public:
    Cleaner() = delete;

    static bool needsCleanup(const UserDefaults& defaults, const QString& text, CleanupContext context);
    // The chosen prompt, with the placeholder "{TEXT}" still in it.
    static QString cleanupPrompt(const EngineEnvironment& environment, CleanupContext context,
        std::optional<StyleCategory> category, const QString& text);
    // The prompt with the raw text in place; a prompt without the placeholder gets the text appended.
    static QString instantiatePrompt(const QString& prompt, const QString& raw);
    // The second prompt after a rejected answer: the warning before the raw-transcript marker, or at the end.
    static QString retryPrompt(const QString& prompt, const QString& language);

    static QString clean(const EngineEnvironment& environment, const QString& text, CleanupContext context,
        std::optional<StyleCategory> category);
    static std::optional<StreamOutcome> cleanStreaming(const EngineEnvironment& environment, const QString& text,
        CleanupContext context, std::optional<StyleCategory> category, const std::function<void(const QString&)>& feed);
    static std::optional<QString> transform(
        const EngineEnvironment& environment, const QString& text, const QString& instruction);
    static bool needsLocalEngine(const EngineEnvironment& environment);
    static void warmUp(const EngineEnvironment& environment);
    static std::chrono::milliseconds engineReadyWait(const EngineEnvironment& environment);

    // Set when the last cleanup gave up because the local server was still loading its model.
    static bool skippedEngineLoading();

private:
    static QString stylePass(
        const EngineEnvironment& environment, const QString& text, std::optional<StyleCategory> category);
    static QString attemptWithRetry(const UserDefaults& defaults, const QString& prompt, const QString& raw, const QString& firstAnswer,
                                    const std::function<std::optional<QString>(const QString&)>& engine);
};
