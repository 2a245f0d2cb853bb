#pragma once

#include "engines/EngineTimeouts.h"
#include "engines/EngineTypes.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <mutex>
#include <optional>

// What the engines need from the rest of the program: the account token, endpoints, folders and
// model files, the cleanup prompt texts, the style pass, the terms that bias recognition and the audio
// tools of the upload's compression. The built-in one asks the application core; what belongs to
// subsystems above the engines (the account token, the style finishing pass, the vocabulary caches)
// answers neutrally, the dictation side's subclass fills it. The program's start builds one and hands it
// to every engine call; tests override pieces. Each neutral answer logs once per environment, so a
// missing override shows in the log.
class AudioTools;
class DictationLanguageCheck;
class ModelCatalogLookup;
class StylePackView;
class UserDefaults;

class EngineEnvironment {
public:
    // Every form reads the engines' settings from the store given (defaults), which must outlive it.
    // The model files are found through the engines' own catalog; no style pack, no language check, the Null
    // audio tools (the upload's compression runs ffmpeg itself).
    explicit EngineEnvironment(UserDefaults& defaults);
    // The same with the audio tools given.
    EngineEnvironment(UserDefaults& defaults, std::shared_ptr<AudioTools> audioTools);
    // The catalog of models, the installed style pack (the imported tone's prompt rules), the language check
    // (the English prompt of an "auto" dictation) and the desktop's audio tools.
    EngineEnvironment(UserDefaults& defaults, std::shared_ptr<const ModelCatalogLookup> models,
        std::shared_ptr<const StylePackView> stylePack, std::shared_ptr<const DictationLanguageCheck> languageCheck,
        std::shared_ptr<AudioTools> audioTools);
    virtual ~EngineEnvironment() = default;
    static std::shared_ptr<EngineEnvironment> makeNull(UserDefaults& defaults);
    // The same reading the standard store, for the callers not handed one yet.
    EngineEnvironment();
    static std::shared_ptr<EngineEnvironment> makeNull();

    // The settings store the engines read (level, engine, models, voice activity …).
    [[nodiscard]] UserDefaults& defaults() const { return m_defaults; }

    // Account.
    [[nodiscard]] virtual std::optional<QString> authToken() const;

    // Endpoints.
    [[nodiscard]] virtual QUrl apiBaseURL() const;
    [[nodiscard]] virtual QUrl ollamaGenerateURL() const;
    // Loopback ports nothing else listened on when this run first asked: a fixed port would let another copy
    // of the program, or another user's process, answer for this run's servers.
    [[nodiscard]] virtual int whisperServerPort() const;
    [[nodiscard]] virtual int llamaServerPort() const;

    // Programs and model files.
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
    [[nodiscard]] virtual QString cleanupLevelRules(const QString& level, CleanupContext context,
                                                    std::optional<StyleCategory> category, const QString& text) const;
    // The writing-style pass for a category (the stored tone applied to the text).
    [[nodiscard]] virtual QString applyStyle(const QString& text, StyleCategory category) const;

    // Recognition vocabulary.
    [[nodiscard]] virtual QStringList vocabularyHints() const;
    [[nodiscard]] virtual QStringList connectorBiasTerms(const QSet<QString>& seen, int limit) const;
    [[nodiscard]] virtual QString currentApp() const;
    [[nodiscard]] virtual QStringList appVocabularyHints(const QString& app, int limit) const;
    // The raw value of the application's dictation domain ("general", "dev", "medical", "legal", "science").
    [[nodiscard]] virtual QString dictationDomain(const QString& app) const;
    [[nodiscard]] virtual QStringList recentTerms(const QString& app) const;
    [[nodiscard]] virtual QStringList allDictionaryTerms() const;
    [[nodiscard]] virtual QStringList supportedLanguageCodes() const;

    // Every time limit of the engines; tests shorten the ones they exercise.
    [[nodiscard]] virtual EngineTimeouts timeouts() const;

    // What the cleanup prompt reads.
    [[nodiscard]] const StylePackView& stylePack() const { return *m_stylePack; }
    [[nodiscard]] const DictationLanguageCheck& languageCheck() const { return *m_languageCheck; }
    // What encodes the cloud upload's AAC.
    [[nodiscard]] const std::shared_ptr<AudioTools>& audioTools() const { return m_audioTools; }

private:
    // Logs, the first time only, that an input is answered neutrally.
    void noteNeutral(const char* input) const;

    UserDefaults& m_defaults;
    std::shared_ptr<const ModelCatalogLookup> m_models;
    std::shared_ptr<const StylePackView> m_stylePack;
    std::shared_ptr<const DictationLanguageCheck> m_languageCheck;
    std::shared_ptr<AudioTools> m_audioTools;
    mutable std::mutex m_neutralMutex;
    mutable QSet<QByteArray> m_neutralLogged;
};
