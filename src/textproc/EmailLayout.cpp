/*
 * Turns dictated text into a salutation, paragraphs and a closing, separated by blank lines. The
 * layout first cuts the salutation off the front, then looks for a closing in what remains, and
 * splits each line in between into sentences that it packs into paragraphs. The word lists are
 * lower-case, so text is lowered before it is compared with them. Characters are counted as
 * graphemes but strings are cut at UTF-16 offsets, so a grapheme position has to be converted
 * before a cut.
 */
#include "textproc/EmailLayout.h"

#include "platform/Text.h"

#include <QSet>

#include <algorithm>

namespace {

// Compared as prefixes of the lowered text, so the order does not matter: one match is enough.
const QStringList& salutations()
{
    static const QStringList list {
        QStringLiteral("ciao"),
        QStringLiteral("salve"),
        QStringLiteral("buongiorno"),
        QStringLiteral("buonasera"),
        QStringLiteral("buon pomeriggio"),
        QStringLiteral("gentile"),
        QStringLiteral("gentilissimo"),
        QStringLiteral("gentilissima"),
        QStringLiteral("caro"),
        QStringLiteral("cara"),
        QStringLiteral("carissimo"),
        QStringLiteral("carissima"),
        QStringLiteral("spettabile"),
        QStringLiteral("egregio"),
        QStringLiteral("egregia"),
        QStringLiteral("hey"),
        QStringLiteral("hi"),
        QStringLiteral("hello"),
        QStringLiteral("dear"),
        QStringLiteral("good morning"),
        QStringLiteral("good afternoon"),
    };
    return list;
}

// Longest first; equal lengths keep the stored order.
const QStringList& closings()
{
    static const QStringList list = [] {
        QStringList stored {
            QStringLiteral("cordiali saluti"),
            QStringLiteral("distinti saluti"),
            QStringLiteral("un caro saluto"),
            QStringLiteral("un saluto"),
            QStringLiteral("a presto"),
            QStringLiteral("un abbraccio"),
            QStringLiteral("buona giornata"),
            QStringLiteral("buona serata"),
            QStringLiteral("buon proseguimento"),
            QStringLiteral("grazie mille"),
            QStringLiteral("grazie in anticipo"),
            QStringLiteral("grazie ancora"),
            QStringLiteral("best regards"),
            QStringLiteral("kind regards"),
            QStringLiteral("regards"),
            QStringLiteral("best"),
            QStringLiteral("thanks"),
            QStringLiteral("thank you"),
            QStringLiteral("cheers"),
            QStringLiteral("sincerely"),
        };
        std::stable_sort(
            stored.begin(), stored.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        return stored;
    }();
    return list;
}

// Expects the word in lower case and without its full stop.
bool isAbbreviation(const QString& word)
{
    static const QSet<QString> set {
        QStringLiteral("sig"),
        QStringLiteral("dott"),
        QStringLiteral("ing"),
        QStringLiteral("avv"),
        QStringLiteral("prof"),
        QStringLiteral("geom"),
        QStringLiteral("arch"),
        QStringLiteral("rag"),
        QStringLiteral("ecc"),
        QStringLiteral("es"),
        QStringLiteral("etc"),
        QStringLiteral("mr"),
        QStringLiteral("mrs"),
        QStringLiteral("dr"),
        QStringLiteral("no"),
        QStringLiteral("art"),
        QStringLiteral("p"),
        QStringLiteral("pag"),
        QStringLiteral("n"),
    };
    return set.contains(word);
}

// Marks and closing quotes that stay with the sentence they end: "Aspetta..." and «Va bene?»
bool isTrailingMark(const QString& c)
{
    static const QSet<QString> set { QStringLiteral("."), QStringLiteral("!"), QStringLiteral("?"),
        QStringLiteral("\u2026"), QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("\u00BB"),
        QStringLiteral("\u201D"), QStringLiteral("\u2019"), QStringLiteral(")"), QStringLiteral("]") };
    return set.contains(c);
}

bool isAllNumeric(const QString& word)
{
    // An empty word is no number, so a full stop with no word before it ends the sentence.
    if (word.isEmpty())
        return false;
    for (const QString& g : Text::graphemes(word))
        if (!Text::isNumber(g))
            return false;
    return true;
}

qsizetype characterCount(const QString& text)
{
    return Text::graphemeCount(text);
}

} // namespace

// Searches only the last 80 graphemes, so a formula early in a long letter is ignored. A formula
// counts when it stands as whole words, has text before it, and that text ends in one of the marks
// below.
std::optional<qsizetype> EmailLayout::closingStart(const QString& text)
{
    const QStringList chars = Text::graphemes(text);
    const qsizetype tailStart = std::max<qsizetype>(0, chars.size() - 80);
    // The lowered tail, and for each of its UTF-16 units the grapheme it came from.
    QString tail;
    std::vector<qsizetype> origin;
    for (qsizetype i = tailStart; i < chars.size(); ++i) {
        const QString lowered = Text::toLower(chars.at(i));
        tail += lowered;
        origin.insert(origin.end(), size_t(lowered.size()), i);
    }
    // Looks at the whole text rather than the tail, so a formula at the very start of the tail is
    // still checked against the grapheme before it. Both ends of the text count as boundaries.
    const auto boundaryAt
        = [&](qsizetype g) { return g < 0 || g >= chars.size() || !Text::isLetterOrNumber(chars.at(g)); };
    // The first formula that fits wins, wherever it stands, so the longer one decides: in "Tutto
    // fatto. Grazie mille, a presto" the closing starts at "Grazie mille" (12 characters), not at
    // "a presto" (8).
    for (const QString& formula : closings()) {
        // The last occurrence that stands as whole words: "best" inside "bestseller" is no closing.
        qsizetype found = -1;
        for (qsizetype from = tail.size();;) {
            const qsizetype at = tail.lastIndexOf(formula, from);
            if (at < 0)
                break;
            const qsizetype first = origin[size_t(at)];
            // The formula's last unit, not the one after it, so the index stays inside origin when
            // the formula ends the text.
            const qsizetype last = origin[size_t(at + formula.size() - 1)];
            if (boundaryAt(first - 1) && boundaryAt(last + 1)) {
                found = first;
                break;
            }
            // lastIndexOf takes a start of -1 as the end of the string, so stepping back from 0
            // would begin the search again.
            if (at == 0)
                break;
            from = at - 1;
        }
        if (found < 0)
            continue;
        // The offset must fit the original text, whose lowered form may differ in length.
        const qsizetype candidate = Text::utf16OffsetOfGrapheme(text, found);
        const QString before = Text::trimWhitespace(text.left(candidate));
        if (before.isEmpty())
            continue;
        // "Ci vediamo domani, a presto" gives 19, the offset of "a presto", because a comma comes
        // before it. In "volevo dirti grazie mille" the formula follows a plain word and belongs
        // to the sentence. Only the last whole-word occurrence is tested; if it fails, the next
        // formula is tried.
        if (QStringLiteral(".!?,;").contains(before.back()))
            return candidate;
    }
    return std::nullopt;
}

// Exclamation and question marks end a sentence at once, while a full stop depends on the word
// before it. Text left without an end mark still comes out as the last sentence.
QStringList EmailLayout::splitSentences(const QString& line)
{
    const QStringList chars = Text::graphemes(line);
    QStringList out;
    QString current;
    // Where the current sentence's last word starts, kept as it grows: a sentence that runs on through
    // many abbreviations ("ecc. ecc. …") is never split again at each full stop.
    qsizetype wordStart = 0;
    const auto finish = [&] {
        const QString trimmed = Text::trimSpacesAndTabs(current);
        if (!trimmed.isEmpty())
            out.append(trimmed);
        current.clear();
        // wordStart is an offset into current, so the two are reset together.
        wordStart = 0;
    };
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const QString& c = chars.at(i);
        // A space can share its grapheme with a combining mark, so it is searched for inside the
        // grapheme. The offset is taken before c is appended.
        if (const qsizetype space = c.lastIndexOf(QLatin1Char(' ')); space >= 0)
            wordStart = current.size() + space + 1;
        current += c;
        bool ends = false;
        if (c == QStringLiteral("!") || c == QStringLiteral("?")) {
            ends = true;
        } else if (c == QStringLiteral(".")) {
            // current already ends with the full stop, hence one unit less.
            const QString word = Text::toLower(current.mid(wordStart, current.size() - 1 - wordStart));
            if (isAbbreviation(word)) {
                ends = false;
            } else if (isAllNumeric(word)) {
                // After digits, the stop ends the sentence only at the end of the line or before a
                // capital: "alle 3. Poi" splits, while "il 3. maggio" and "3.50" stay whole.
                qsizetype j = i + 1;
                while (j < chars.size() && chars.at(j) == QStringLiteral(" "))
                    ++j;
                ends = j >= chars.size() || (Text::isLetter(chars.at(j)) && Text::isUppercase(chars.at(j)));
            } else {
                ends = true;
            }
        }
        if (!ends)
            continue;
        // Advancing i here keeps the loop from seeing these marks again; otherwise "Davvero?!"
        // would give a second sentence "!".
        while (i + 1 < chars.size() && isTrailingMark(chars.at(i + 1)))
            current += chars.at(++i);
        finish();
    }
    finish();
    return out;
}

