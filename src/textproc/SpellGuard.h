#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class SpellChecker;

// Whether a word is an ordinary word of a language, with every answer cached for the run. The checker is
// thread-safe, so callers on any queue ask it directly; two locks guard the caches and neither is held while
// the checker runs.
class SpellGuard final {
public:
    using CheckerSource = std::function<std::shared_ptr<SpellChecker>()>;
    explicit SpellGuard(CheckerSource source);
    Q_DISABLE_COPY_MOVE(SpellGuard)

    // The guard over the shared SpellChecker facility.
    static SpellGuard& shared();

    // The checker's first language whose lower-cased name begins with the code ("en" finds en_US).
    std::optional<QString> spellCheckerLanguage(const QString& code);
    bool isKnown(const QString& word, const QString& code);
    // "misto" checks Italian, "auto" the primary dictation language, a supported code itself, anything else Italian.
    bool isKnownForSetting(const QString& word, const QString& setting, const QString& primaryLanguage);
    // Known for the setting's language, else in Italian, else in English.
    bool isCommonWord(const QString& word, const QString& setting, const QString& primaryLanguage);

    static std::optional<QString> wordKey(const QString& word);
    static QString codeForSetting(const QString& setting, const QString& primaryLanguage);

    static constexpr int kVerdictCacheLimit = 4096;
    int verdictCacheSize();

private:
    CheckerSource m_source;
    std::mutex m_languageMutex;
    QHash<QString, std::optional<QString>> m_languages;
    std::mutex m_verdictMutex;
    QHash<QString, bool> m_verdicts;
};

// The operations under the names the rest of the program uses.
bool spellGuardIsKnown(const QString& word, const QString& code);
bool spellGuardIsKnownForSetting(const QString& word, const QString& setting, const QString& primaryLanguage);
bool isCommonWord(const QString& word, const QString& setting, const QString& primaryLanguage);
