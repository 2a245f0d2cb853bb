/*
 * Accepts a guessed language only if the text is long enough, the guess is confident enough and
 * the language is supported. The checks run from cheap to costly, and the first that fails returns
 * no code but a reason; from the confidence check on, the probability is returned as well.
 */
#include "textproc/LanguageCheck.h"

#include "platform/LanguageGuesser.h"
#include "platform/Text.h"

#include <QStringList>

namespace {
constexpr double kMinimumConfidence = 0.65;

// The refusal message below names their number in words, so the two must change together.
const QStringList& supportedCodes()
{
    static const QStringList codes { QStringLiteral("it"), QStringLiteral("en"), QStringLiteral("zh"),
        QStringLiteral("hi"), QStringLiteral("es"), QStringLiteral("fr"), QStringLiteral("ar"), QStringLiteral("bn"),
        QStringLiteral("pt"), QStringLiteral("ru"), QStringLiteral("ur"), QStringLiteral("de") };
    return codes;
}
} // namespace

LanguageGuess detectTextLanguage(const QString& text, LanguageGuesser& guesser)
{
    const QString trimmed = Text::trimWhitespace(text);
    const qsizetype characters = Text::graphemeCount(trimmed);
    if (characters < 12)
        return { std::nullopt, 0, QStringLiteral("testo troppo corto (%1 caratteri)").arg(characters) };
    // Text without whitespace skips the word count, so a Chinese sentence can pass; "Ciao a
    // tutti", with 12 characters and three words, just passes both limits.
    if (Text::containsWhitespace(trimmed)) {
        const qsizetype words = Text::splitOnWhitespace(trimmed).size();
        if (words <= 2)
            return { std::nullopt, 0, QStringLiteral("troppo poche parole (%1)").arg(words) };
    }
    const auto hypotheses = guesser.hypotheses(trimmed, 3);
    if (hypotheses.empty())
        return { std::nullopt, 0, QStringLiteral("nessuna ipotesi") };
    // Does not rely on the guesser's order; on a tie the earlier hypothesis stays.
    const LanguageHypothesis* best = &hypotheses.front();
    for (const auto& h : hypotheses)
        if (h.probability > best->probability)
            best = &h;
    const double p = best->probability;
    if (p < kMinimumConfidence)
        return { std::nullopt, p, QStringLiteral("confidenza %1 sotto la soglia").arg(QString::asprintf("%.2f", p)) };
    // Region and script are dropped before the lookup: "pt-BR" becomes "pt", "zh-Hans" becomes
    // "zh".
    const QString code = best->language.startsWith(QStringLiteral("zh"))
        ? QStringLiteral("zh")
        : best->language.section(QLatin1Char('-'), 0, 0);
    if (!supportedCodes().contains(code))
        return { std::nullopt, p, QStringLiteral("lingua %1 non fra le dodici").arg(best->language) };
    return { code, p, QStringLiteral("ok") };
}