QString EmailLayout::layout(const QString& text)
{
    const QString trimmed = Text::trimWhitespace(text);
    if (trimmed.isEmpty())
        return text;

    QString salutationLine;
    QString body = trimmed;
    const QStringList chars = Text::graphemes(trimmed);
    // Skips leading quotes or other marks, so that «Ciao is recognised too. Text without a letter
    // is compared from its start.
    qsizetype firstLetter = 0;
    while (firstLetter < chars.size() && !Text::isLetter(chars.at(firstLetter)))
        ++firstLetter;
    if (firstLetter >= chars.size())
        firstLetter = 0;
    const QString fromLetter = Text::toLower(trimmed.mid(Text::utf16OffsetOfGrapheme(trimmed, firstLetter)));
    const bool opensWithSalutation = std::any_of(
        salutations().begin(), salutations().end(), [&](const QString& s) { return fromLetter.startsWith(s); });
    // Everything up to the first comma is the salutation if it has at most six words. "Ciao a
    // tutti, domani" has three and is cut there; "Ciao ti scrivo per dirti che domani, forse" has
    // seven and stays in the body.
    const qsizetype comma = trimmed.indexOf(QLatin1Char(','));
    if (opensWithSalutation && comma >= 0
        && trimmed.left(comma).split(QLatin1Char(' '), Qt::SkipEmptyParts).size() <= 6) {
        salutationLine = trimmed.left(comma + 1);
        body = Text::trimWhitespace(trimmed.mid(comma + 1));
    }

    QString closing;
    if (const auto start = closingStart(body)) {
        // Taken before body is shortened, because the offset refers to the full body.
        closing = Text::trimWhitespace(body.mid(*start));
        body = Text::trimSpacesAndTabs(body.left(*start));
        // The comma or semicolon that led into the closing would be left hanging at the end of the
        // last paragraph; other end marks stay.
        if (body.endsWith(QLatin1Char(',')) || body.endsWith(QLatin1Char(';')))
            body.chop(1);
    }

    QStringList parts;
    if (!salutationLine.isEmpty())
        parts.append(salutationLine);
    // A line break in the input always starts a new paragraph, since sentences are joined only
    // within their own line.
    for (const QString& rawLine : body.split(QLatin1Char('\n'))) {
        const QString line = Text::trimSpacesAndTabs(rawLine);
        if (line.isEmpty())
            continue;
        QString paragraph;
        for (const QString& sentence : splitSentences(line)) {
            if (paragraph.isEmpty()) {
                // A sentence is never cut, so one that is longer than the limit makes a paragraph
                // of its own.
                paragraph = sentence;
            } else if (characterCount(paragraph) + 1 + characterCount(sentence) < 221) {
                // The 1 is the joining space, so a joined paragraph has at most 220 characters:
                // 150 and 69 fit, 150 and 70 do not.
                paragraph += QLatin1Char(' ') + sentence;
            } else {
                parts.append(paragraph);
                paragraph = sentence;
            }
        }
        if (!paragraph.isEmpty())
            parts.append(paragraph);
    }
    if (!closing.isEmpty()) {
        // What follows the first comma becomes the signature on its own line: "Cordiali saluti, il
        // team" turns into two lines. Without a comma the closing stays as it was.
        const qsizetype closingComma = closing.indexOf(QLatin1Char(','));
        if (closingComma >= 0) {
            const QString closingLine = closing.left(closingComma + 1);
            const QString signature = Text::trimWhitespace(closing.mid(closingComma + 1));
            closing = signature.isEmpty() ? closingLine : closingLine + QLatin1Char('\n') + signature;
        }
        parts.append(closing);
    }
    return parts.join(QStringLiteral("\n\n"));
}
