/*
 * Looks words up in the sets given at construction, which don't change afterwards. The mutex
 * guards the records of what was asked, so a test can read them while another thread is still
 * checking words.
 */
#pragma once

#include "platform/SpellChecker.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <mutex>

// A spell checker over fixed word lists per language; records every question it was asked.
class FakeSpellChecker final : public SpellChecker {
public:
    explicit FakeSpellChecker(QHash<QString, QSet<QString>> words)
        : m_words(std::move(words))
    {
        m_languages = m_words.keys();
        // A QHash gives its keys in no fixed order; sorting keeps the list the same from run to
        // run.
        m_languages.sort();
    }
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    QStringList availableLanguages() const override
    {
        std::lock_guard lock(m_mutex);
        ++m_languageQueries;
        return m_languages;
    }
    bool isCorrect(const QString& word, const QString& language) override
    {
        std::lock_guard lock(m_mutex);
        // Recorded as language, bar, word: "casa" in "it" becomes "it|casa".
        m_asked.append(language + QLatin1Char('|') + word);
        // An unknown language yields an empty set, so its words are all incorrect. Matching is
        // case-sensitive.
        return m_words.value(language).contains(word);
    }
    QStringList asked() const
    {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }
    int languageQueries() const
    {
        std::lock_guard lock(m_mutex);
        return m_languageQueries;
    }

private:
    QHash<QString, QSet<QString>> m_words;
    QStringList m_languages;
    mutable std::mutex m_mutex;
    QStringList m_asked;
    mutable int m_languageQueries = 0;
};
