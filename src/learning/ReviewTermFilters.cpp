/*
 * Decides which terms may enter or stay in an automatic dictionary. Terms are cleaned and compared
 * through reviewTermKey, candidateRejection judges their shape, and filterCandidatesByEvidence
 * also asks for proof in past transcriptions. isFuzzyCollision keeps near-duplicates out, both
 * when pruning entries and when merging new ones. The functions keep no state between calls, and
 * those that drop terms for a reason write it to the log.
 */
#include "learning/ReviewTermFilters.h"

#include "history/TranscriptionRecord.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "textproc/TextCorrector.h"

#include <QRegularExpression>

#include <algorithm>

namespace ReviewTermFilters {

namespace {

// Matched against a whole reviewTermKey, so entries must be lower case; a longer phrase that
// contains one of them is not blocked.
const QSet<QString>& blocklist()
{
    static const QSet<QString> words { "cazzo", "palle", "palea", "merda", "stronzo", "stronza", "bastardo", "bastarda",
        "culo", "coglione", "vaffanculo", "puttana", "troia", "figa" };
    return words;
}

bool hasPathOrCommandCharacter(const QString& term)
{
    static const QString characters = QStringLiteral("/\\~|<>{}[]$%#=*@");
    return std::any_of(term.begin(), term.end(), [](QChar c) { return characters.contains(c); });
}

bool containsNumber(const QString& text)
{
    // Steps by whole code points: a high surrogate takes two units, so a number outside the basic
    // plane is tested once and not as halves.
    for (qsizetype i = 0; i < text.size(); i += text.at(i).isHighSurrogate() ? 2 : 1) {
        if (Text::isNumber(Text::scalarAt(text, i)))
            return true;
    }
    return false;
}

QStringList letters(const QString& word)
{
    QStringList out;
    for (const QString& g : Text::graphemes(word)) {
        if (Text::isLetter(g))
            out.append(g);
    }
    return out;
}

bool allLetters(const QString& text)
{
    const QStringList g = Text::graphemes(text);
    return std::all_of(g.begin(), g.end(), [](const QString& c) { return Text::isLetter(c); });
}

// A full stop only between two runs of two letters or more (Node.js, vercel.app).
bool hasStrayFullStop(const QString& word)
{
    if (!word.contains(QLatin1Char('.')))
        return false;
    const QStringList pieces = word.split(QLatin1Char('.'));
    return !(pieces.size() == 2 && std::all_of(pieces.begin(), pieces.end(), [](const QString& p) {
        return Text::graphemeCount(p) >= 2 && allLetters(p);
    }));
}

// Spaces and punctuation vanish, so "Git Hub" and "GitHub" both become "github" and compare as
// equal.
QString lettersAndNumbers(const QString& text)
{
    QString out;
    for (const QString& g : Text::graphemes(Text::toLower(text))) {
        if (Text::isLetterOrNumber(g))
            out += g;
    }
    return out;
}

} // namespace

// The form in which terms and texts are compared: lower case, with each run of other characters
// turned into one space, so "Node.js, 2" becomes "node js 2". A text without letters or numbers
// gives an empty key.
QString reviewTermKey(const QString& text)
{
    QString spaced;
    for (const QString& g : Text::graphemes(Text::toLower(text)))
        spaced += Text::isLetterOrNumber(g) ? g : QStringLiteral(" ");
    return spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

std::optional<QString> normalizeTerm(const QString& term, const QHash<QString, QString>& corrections)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QString cleaned = Text::trimWhitespace(QString(term).replace(whitespace, QStringLiteral(" ")));
    if (cleaned.isEmpty() || Text::graphemeCount(cleaned) > kMaxTermLength)
        return std::nullopt;
    // Counting by single spaces works because whitespace runs were collapsed above. Four words
    // pass here, though candidateRejection stops at three.
    if (cleaned.split(QLatin1Char(' ')).size() > 4)
        return std::nullopt;
    const QString key = reviewTermKey(cleaned);
    // corrections is looked up by key, so its keys must have the form reviewTermKey gives.
    if (key.isEmpty() || blocklist().contains(key) || corrections.contains(key))
        return std::nullopt;
    return cleaned;
}

QStringList normalizeTermList(const QStringList& terms, const QHash<QString, QString>& corrections)
{
    QStringList out;
    for (const QString& term : terms) {
        if (auto cleaned = normalizeTerm(term, corrections))
            out.append(*cleaned);
    }
    return dedupCaseInsensitive(out);
}

// The first spelling met wins and the order is kept: "GitHub", "github" leaves "GitHub".
QStringList dedupCaseInsensitive(const QStringList& terms)
{
    QSet<QString> seen;
    QStringList out;
    for (const QString& term : terms) {
        const QString lower = Text::toLower(term);
        if (seen.contains(lower))
            continue;
        seen.insert(lower);
        out.append(term);
    }
    return out;
}

// Looks at letters only, past the first: true for "GitHub", "iPhone" and "API", false for "Github"
// and for a single letter.
bool hasInnerCapitals(const QString& word)
{
    const QStringList l = letters(word);
    if (l.size() <= 1)
        return false;
    return std::all_of(l.begin(), l.end(), [](const QString& c) { return Text::isUppercase(c); })
        || std::any_of(l.begin() + 1, l.end(), [](const QString& c) { return Text::isUppercase(c); });
}

bool hasNameShape(const QString& word)
{
    const QStringList l = letters(word);
    if (l.isEmpty())
        return containsNumber(word);
    // Short capitals pass as an acronym ("HTTP"), while six letters or more count as a shouted
    // word and fail here, before the tests on capitals and digits that would let them through.
    if (l.size() >= 2 && std::all_of(l.begin(), l.end(), [](const QString& c) { return Text::isUppercase(c); }))
        return l.size() < 6;
    if (hasInnerCapitals(word) || Text::isUppercase(l.front()))
        return true;
    return containsNumber(word);
}

// Returns the reason for refusing a term, or none when it is acceptable. The first failing test
// decides, so the order fixes which reason is logged. learnedWrongForms must hold keys as
// reviewTermKey makes them; an empty isCommonWord means no word counts as common.
std::optional<QString> candidateRejection(
    const QString& term, const QSet<QString>& learnedWrongForms, const WordTest& isCommonWord)
{
    const QString trimmed = Text::trimWhitespace(term);
    if (hasPathOrCommandCharacter(trimmed))
        return QStringLiteral("percorso o comando");
    const QStringList words = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty() || words.size() >= 4)
        return QStringLiteral("frase");
    const QString key = reviewTermKey(trimmed);
    // Counts letters and numbers without spaces: "C++" has the key "c" and is too short.
    if (Text::graphemeCount(QString(key).remove(QLatin1Char(' '))) < 3)
        return QStringLiteral("troppo corto");
    if (learnedWrongForms.contains(key))
        return QStringLiteral("forma corretta a mano dall'utente");
    if (std::any_of(words.begin(), words.end(), hasStrayFullStop))
        return QStringLiteral("punteggiatura");
    const auto common = [&](const QString& w) { return isCommonWord && isCommonWord(Text::toLower(w)); };
    if (words.size() == 1) {
        if (!hasNameShape(words.front()))
            return QStringLiteral("non ha forma di nome");
        // Inner capitals settle it before the dictionary test, so "API" passes even if "api" is a
        // common word.
        if (hasInnerCapitals(words.front()))
            return std::nullopt;
        if (common(words.front()))
            return QStringLiteral("parola comune");
        return std::nullopt;
    }
    // A phrase needs one word shaped like a name and one that is not common; the same word may be
    // both.
    if (std::none_of(words.begin(), words.end(), hasNameShape))
        return QStringLiteral("non ha forma di nome");
    if (std::all_of(words.begin(), words.end(), common))
        return QStringLiteral("parole comuni");
    return std::nullopt;
}

