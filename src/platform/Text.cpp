/*
 * Answers questions about strings in grapheme clusters, scalars and UTF-16 units. Cluster work
 * runs on one walker, forEachGrapheme, which steps unit by unit when isSimple holds and asks Qt's
 * boundary finder otherwise; scalarAt joins surrogate pairs for the code that works by scalar. nfc
 * and nfd first bound runs of marks with streamSafe, then normalise in pieces, and graphemeCodes
 * and foldDiacritics build on them. The state shared between calls is clusterCode's table, which
 * grows under its mutex.
 */
#include "platform/Text.h"

#include <QHash>
#include <QVarLengthArray>
#include <QStringView>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <mutex>

namespace Text {
namespace {

// Below U+0300 every code unit is a whole grapheme, except CR LF which is one cluster.
bool isSimple(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u >= 0x300)
            return false;
        // A lone CR or LF is still simple; only the pair sends the whole text to the boundary
        // finder.
        if (u == '\r' && i + 1 < text.size() && text.at(i + 1).unicode() == '\n')
            return false;
    }
    return true;
}

// Calls visit(start, length) for each cluster in text order, in UTF-16 units; an empty text gives
// no call. The walk cannot be stopped early, so a visitor that has its answer must ignore the
// later calls.
template <class F> void forEachGrapheme(const QString& text, F&& visit)
{
    if (text.isEmpty())
        return;
    if (isSimple(text)) {
        for (qsizetype i = 0; i < text.size(); ++i)
            visit(i, qsizetype(1));
        return;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        if (next > start)
            visit(start, next - start);
        start = next;
    }
}

// Clusters of more than one scalar get codes above the scalar range, handed out in order of first sight
// and kept for the life of the process: codes a caller keeps stay comparable with codes computed later,
// and two codes are equal exactly when the (composed) clusters are.
char32_t clusterCode(QStringView cluster)
{
    static std::mutex mutex;
    // Reached through a pointer and not freed, so the table is not torn down with the static
    // objects at exit.
    static auto* table = new QHash<QString, char32_t>();
    // One above the last scalar, U+10FFFF: the first cluster seen gets 0x110000, the second
    // 0x110001, and neither can equal a scalar's own code.
    static char32_t next = 0x110000;
    std::lock_guard lock(mutex);
    const QString key = cluster.toString();
    const auto found = table->constFind(key);
    if (found != table->constEnd())
        return found.value();
    table->insert(key, next);
    return next++;
}

// For é (e, U+0301) this is leading 0, trailing 1, all false; for U+0344 (U+0308, U+0301) it is 2,
// 2, true.
struct NonStarters {
    int leading = 0;
    int trailing = 0;
    bool all = false; // the whole decomposition is non-starters (leading == trailing == its length)
};

// Recurses because one mapping may itself hold scalars that decompose: U+1EA5 gives U+00E2 U+0301,
// and U+00E2 then gives a and U+0302, so three scalars are appended.
void appendFullDecomposition(char32_t c, QVarLengthArray<char32_t, 8>& out)
{
    if (QChar::decompositionTag(c) == QChar::NoDecomposition) {
        out.append(c);
        return;
    }
    const QString parts = QChar::decomposition(c);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const char32_t part = scalarAt(parts, i);
        appendFullDecomposition(part, out);
        // The loop's own step covers one unit; a part stored as a surrogate pair needs its second
        // half skipped as well.
        i += QChar::requiresSurrogates(part) ? 1 : 0;
    }
}

// The non-starters at the start and the end of a scalar's compatibility decomposition.
NonStarters nonStarters(char32_t c)
{
    if (QChar::decompositionTag(c) == QChar::NoDecomposition) {
        const bool mark = QChar::combiningClass(c) != 0;
        return { int(mark), int(mark), mark };
    }
    QVarLengthArray<char32_t, 8> parts;
    appendFullDecomposition(c, parts);
    NonStarters counts;
    while (counts.leading < parts.size() && QChar::combiningClass(parts[counts.leading]) != 0)
        ++counts.leading;
    counts.all = counts.leading == parts.size();
    while (counts.trailing < parts.size() && QChar::combiningClass(parts[parts.size() - 1 - counts.trailing]) != 0)
        ++counts.trailing;
    return counts;
}

