/*
 * Keeps only the language code of detectTextLanguage(), so a refused text gives none and its
 * reason is dropped.
 */
#include "textproc/GuesserLanguageCheck.h"

#include "textproc/LanguageCheck.h"

GuesserLanguageCheck::GuesserLanguageCheck(std::shared_ptr<LanguageGuesser> guesser)
    : m_guesser(std::move(guesser))
{
}

std::optional<QString> GuesserLanguageCheck::languageOf(const QString& text) const
{
    return detectTextLanguage(text, *m_guesser).languageCode;
}
