/*
 * Decides whether a model's answer may replace the transcript. The length filter comes first and
 * the word guardrail second; both return the raw text itself on refusal, which callers detect by
 * comparison. A free rewrite uses only the trimming and unquoting.
 */
#include "engines/CleanupFilters.h"

#include "engines/TextUnits.h"
#include "platform/Log.h"

#include <QSet>

namespace CleanupFilters {
namespace {
QString unwrapQuotes(const QString& text)
{
    // The length test keeps a lone quote, which both starts and ends the text, and an empty pair
    // from being cut down to nothing.
    if (text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')) && TextUnits::graphemeCount(text) > 2)
        return text.mid(1, text.size() - 2);
    return text;
}

bool isWordCharacter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    // Combining marks belong to the letter before them (a decomposed accent does not split a word).
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return false;
    }
}
} // namespace

QString postProcess(const QString& answer, const QString& raw)
{
    const QString trimmed = answer.trimmed();
    if (trimmed.isEmpty())
        return raw;
    const QString result = unwrapQuotes(trimmed);
    const qsizetype n = TextUnits::graphemeCount(result);
    const qsizetype r = TextUnits::graphemeCount(raw);
    // The division is whole: a raw text of 10 characters accepts answers of 3 to 30.
    if (n >= r / 3 && n <= 3 * r)
        return result;
    return raw;
}

QStringList guardrailWords(const QString& text)
{
    QStringList words;
    QSet<QString> seen;
    // Composing first gives both texts the same form, so an accent typed as a separate mark
    // compares equal to a ready-made letter.
    const QString lowered = text.normalized(QString::NormalizationForm_C).toLower();
    QString current;
    qsizetype currentLength = 0;
    auto endWord = [&] {
        // "Ciao, il perché" yields "ciao" and "perche"; "il" is too short to count.
        if (currentLength > 3) {
            const QString folded = TextUnits::foldDiacritics(current);
            if (!seen.contains(folded)) {
                seen.insert(folded);
                words.append(folded);
            }
        }
        current.clear();
        currentLength = 0;
    };
    for (const char32_t c : lowered.toUcs4()) {
        if (isWordCharacter(c)) {
            current.append(QString::fromUcs4(&c, 1));
            const auto category = QChar::category(c);
            // Marks stay in the word but do not add to its length, so a three-letter word with a
            // separate accent remains below the threshold.
            if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining
                && category != QChar::Mark_Enclosing)
                ++currentLength;
        } else {
            endWord();
        }
    }
    // Text ending in a letter has no separator to close its last word.
    endWord();
    return words;
}

QString verbatimGuardrail(const QString& cleaned, const QString& raw)
{
    const QStringList rawWords = guardrailWords(raw);
    // With no long word in raw there is nothing to compare against, so the answer passes
    // unchecked.
    if (rawWords.isEmpty())
        return cleaned;
    const QSet<QString> rawSet(rawWords.begin(), rawWords.end());
    // The check runs one way: for raw "vado a casa", "Andato a casa" is refused for "andato",
    // while a dropped word or a changed short one goes unnoticed.
    for (const QString& word : guardrailWords(cleaned)) {
        if (!rawSet.contains(word)) {
            qv::log(QStringLiteral("guardrail verbatim: parola inventata \"%1\" non nell'input → pulizia rifiutata, uso il grezzo")
                        .arg(word));
            return raw;
        }
    }
    return cleaned;
}

std::optional<QString> transformOutput(const QString& answer)
{
    const QString trimmed = answer.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return unwrapQuotes(trimmed);
}

} // namespace CleanupFilters