// The stream-safe text format: no run of more than 30 non-starters, a combining grapheme joiner
// (U+034F) breaking longer ones. Normalisation reorders and composes within a run, so an unbounded
// run makes it quadratic; bounded runs keep it linear.
QString streamSafe(const QString& text)
{
    constexpr int kMaxNonStarters = 30;
    // No scalar below U+0300 begins with a non-starter, so no run can build up across characters.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x300; }))
        return text;
    QString out;
    bool changed = false;
    int run = 0;
    for (qsizetype i = 0; i < text.size();) {
        const char32_t c = scalarAt(text, i);
        const qsizetype width = QChar::requiresSurrogates(c) && text.at(i).isHighSurrogate() ? 2 : 1;
        const NonStarters counts = nonStarters(c);
        // With e followed by 40 acute accents the run is 30 after the thirtieth; the next would
        // make 31, so a joiner goes before it and the run restarts at 1.
        if (run + counts.leading > kMaxNonStarters) {
            // The copy starts at the first break, with all the text before it; a text that needs
            // no joiner is returned as it came.
            if (!changed) {
                out.reserve(text.size() + text.size() / kMaxNonStarters + 1);
                out.append(QStringView(text).left(i));
                changed = true;
            }
            out.append(QChar(0x034F));
            run = 0;
        }
        if (changed)
            out.append(QStringView(text).mid(i, width));
        // A scalar made of non-starters alone lengthens the run. Another one ends it and leaves
        // its own trailing marks as the new run: after é the run is 1.
        run = counts.all ? run + counts.leading : counts.trailing;
        i += width;
    }
    return changed ? out : text;
}

// Scalars with combining class 0 that can still compose with the character before them (the second
// half of a canonical pair, and the Hangul vowel and trailing jamo).
bool composesBackward(char32_t c)
{
    static constexpr char32_t kSecondHalves[]
        = { 0x09BE, 0x09D7, 0x0B3E, 0x0B56, 0x0B57, 0x0BBE, 0x0BD7, 0x0CC2, 0x0CD5, 0x0CD6, 0x0D3E, 0x0D57, 0x0DCF,
              0x0DDF, 0x102E, 0x1B35, 0x11127, 0x1133E, 0x11357, 0x114B0, 0x114BA, 0x114BD, 0x115AF, 0x11930 };
    // Hangul jamo compose by arithmetic, not by listed pairs: U+1100 U+1161 becomes U+AC00, and a
    // cut between them would leave two scalars.
    if ((c >= 0x1161 && c <= 0x1175) || (c >= 0x11A8 && c <= 0x11C2))
        return true;
    return std::find(std::begin(kSecondHalves), std::end(kSecondHalves), c) != std::end(kSecondHalves);
}

// Normalises piece by piece: Qt's normalisation is quadratic in the length of what it is given. A piece
// ends before a starter that neither composes with what precedes it nor decomposes into marks, so no
// reordering or composition crosses the cut and the pieces normalise to the same text as the whole.
QString normalizedInPieces(const QString& text, QString::NormalizationForm form)
{
    // A lower bound for a cut, not a maximum: a piece grows past 256 units until a scalar comes at
    // which cutting is allowed.
    constexpr qsizetype kPiece = 256;
    if (text.size() <= kPiece)
        return text.normalized(form);
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size();) {
        const char32_t c = scalarAt(text, i);
        // The combining class alone is not enough: a scalar of class 0 may still decompose into
        // leading marks, or join the character before it, and either would make the pieces differ
        // from the whole.
        if (i - start >= kPiece && QChar::combiningClass(c) == 0 && nonStarters(c).leading == 0
            && !composesBackward(c)) {
            out.append(text.mid(start, i - start).normalized(form));
            start = i;
        }
        i += QChar::requiresSurrogates(c) ? 2 : 1;
    }
    // The rest after the last cut; it holds at least the scalar at which that cut was made.
    out.append(text.mid(start).normalized(form));
    return out;
}

} // namespace

// Looks forward only: at the second half of a pair it returns that half, so callers must step by
// whole pairs. Outside the text it returns 0, which a real U+0000 gives too.
char32_t scalarAt(const QString& text, qsizetype i)
{
    if (i < 0 || i >= text.size())
        return 0;
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    return c.unicode();
}

QStringList graphemes(const QString& text)
{
    QStringList out;
    out.reserve(text.size());
    forEachGrapheme(text, [&](qsizetype start, qsizetype length) { out.append(text.mid(start, length)); });
    return out;
}