QStringList filterCandidatesByEvidence(const QStringList& candidates, const std::vector<TranscriptionRecord>& records,
    const QSet<QString>& learnedWrongForms, const WordTest& isCommonWord)
{
    QStringList padded;
    padded.reserve(qsizetype(records.size()));
    // The spaces at both ends let a plain substring search match whole words: " git " is not found
    // in " github ", yet it is found at the start or end of a text.
    for (const TranscriptionRecord& record : records)
        padded.append(QLatin1Char(' ') + reviewTermKey(record.finalText) + QLatin1Char(' '));
    QStringList accepted;
    for (const QString& candidate : candidates) {
        if (const auto reason = candidateRejection(candidate, learnedWrongForms, isCommonWord)) {
            qv::log(QStringLiteral("self-improve: candidato «%1» scartato (%2)").arg(candidate, *reason));
            continue;
        }
        const QString key = reviewTermKey(candidate);
        const QString needle = QLatin1Char(' ') + key + QLatin1Char(' ');
        // Counts records, not occurrences: a term said five times in one dictation is one piece of
        // evidence.
        const qsizetype evidence = key.isEmpty()
            ? 0
            : std::count_if(padded.begin(), padded.end(), [&](const QString& text) { return text.contains(needle); });
        if (evidence >= kMinimumEvidence)
            accepted.append(candidate);
        else
            qv::log(QStringLiteral("self-improve: candidato «%1» scartato (evidenza %2/%3)")
                        .arg(candidate)
                        .arg(evidence)
                        .arg(kMinimumEvidence));
    }
    return accepted;
}

