#pragma once

#include "textproc/LearnedCorrections.h"

#include <functional>

// Learning against a test's own common words and, when given, its own automatic dictionary (else nothing is dropped).
class WordListLearnContext final : public LearnedCorrections::LearnContext {
public:
    using Drop = std::function<bool(const QString& keyPhrase)>;
    explicit WordListLearnContext(LearnedCorrections::WordTest isCommon, Drop drop = {})
        : m_isCommon(std::move(isCommon))
        , m_drop(std::move(drop))
    {
    }
    [[nodiscard]] bool isCommonWord(const QString& word) const override { return m_isCommon(word); }
    bool dropAutoDictionaryForm(const QString& keyPhrase) const override { return m_drop && m_drop(keyPhrase); }

private:
    LearnedCorrections::WordTest m_isCommon;
    Drop m_drop;
};