// Cluster k spans entries k to k + 1, so there is one entry more than clusters: "a\r\nb" gives 0,
// 1, 3, 4 and an empty text gives a single 0.
std::vector<qsizetype> graphemeBoundaries(const QString& text)
{
    std::vector<qsizetype> out;
    out.reserve(size_t(text.size()) + 1);
    forEachGrapheme(text, [&](qsizetype start, qsizetype) { out.push_back(start); });
    out.push_back(text.size());
    return out;
}

qsizetype graphemeCount(const QString& text)
{
    qsizetype count = 0;
    forEachGrapheme(text, [&](qsizetype, qsizetype) { ++count; });
    return count;
}

std::vector<char32_t> graphemeCodes(const QString& text)
{
    std::vector<char32_t> out;
    // Composing first makes e with U+0301 and the single é both give 0xE9; a simple text is
    // composed already.
    const QString composed = isSimple(text) ? text : nfc(text);
    out.reserve(composed.size());
    forEachGrapheme(composed, [&](qsizetype start, qsizetype length) {
        const char32_t first = scalarAt(composed, start);
        // Two units are one scalar only if they form a surrogate pair. CR LF also has length 2,
        // but its first scalar is 0x0D, so it gets a table code.
        if (length == 1 || (length == 2 && first > 0xFFFF)) {
            out.push_back(first);
            return;
        }
        out.push_back(clusterCode(QStringView(composed).mid(start, length)));
    });
    return out;
}

char32_t firstScalar(const QString& text)
{
    return text.isEmpty() ? 0 : scalarAt(text, 0);
}

bool isWhitespace(char32_t c)
{
    return QChar::isSpace(c);
}

bool isLetter(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Letter-like numbers count here and in isNumber: the Roman numeral U+2167 is both a letter
    // and a number.
    return QChar::isLetter(c) || QChar::category(c) == QChar::Number_Letter;
}

bool isNumber(char32_t c)
{
    if (c < 0x80)
        return c >= '0' && c <= '9';
    return QChar::isNumber(c);
}

bool isWhitespace(const QString& character)
{
    return !character.isEmpty() && isWhitespace(firstScalar(character));
}
bool isLetter(const QString& character)
{
    return !character.isEmpty() && isLetter(firstScalar(character));
}
bool isNumber(const QString& character)
{
    return !character.isEmpty() && isNumber(firstScalar(character));
}
bool isLetterOrNumber(const QString& character)
{
    return !character.isEmpty() && isLetterOrNumber(firstScalar(character));
}

bool isUppercase(const QString& character)
{
    if (character.isEmpty())
        return false;
    // A lone unit below U+0250 other than İ has single-unit case mappings: the category decides.
    if (character.size() == 1 && character.at(0).unicode() < 0x250 && character.at(0).unicode() != 0x130)
        return character.at(0).category() == QChar::Letter_Uppercase;
    const char32_t first = firstScalar(character);
    // The size check limits this shortcut to a single scalar; a letter with marks after it goes on
    // to the case mappings below.
    if (QChar::category(first) == QChar::Letter_Uppercase && character.size() == QChar::requiresSurrogates(first) + 1)
        return true;
    // Catches characters that have case without being Lu: U+24B6, a circled A, changes when
    // lowered and not when raised. A digit changes in neither direction and is not uppercase.
    return toLower(character) != character && toUpper(character) == character;
}

bool isLowercase(const QString& character)
{
    if (character.isEmpty())
        return false;
    // ß passes, since raising it gives SS and lowering leaves it alone; digits and punctuation
    // fail the first half.
    return toUpper(character) != character && toLower(character) == character;
}

