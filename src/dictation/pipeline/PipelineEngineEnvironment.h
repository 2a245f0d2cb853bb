#pragma once

#include "engines/EngineEnvironment.h"

// The engines' environment with the account's token and the dictation side's recognition vocabulary: the ordered dictionary
// hints, the application's own terms from the history, the recent dictations' terms and the target.
class PipelineEngineEnvironment final : public EngineEnvironment {
public:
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

    // Installs it as the shared engine environment (once, at launch).
    static void install();
};