// Tells whether two terms are close enough in spelling or sound to be taken for one another.
bool isFuzzyCollision(const QString& a, const QString& b)
{
    // Terms with a number never collide, as one digit may be the whole difference: "GPT3" and
    // "GPT4" stay apart.
    if (containsNumber(a) || containsNumber(b))
        return false;
    const QString x = lettersAndNumbers(a);
    const QString y = lettersAndNumbers(b);
    const qsizetype lx = Text::graphemeCount(x);
    const qsizetype ly = Text::graphemeCount(y);
    // Terms of one or two characters are too short to compare. This also keeps the divisor below
    // above zero.
    if (std::min(lx, ly) <= 2)
        return false;
    // Lengths 4 and 6 differ by 0.33 and go on; 4 and 7 differ by 0.43 and stop here.
    if (double(std::abs(lx - ly)) / double(std::max(lx, ly)) > 0.34)
        return false;
    const double d = TextCorrector::normalizedDistance(x, y);
    if (d > 0.45)
        return false;
    const double p = TextCorrector::normalizedDistance(TextCorrector::phoneticKey(x), TextCorrector::phoneticKey(y));
    // A spelling distance up to 0.34 is enough alone. Between 0.34 and 0.45 the phonetic keys must
    // be within 0.34, so a distance of 0.40 collides only when the terms also sound alike.
    return std::min(d, p) <= 0.34;
}

// Applies the candidates' shape test to entries already in the dictionary, without asking for
// evidence again.
QStringList autoDictionaryHygiene(
    const QStringList& entries, const QSet<QString>& learnedWrongForms, const WordTest& isCommonWord)
{
    QStringList kept;
    for (const QString& entry : entries) {
        if (const auto reason = candidateRejection(entry, learnedWrongForms, isCommonWord))
            qv::log(QStringLiteral("self-improve: igiene, tolta «%1» (%2)").arg(entry, *reason));
        else
            kept.append(entry);
    }
    return kept;
}

// Earlier entries win, so the order of entries matters. Comparison is with the user's terms and
// the survivors only: if B resembles both A and C but those two differ, A and C stay.
QStringList pruneFuzzyCollisions(const QStringList& entries, const QStringList& userTerms)
{
    QStringList survivors;
    for (const QString& entry : entries) {
        const auto collides = [&](const QString& other) { return isFuzzyCollision(entry, other); };
        if (std::any_of(userTerms.begin(), userTerms.end(), collides)
            || std::any_of(survivors.begin(), survivors.end(), collides)) {
            qv::log(QStringLiteral("self-improve: prune «%1» (collisione fuzzy col dizionario)").arg(entry));
            continue;
        }
        survivors.append(entry);
    }
    return survivors;
}

QStringList mergeTermsCapped(
    const QStringList& existing, const QStringList& userTerms, const QStringList& newTerms, int cap)
{
    QSet<QString> user;
    for (const QString& term : userTerms)
        user.insert(Text::toLower(term));
    QSet<QString> seen;
    for (const QString& term : existing)
        seen.insert(Text::toLower(term));
    QStringList pool = userTerms + existing;
    QStringList result = existing;
    for (const QString& term : newTerms) {
        const QString lower = Text::toLower(term);
        // The exact test is needed beside the fuzzy one, which lets terms with numbers and very
        // short terms through: "gpt4" would otherwise join "GPT4".
        if (user.contains(lower) || seen.contains(lower))
            continue;
        if (std::any_of(pool.begin(), pool.end(), [&](const QString& p) { return isFuzzyCollision(term, p); }))
            continue;
        seen.insert(lower);
        // Accepted terms join the pool, so two similar new terms do not both get in. Existing
        // entries are not checked against each other.
        pool.append(term);
        result.append(term);
    }
    // The cap drops from the front, where the existing entries stand: 5 existing and 2 new with a
    // cap of 6 lose the first existing one. The user's terms are not in result and do not count.
    if (result.size() > cap)
        result = result.mid(result.size() - cap);
    return result;
}

} // namespace ReviewTermFilters
