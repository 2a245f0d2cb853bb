#pragma once

#include "core/DictationLanguageCheck.h"

#include <memory>

class LanguageGuesser;

// The dictation's language check over the desktop's language guesser, with the text transforms' limits (long
// enough, confident enough, one of the program's languages).
class GuesserLanguageCheck final : public DictationLanguageCheck {
public:
    explicit GuesserLanguageCheck(std::shared_ptr<LanguageGuesser> guesser);
    [[nodiscard]] std::optional<QString> languageOf(const QString& text) const override;

private:
    std::shared_ptr<LanguageGuesser> m_guesser;
};
