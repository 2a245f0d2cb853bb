#pragma once

#include <QHash>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class SpellChecker;

// Whether a word is an ordinary word of a language, with every answer cached for the run. The checker is
// thread-safe, so callers on any queue ask it directly; the locks guard the checker and the caches and none is held
// while the checker runs. Without a checker it knows no language, so every word reads as unknown (said once).
class SpellGuard final {
public:
    explicit SpellGuard(std::shared_ptr<SpellChecker> checker = nullptr);
    Q_DISABLE_COPY_MOVE(SpellGuard)

    // The program's guard, over the checker the start gives it.
    static SpellGuard& shared();

    // What answers from now on (none: no checker); the cached answers of the one before are forgotten.
    void setChecker(std::shared_ptr<SpellChecker> checker);
    // The checker given, none before one is; for the production-wiring check.
    [[nodiscard]] std::shared_ptr<SpellChecker> checker() const;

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
    // The checker and the generation of the caches it answered for, both read under the checker's lock.
    struct Current {
        std::shared_ptr<SpellChecker> checker;
        unsigned generation = 0;
    };
    [[nodiscard]] Current current();
    [[nodiscard]] bool stillCurrent(unsigned generation);

    mutable std::mutex m_checkerMutex;
    std::shared_ptr<SpellChecker> m_checker;
    unsigned m_generation = 0;
    std::atomic<bool> m_saidNoChecker = false;
    std::mutex m_languageMutex;
    QHash<QString, std::optional<QString>> m_languages;
    std::mutex m_verdictMutex;
    QHash<QString, bool> m_verdicts;
};

// The operations under the names the rest of the program uses.
bool spellGuardIsKnown(const QString& word, const QString& code);
bool spellGuardIsKnownForSetting(const QString& word, const QString& setting, const QString& primaryLanguage);
bool isCommonWord(const QString& word, const QString& setting, const QString& primaryLanguage);
