#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// Whether a word is an ordinary word of a language. Implementations are safe to call from any thread
// (they hold their own lock) and never need the main thread.
class SpellChecker {
public:
    virtual ~SpellChecker() = default;

    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const = 0;
    // Dictionary names such as "it_IT" or "en_US", the preferred variant of each language first.
    [[nodiscard]] virtual QStringList availableLanguages() const = 0;
    // True when the dictionary of that name accepts the word; false for an unknown dictionary.
    [[nodiscard]] virtual bool isCorrect(const QString& word, const QString& language) = 0;

    static std::shared_ptr<SpellChecker> makeNull();
};

// Used where no dictionary exists: knows no language, so every word reads as unknown.
class NullSpellChecker final : public SpellChecker {
public:
    explicit NullSpellChecker(QString reason = QStringLiteral("nessun dizionario disponibile"))
        : m_reason(std::move(reason))
    {
    }
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return m_reason; }
    QStringList availableLanguages() const override { return {}; }
    bool isCorrect(const QString&, const QString&) override { return false; }

private:
    QString m_reason;
};

inline std::shared_ptr<SpellChecker> SpellChecker::makeNull()
{
    return std::make_shared<NullSpellChecker>();
}
