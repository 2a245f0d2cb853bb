#pragma once

#include "engines/EngineEnvironment.h"
#include "history/TranscriptionRecord.h"

#include <functional>
#include <memory>
#include <vector>

class TranscriptionHistoryStore;
class UserDefaults;

// The engines' environment with the account's token and the dictation side's recognition vocabulary: the ordered dictionary
// hints, the application's own terms from the history, the recent dictations' terms and the target.
class PipelineEngineEnvironment final : public EngineEnvironment {
public:
    // defaults: the settings store the history's switches and the connector terms are read from; history: the
    // dictations the application's own terms come from; the style pack and the language check the cleanup prompt and
    // the tone's finishing read; the audio tools the cloud upload's compression runs on.
    PipelineEngineEnvironment(UserDefaults& defaults, std::shared_ptr<TranscriptionHistoryStore> history,
        std::shared_ptr<const StylePackView> stylePack, std::shared_ptr<const DictationLanguageCheck> languageCheck,
        std::shared_ptr<AudioTools> audioTools);

    // The signed-in account's token, for the cloud engines.
    std::optional<QString> authToken() const override;
    QStringList vocabularyHints() const override;
    // The account's connector terms that bias recognition.
    QStringList connectorBiasTerms(const QSet<QString>& seen, int limit) const override;
    // Every source's terms, the same sets the glossary is made from, so a glossary echo is recognised.
    QStringList allDictionaryTerms() const override;
    // The tone the account chose for the category, the same finishing the pipeline runs.
    QString applyStyle(const QString& text, StyleCategory category) const override;
    QString currentApp() const override;
    QStringList appVocabularyHints(const QString& app, int limit) const override;
    QStringList recentTerms(const QString& app) const override;

    [[nodiscard]] const std::shared_ptr<TranscriptionHistoryStore>& history() const { return m_history; }

private:
    // Every record of the history, read when called.
    [[nodiscard]] std::function<std::vector<TranscriptionRecord>()> allRecords() const;

    UserDefaults& m_defaults;
    std::shared_ptr<TranscriptionHistoryStore> m_history;
};
