/*
 * Gives the same answer whatever the text, cut to the maximum asked for, and keeps the texts in
 * call order, repeats included.
 */
#pragma once

#include "platform/LanguageGuesser.h"

#include <QStringList>

// Answers fixed hypotheses and records the texts it was given.
class FakeLanguageGuesser final : public LanguageGuesser {
public:
    explicit FakeLanguageGuesser(std::vector<LanguageHypothesis> answer)
        : m_answer(std::move(answer))
    {
    }
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    std::vector<LanguageHypothesis> hypotheses(const QString& text, int maximum) override
    {
        m_texts.append(text);
        std::vector<LanguageHypothesis> out = m_answer;
        // The cut drops from the end, so with three hypotheses and a maximum of 2 the first two
        // stay. The maximum must not be negative.
        if (int(out.size()) > maximum)
            out.resize(size_t(maximum));
        return out;
    }
    QStringList texts() const { return m_texts; }

private:
    std::vector<LanguageHypothesis> m_answer;
    QStringList m_texts;
};
