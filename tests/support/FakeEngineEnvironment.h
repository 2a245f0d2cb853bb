#pragma once

#include "engines/EngineEnvironment.h"

#include <QHash>

#include <functional>

// An engine environment whose every answer the test sets: token, endpoints, ports, programs,
// model files, prompts, the style pass (which marks the text) and the recognition vocabulary. The audio tools are
// the test's when it gives them; otherwise the neutral ones, which say unavailable (ffmpeg encodes the upload).
class FakeEngineEnvironment final : public EngineEnvironment {
public:
    // The engines' settings are read from the store given.
    explicit FakeEngineEnvironment(UserDefaults& defaults)
        : EngineEnvironment(defaults)
    {
    }
    FakeEngineEnvironment(UserDefaults& defaults, std::shared_ptr<AudioTools> audioTools)
        : EngineEnvironment(defaults, std::move(audioTools))
    {
    }

    std::optional<QString> token;
    QUrl apiBase{QStringLiteral("http://127.0.0.1:9")};
    QUrl ollamaURL{QStringLiteral("http://127.0.0.1:9/api/generate")};
    int whisperPort = 0;
    int llamaPort = 0;
    QString whisperPath;
    QString llamaPath;
    QString modelsDir;
    QString asrModel = QStringLiteral("/models/ggml-large-v3-turbo-q8_0.bin");
    bool usableASRModel = true;
    std::optional<QString> cleanupModel;
    std::optional<QString> vadModel;
    QString prompt = QStringLiteral("Pulisci il testo.\n\nTrascrizione grezza:\n{TEXT}");
    QString customPrompt = QStringLiteral("Prompt personale:\n{TEXT}");
    QString candidatePrompt = QStringLiteral("Prompt candidato:\n{TEXT}");
    bool styleMarks = true; // the style pass appends " [stile]"
    // When set, the style pass instead (the program's own, say); styleMarks then does nothing.
    std::function<QString(const QString&, StyleCategory)> style;
    QStringList hints;
    QStringList connectorTerms;
    QString app;
    QStringList appHints;
    QString domain = QStringLiteral("general");
    QStringList recent;
    QStringList dictionaryTerms;
    EngineTimeouts limits; // the engines' time limits, which a case shortens

    std::optional<QString> authToken() const override { return token; }
    QUrl apiBaseURL() const override { return apiBase; }
    EngineTimeouts timeouts() const override { return limits; }
    QUrl ollamaGenerateURL() const override { return ollamaURL; }
    int whisperServerPort() const override { return whisperPort; }
    int llamaServerPort() const override { return llamaPort; }
    QString whisperServerPath() const override { return whisperPath; }
    QString llamaServerPath() const override { return llamaPath; }
    QString modelsDirectory() const override { return modelsDir; }
    QString asrModelPath() const override { return asrModel; }
    bool hasUsableASRModel() const override { return usableASRModel; }
    std::optional<QString> cleanupModelPath() const override { return cleanupModel; }
    std::optional<QString> vadModelPath() const override { return vadModel; }
    QString loadCleanupPrompt() const override { return customPrompt; }
    QString candidateCleanupPrompt() const override { return candidatePrompt; }
    QString cleanupLevelRules(const QString&, CleanupContext, std::optional<StyleCategory>, const QString&) const override
    {
        return prompt;
    }
    QString applyStyle(const QString& text, StyleCategory category) const override
    {
        if (style)
            return style(text, category);
        return styleMarks ? text + QStringLiteral(" [stile]") : text;
    }
    QStringList vocabularyHints() const override { return hints; }
    QStringList connectorBiasTerms(const QSet<QString>&, int limit) const override { return connectorTerms.mid(0, limit); }
    QString currentApp() const override { return app; }
    QStringList appVocabularyHints(const QString&, int limit) const override { return appHints.mid(0, limit); }
    QString dictationDomain(const QString&) const override { return domain; }
    QStringList recentTerms(const QString&) const override { return recent; }
    QStringList allDictionaryTerms() const override { return dictionaryTerms; }
};