bool isLineBreak(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool containsLineBreak(const QString& text)
{
    // Single units are enough: all the line breaks lie below U+10000, and no surrogate half equals
    // one.
    for (const QChar c : text)
        if (isLineBreak(c.unicode()))
            return true;
    return false;
}

bool containsWhitespace(const QString& text)
{
    // Stepping by one unit also visits the second half of a pair; a surrogate is not white space,
    // so that gives no false hit.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (isWhitespace(scalarAt(text, i)))
            return true;
    return false;
}

QString toLower(const QString& text)
{
    return text.toLower();
}
QString toUpper(const QString& text)
{
    return text.toUpper();
}

QString capitalizeFirst(const QString& text)
{
    if (text.isEmpty())
        return text;
    // Cuts after the whole first cluster so its marks are raised with it. A one-character text has
    // no cluster 1, so the offset is the length and nothing remains to append.
    const qsizetype firstLength = utf16OffsetOfGrapheme(text, 1);
    return toUpper(text.left(firstLength)) + text.mid(firstLength);
}

QString nfc(const QString& text)
{
    // Nothing below U+0300 composes or decomposes.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x300; }))
        return text;
    // The joiners streamSafe puts in stay in the result, so a text with an overlong run comes back
    // with extra U+034F characters.
    return normalizedInPieces(streamSafe(text), QString::NormalizationForm_C);
}
QString nfd(const QString& text)
{
    // No shortcut below U+0300 as in nfc, because letters such as é do decompose here.
    return normalizedInPieces(streamSafe(text), QString::NormalizationForm_D);
}

QString foldDiacritics(const QString& text)
{
    if (isSimple(text)) {
        bool plain = true;
        // Canonical decompositions begin at U+00C0; below it there is no accent to drop.
        for (const QChar c : text)
            plain = plain && c.unicode() < 0xC0;
        if (plain)
            return text;
    }
    const QString decomposed = nfd(text);
    QString out;
    out.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const char32_t c = scalarAt(decomposed, i);
        const qsizetype width = QChar::requiresSurrogates(c) ? 2 : 1;
        // U+034F is a non-spacing mark too, so joiners added by streamSafe drop out here. A letter
        // without a decomposition, such as ø, stays as it is.
        if (QChar::category(c) != QChar::Mark_NonSpacing)
            out.append(QStringView(decomposed).mid(i, width));
        i += width - 1;
    }
    // Puts back what nfd split but the loop kept, such as Hangul syllables taken apart into jamo.
    return nfc(out);
}

QString trimmed(const QString& text, bool (*strip)(char32_t))
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end) {
        const char32_t c = scalarAt(text, begin);
        if (!strip(c))
            break;
        begin += QChar::requiresSurrogates(c) ? 2 : 1;
    }
    while (end > begin) {
        qsizetype at = end - 1;
        // Going backwards, the index must first move to the high half, because scalarAt joins a
        // pair only from there; the bound keeps it from reaching before begin.
        if (text.at(at).isLowSurrogate() && at > begin && text.at(at - 1).isHighSurrogate())
            --at;
        if (!strip(scalarAt(text, at)))
            break;
        end = at;
    }
    return text.mid(begin, end - begin);
}

QString trimWhitespace(const QString& text)
{
    return trimmed(text, [](char32_t c) { return isWhitespace(c); });
}

QString trimSpacesAndTabs(const QString& text)
{
    return trimmed(text, [](char32_t c) { return c == U' ' || c == U'\t'; });
}

QStringList splitOnWhitespace(const QString& text)
{
    QStringList out;
    qsizetype start = -1;
    qsizetype i = 0;
    while (i < text.size()) {
        const char32_t c = scalarAt(text, i);
        const qsizetype width = QChar::requiresSurrogates(c) ? 2 : 1;
        if (isWhitespace(c)) {
            // Closes a word only if one is open: in "a  b" the second space finds start at -1 and
            // adds no empty piece.
            if (start >= 0)
                out.append(text.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
        i += width;
    }
    if (start >= 0)
        out.append(text.mid(start));
    return out;
}

qsizetype utf16OffsetFromCodePoints(const QString& text, qsizetype codePointOffset)
{
    // An offset past the end stops at the text's length and a negative one gives 0. For an emoji
    // stored as a pair followed by "a", code point 1 is unit 2.
    qsizetype i = 0;
    for (qsizetype n = 0; n < codePointOffset && i < text.size(); ++n)
        i += (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
    return i;
}

qsizetype codePointOffsetFromUtf16(const QString& text, qsizetype utf16Offset)
{
    qsizetype n = 0;
    // An offset inside a surrogate pair counts that pair as a whole: unit 1 of a leading pair
    // gives 1.
    for (qsizetype i = 0; i < utf16Offset && i < text.size(); ++n)
        i += (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
    return n;
}

qsizetype utf16OffsetOfGrapheme(const QString& text, qsizetype index)
{
    qsizetype count = 0;
    qsizetype offset = text.size();
    bool found = false;
    forEachGrapheme(text, [&](qsizetype start, qsizetype) {
        if (!found && count == index) {
            offset = start;
            found = true;
        }
        ++count;
    });
    return offset;
}

QString prefixFittingUTF16(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype end = 0;
    for (const QString& character : graphemes(text)) {
        // Stops at the first cluster that does not fit, so the result stays a prefix: for "a",
        // then e with U+0301, and limit 2, the sum would be 3 and only "a" is returned.
        if (end + character.size() > limit)
            break;
        end += character.size();
    }
    return text.left(end);
}

} // namespace Text
