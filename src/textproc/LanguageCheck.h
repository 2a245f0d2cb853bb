#pragma once

#include <QString>

#include <optional>

class LanguageGuesser;

// The guessed language of a short text, accepted only when it is long enough, confident enough and one of
// the program's languages.
struct LanguageGuess {
    std::optional<QString> languageCode;
    double confidence = 0;
    QString reason; // "ok", or an Italian developer text saying why the guess was refused
};

LanguageGuess detectTextLanguage(const QString& text, LanguageGuesser& guesser);
