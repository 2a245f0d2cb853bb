/*
 * Declares a language guesser that reports itself available unconditionally, since it needs no
 * setup, and the function that installs it.
 */
#pragma once

#include "platform/LanguageGuesser.h"

// Language guesses from CLD2 (compact language detector).
class Cld2LanguageGuesser final : public LanguageGuesser {
public:
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    std::vector<LanguageHypothesis> hypotheses(const QString& text, int maximum) override;
};

void installLanguageGuesser();
