/*
 * Takes out of a recognized text the pieces of the prompt that came back as if dictated. The steps
 * run in a fixed order: blanks are normalised, a leading label goes together with the dictionary
 * terms after it, then short heads before a colon, and last a head before the first comma or
 * period. The last two steps share isGlossaryEcho, which accepts a head only through the loose
 * comparison in looksAlike. Nothing but constant patterns is kept between calls.
 */
#include "engines/RecognizedTextCleanup.h"

#include "engines/EngineEnvironment.h"
#include "engines/RecognitionPrompt.h"
#include "engines/TextUnits.h"

#include <QRegularExpression>

namespace RecognizedTextCleanup {
namespace {
QString trimBlanksAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Only the blank separates words: a tab stays inside a word, and a run of blanks gives no empty
// words.
QStringList blankWords(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString firstWord(const QString& text)
{
    const QStringList words = blankWords(text);
    return words.isEmpty() ? QString() : words.first();
}

bool isUpperLetter(QChar c)
{
    return c.isLetter() && c.isUpper();
}

const QRegularExpression& labelPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(Glossario|Esempio|Termini)\\s*:\\s*"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}
} // namespace

QString cleanRecognizedText(const EngineEnvironment& environment, const QString& text)
{
    return cleanRecognizedText(
        text, environment.allDictionaryTerms(), RecognitionPrompt::recognitionGlossaryTerms(environment));
}

QString cleanRecognizedText(const QString& text, const QStringList& dictionaryTerms, const QStringList& glossaryTerms)
{
    // A line break separates words: it becomes a blank, never glues two words together.
    QString flat = text;
    flat.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString joined = blankWords(flat).join(QLatin1Char(' '));
    joined = trimBlanksAndTabs(joined);
    joined = stripGlossaryLabel(joined, dictionaryTerms);
    return stripEchoLabels(joined, glossaryTerms);
}

// Terms are removed only behind a leading label; without one the text is just trimmed. With the
// terms Docker and Kubernetes, "Glossario: Kubernetes, Docker, apri il file" becomes "apri il
// file".
QString stripGlossaryLabel(const QString& text, const QStringList& terms)
{
    const auto match = labelPattern().match(text);
    if (!match.hasMatch())
        return trimBlanksAndTabs(text);
    QString rest = text.mid(match.capturedEnd());
    QList<QRegularExpression> termPatterns;
    for (const QString& term : terms) {
        if (term.isEmpty())
            continue;
        // Escaping keeps a term such as "C++" literal. The separator after the term is required,
        // so "Docker" does not eat into "Dockerfile", and a term that ends the text stays.
        termPatterns.append(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(term)
                                                   + QStringLiteral("[\\s,.]+"),
                                               QRegularExpression::CaseInsensitiveOption
                                                   | QRegularExpression::UseUnicodePropertiesOption));
    }
    // The terms may come back in another order than the list's, so passes repeat until one removes
    // nothing. A match takes at least its separator, so the loop ends.
    bool matched = true;
    while (matched && !rest.isEmpty()) {
        matched = false;
        for (const auto& pattern : termPatterns) {
            const auto termMatch = pattern.match(rest);
            if (termMatch.hasMatch()) {
                rest = rest.mid(termMatch.capturedEnd());
                matched = true;
            }
        }
    }
    return trimBlanksAndTabs(rest);
}

// Drops up to five heads that end in a colon, one per round: with both as terms, "Docker:
// Kubernetes: apri" becomes "apri". A label with nothing after it is kept, so the text is never
// emptied here.
QString stripEchoLabels(const QString& text, const QStringList& terms)
{
    QString current = trimBlanksAndTabs(text);
    for (int i = 0; i < 5; ++i) {
        const qsizetype colon = current.indexOf(QLatin1Char(':'));
        if (colon < 0)
            break;
        const QString head = current.left(colon);
        const QString tail = trimBlanksAndTabs(current.mid(colon + 1));
        if (tail.isEmpty() || !isGlossaryEcho(head, tail, terms))
            break;
        current = tail;
    }
    return mergeEchoedTerm(current, terms);
}

// Looks at the head before the first comma or period. A head that resembles the next word is a
// repetition and is dropped, five times at most: "Docker. Docker parte" gives "Docker parte".
// Another echoed head stays and loses only its separator: with Docker as a term, "Docker. Apri il
// file" gives "Docker apri il file".
QString mergeEchoedTerm(const QString& text, const QStringList& terms)
{
    QString current = text;
    int dropped = 0;
    while (true) {
        current = trimBlanksAndTabs(current);
        qsizetype separator = -1;
        for (qsizetype i = 0; i < current.size(); ++i) {
            if (current.at(i) == QLatin1Char(',') || current.at(i) == QLatin1Char('.')) {
                separator = i;
                break;
            }
        }
        if (separator < 0)
            return current;
        const QString head = current.left(separator);
        const QString tail = trimBlanksAndTabs(current.mid(separator + 1));
        if (tail.isEmpty() || !isGlossaryEcho(head, tail, terms))
            return current;
        const QString h = trimBlanksAndTabs(head);
        const QString w = firstWord(tail);
        if (!looksAlike(h, w)) {
            const bool period = current.at(separator) == QLatin1Char('.');
            return h + QLatin1Char(' ') + (period ? lowercaseSpuriousCapital(tail, terms) : tail);
        }
        current = tail;
        if (++dropped == 5)
            return current;
    }
}

// The shape limits come first so that ordinary clauses are left alone: one to three words, at most
// 32 UTF-16 units, no commas, and a capital or a slash in front. Such a head must then resemble
// the next word or a term.
bool isGlossaryEcho(const QString& head, const QString& tail, const QStringList& terms)
{
    const QString trimmed = trimBlanksAndTabs(head);
    const QStringList words = blankWords(trimmed);
    if (words.isEmpty() || words.size() > 3 || trimmed.size() > 32)
        return false;
    for (const QChar c : trimmed) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('\'') || c == QLatin1Char('-')
              || c == QLatin1Char('/') || c == QLatin1Char('.')))
            return false;
    }
    const QChar first = trimmed.at(0);
    if (!isUpperLetter(first) && first != QLatin1Char('/'))
        return false;
    const QString w = firstWord(tail);
    if (looksAlike(trimmed, w) || looksAlike(words.last(), w))
        return true;
    for (const QString& term : terms) {
        if (looksAlike(trimmed, term) || looksAlike(words.first(), term))
            return true;
    }
    return false;
}

