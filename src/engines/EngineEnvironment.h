#pragma once

#include "engines/EngineTypes.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

// What the engines need from the rest of the program: the account token, endpoints, folders and
// model files, the cleanup prompt texts, the style pass and the terms that bias recognition.
// The application installs its own through Facility<EngineEnvironment>; the built-in one below
// computes what it can from the defaults and answers the rest neutrally. Tests override pieces.
class EngineEnvironment {
public:
    virtual ~EngineEnvironment() = default;
    static std::shared_ptr<EngineEnvironment> makeNull();
    static std::shared_ptr<EngineEnvironment> current();

    // Account.
    [[nodiscard]] virtual std::optional<QString> authToken() const;

    // Endpoints.
    [[nodiscard]] virtual QUrl apiBaseURL() const;
    [[nodiscard]] virtual QUrl ollamaGenerateURL() const;
    [[nodiscard]] virtual int whisperServerPort() const { return 8765; }
    [[nodiscard]] virtual int llamaServerPort() const { return 8766; }

    // Programs and model files; a server path is empty when the program is nowhere to be found.
    [[nodiscard]] virtual QString whisperServerPath() const;
    [[nodiscard]] virtual QString llamaServerPath() const;
    [[nodiscard]] virtual QString modelsDirectory() const;
    [[nodiscard]] virtual QString asrModelPath() const;
    [[nodiscard]] virtual bool hasUsableASRModel() const;
    [[nodiscard]] virtual std::optional<QString> cleanupModelPath() const;
    [[nodiscard]] virtual std::optional<QString> vadModelPath() const;

    // Cleanup prompt texts, each holding the placeholder "{TEXT}".
    [[nodiscard]] virtual QString loadCleanupPrompt() const;
    [[nodiscard]] virtual QString candidateCleanupPrompt() const;
    [[nodiscard]] virtual QString cleanupLevelRules(const QString& level, AppContext context,
                                                    std::optional<StyleCategory> category, const QString& text) const;
    // The writing-style pass for a category (the stored tone applied to the text).
    [[nodiscard]] virtual QString applyStyle(const QString& text, StyleCategory category) const;

    // Recognition vocabulary.
    [[nodiscard]] virtual QStringList vocabularyHints() const { return {}; }
    [[nodiscard]] virtual QStringList connectorBiasTerms(const QSet<QString>& seen, int limit) const;
    [[nodiscard]] virtual QString currentApp() const { return {}; }
    [[nodiscard]] virtual QStringList appVocabularyHints(const QString& app, int limit) const;
    [[nodiscard]] virtual DictationDomain dictationDomain(const QString& app) const;
    [[nodiscard]] virtual QStringList recentTerms(const QString& app) const;
    [[nodiscard]] virtual QStringList allDictionaryTerms() const { return {}; }
    [[nodiscard]] virtual QStringList supportedLanguageCodes() const;
};

// The server program: the resources folder's bin/ first, then PATH; empty when neither has it.
QString findServerExecutable(const QString& name);
