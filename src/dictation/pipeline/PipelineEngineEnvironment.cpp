/*
 * Answers the engines' questions about the account, the vocabulary and the application in front.
 * The answers are gathered when a method is called, from the settings store, the history and the
 * recent context; the object itself holds only references to its sources. The history is handed on
 * as a function, so the vocabulary code decides whether and when to read it. The dictionary hints
 * and the full term list both start from DictationTermSets.
 */
#include "dictation/pipeline/PipelineEngineEnvironment.h"

#include "core/SettingsKeys.h"

#include "account/AuthTokenStore.h"
#include "connectors/ConnectorTerms.h"
#include "core/AppFolders.h"
#include "core/Settings.h"
#include "dictation/pipeline/DictationTermSets.h"
#include "dictation/pipeline/RawTranscriptFilters.h"
#include "dictation/pipeline/RecentContext.h"
#include "dictation/pipeline/VocabularyHints.h"
#include "engines/CatalogModelLookup.h"
#include "history/TranscriptionHistoryStore.h"
#include "personalization/StyleFormatting.h"
#include "platform/UserDefaults.h"
#include "textproc/CurrentAccount.h"

// The settings store is kept by reference and must outlive this object; the history is shared.
PipelineEngineEnvironment::PipelineEngineEnvironment(UserDefaults& defaults,
    std::shared_ptr<TranscriptionHistoryStore> history, std::shared_ptr<const StylePackView> stylePack,
    std::shared_ptr<const DictationLanguageCheck> languageCheck, std::shared_ptr<AudioTools> audioTools)
    : EngineEnvironment(defaults, std::make_shared<CatalogModelLookup>(defaults), std::move(stylePack),
        std::move(languageCheck), std::move(audioTools))
    , m_defaults(defaults)
    , m_history(std::move(history))
{
}

std::function<std::vector<TranscriptionRecord>()> PipelineEngineEnvironment::allRecords() const
{
    // Captures the shared history and not this, so the function stays valid even after the
    // environment is gone.
    return [history = m_history] { return history->records(); };
}

std::optional<QString> PipelineEngineEnvironment::authToken() const
{
    // The :: reaches the free function; without it the method would call itself without end.
    return ::authToken();
}

QStringList PipelineEngineEnvironment::connectorBiasTerms(const QSet<QString>& seen, int limit) const
{
    return ConnectorTerms::connectorBiasTerms(seen, limit, m_defaults);
}

QStringList PipelineEngineEnvironment::vocabularyHints() const
{
    // Taken once, so the dictionary, the explicit terms and the learned rules below come from the
    // same sets.
    const DictationTermSets terms = DictationTermSets::current(m_defaults);
    const auto known = [this](const QString& word) { return RawTranscriptFilters::isKnownWord(m_defaults, word); };
    VocabularyHints::Inputs inputs;
    inputs.dictionary = terms.all();
    // Lower-cased here, so a lookup in this set has to use the lower-case form: "Qt" is stored as
    // "qt".
    for (const QString& term : terms.user)
        inputs.explicitTerms.insert(term.toLower());
    inputs.learned = LearnedCorrections::recentRules(terms.learnedCorrectionsContext(m_defaults), known);
    // All three must hold: the history switched on, local storage allowed, and the WER capture
    // off. With the capture on, the history counts as unusable even when it is enabled.
    inputs.historyUsable = readSetting(m_defaults, SettingsKeys::historyEnabled) && localDataStorageEnabled(m_defaults)
        && !readSetting(m_defaults, SettingsKeys::werCapture);
    return VocabularyHints::vocabularyHints(
        inputs, allRecords(), known, QDateTime::currentDateTimeUtc());
}

QStringList PipelineEngineEnvironment::allDictionaryTerms() const
{
    return DictationTermSets::current(m_defaults).all();
}

QString PipelineEngineEnvironment::applyStyle(const QString& text, StyleCategory category) const
{
    return StyleFormatting::formatWithStoredTone(text, category, stylePack());
}

QString PipelineEngineEnvironment::currentApp() const
{
    // An unknown application becomes an empty string; recentTerms() turns an empty one back into
    // none.
    return RecentContext::currentApp().value_or(QString());
}

QStringList PipelineEngineEnvironment::appVocabularyHints(const QString& app, int limit) const
{
    return VocabularyHints::appVocabularyHints(app, limit, allRecords());
}

QStringList PipelineEngineEnvironment::recentTerms(const QString& app) const
{
    return RecentContext::recentTerms(
        app.isEmpty() ? std::nullopt : std::optional<QString>(app), QDateTime::currentDateTime());
}