// Ignores case, diacritics and outer punctuation. Under three characters nothing matches;
// otherwise the two are equal or share a prefix of at least four characters covering half of the
// shorter one. "contabile" and "continuo" share 4 of 8 and match, while "api" and "apis" share
// only 3 and do not.
bool looksAlike(const QString& a, const QString& b)
{
    static const QString trimSet = QStringLiteral("/.,;:!?()\"«»' ");
    auto prepare = [](const QString& text) {
        QString folded = TextUnits::foldCaseAndDiacritics(text);
        qsizetype start = 0;
        qsizetype end = folded.size();
        while (start < end && trimSet.contains(folded.at(start)))
            ++start;
        while (end > start && trimSet.contains(folded.at(end - 1)))
            --end;
        return folded.mid(start, end - start);
    };
    const QString x = prepare(a);
    const QString y = prepare(b);
    if (x.size() < 3 || y.size() < 3)
        return false;
    if (x == y)
        return true;
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(x.size(), y.size());
    while (prefix < shorter && x.at(prefix) == y.at(prefix))
        ++prefix;
    return prefix > 3 && double(prefix) / double(shorter) >= 0.5;
}

// Once the period before it is gone, a sentence capital would stand mid-sentence. One-letter
// words, words with a second capital such as "API", and listed terms keep theirs.
QString lowercaseSpuriousCapital(const QString& text, const QStringList& terms)
{
    if (text.isEmpty() || !isUpperLetter(text.at(0)))
        return text;
    qsizetype end = 0;
    while (end < text.size() && text.at(end).isLetterOrNumber())
        ++end;
    const QString word = text.left(end);
    if (word.size() < 2)
        return text;
    for (qsizetype i = 1; i < word.size(); ++i)
        if (isUpperLetter(word.at(i)))
            return text;
    for (const QString& term : terms)
        if (word.compare(term, Qt::CaseInsensitive) == 0)
            return text;
    return text.left(1).toLower() + text.mid(1);
}

} // namespace RecognizedTextCleanup
