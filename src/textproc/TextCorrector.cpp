#include "textproc/TextCorrector.h"

#include "textproc/TermMatching.h"

#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <limits>

using namespace TermMatching;

namespace {

const QSet<QString>& keptReduplications()
{
    static const QSet<QString> set {
        QStringLiteral("piano piano"),
        QStringLiteral("pian piano"),
        QStringLiteral("via via"),
        QStringLiteral("poco poco"),
        QStringLiteral("appena appena"),
        QStringLiteral("quasi quasi"),
        QStringLiteral("adagio adagio"),
        QStringLiteral("forte forte"),
        QStringLiteral("man mano"),
    };
    return set;
}

struct Analysed {
    TextCorrector::WordParts parts;
    QString key;
    Codes keyCodes;
};

Analysed analyse(const QString& word)
{
    Analysed a;
    a.parts = TextCorrector::splitPunctuation(word);
    a.key = TextCorrector::normalizedKey(a.parts.core);
    a.keyCodes = Text::graphemeCodes(a.key);
    return a;
}

} // namespace

QString TextCorrector::tierRawValue(ReplacementTier tier)
{
    switch (tier) {
    case ReplacementTier::identity:
        return QStringLiteral("R0");
    case ReplacementTier::nonWord:
        return QStringLiteral("R1");
    case ReplacementTier::fusion:
        return QStringLiteral("R1F");
    case ReplacementTier::nearMiss:
        return QStringLiteral("R2");
    }
    return {};
}

std::optional<TextCorrector::ReplacementTier> TextCorrector::tierFromRawValue(const QString& raw)
{
    for (const ReplacementTier tier : allTiers())
        if (tierRawValue(tier) == raw)
            return tier;
    return std::nullopt;
}

const std::vector<TextCorrector::ReplacementTier>& TextCorrector::allTiers()
{
    static const std::vector<ReplacementTier> tiers { ReplacementTier::identity, ReplacementTier::nonWord,
        ReplacementTier::fusion, ReplacementTier::nearMiss };
    return tiers;
}

TextCorrector::Tokens TextCorrector::tokenize(const QString& text)
{
    Tokens out;
    const std::vector<qsizetype> bounds = Text::graphemeBoundaries(text);
    qsizetype wsStart = 0;
    qsizetype wordStart = -1;
    for (size_t g = 0; g + 1 < bounds.size(); ++g) {
        const qsizetype at = bounds[g];
        if (Text::isWhitespace(Text::scalarAt(text, at))) {
            if (wordStart >= 0) {
                out.tokens.push_back({ text.mid(wsStart, wordStart - wsStart), text.mid(wordStart, at - wordStart) });
                wordStart = -1;
                wsStart = at;
            }
        } else if (wordStart < 0) {
            wordStart = at;
        }
    }
    if (wordStart >= 0)
        out.tokens.push_back({ text.mid(wsStart, wordStart - wsStart), text.mid(wordStart) });
    else
        out.trailing = text.mid(wsStart);
    return out;
}

TextCorrector::WordParts TextCorrector::splitPunctuation(const QString& word)
{
    const std::vector<qsizetype> bounds = Text::graphemeBoundaries(word);
    qsizetype first = -1;
    qsizetype last = -1;
    for (size_t g = 0; g + 1 < bounds.size(); ++g) {
        if (Text::isLetterOrNumber(Text::scalarAt(word, bounds[g]))) {
            if (first < 0)
                first = bounds[g];
            last = bounds[g + 1];
        }
    }
    if (first < 0)
        return { word, {}, {} };
    return { word.left(first), word.mid(first, last - first), word.mid(last) };
}

QString TextCorrector::normalizedKey(const QString& text)
{
    // Below U+0250 every unit is a whole character, lower-cases to one unit and is already composed.
    const bool simple
        = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x250 && c != QChar(0x130); });
    if (simple) {
        QString out;
        out.reserve(text.size());
        for (const QChar c : text) {
            const char32_t lower = QChar::toLower(char32_t(c.unicode()));
            if (Text::isLetterOrNumber(lower))
                out.append(QChar(char16_t(lower)));
        }
        return out;
    }
    QString out;
    for (const QString& g : Text::graphemes(Text::toLower(text)))
        if (Text::isLetterOrNumber(g))
            out += g;
    return Text::nfc(out);
}

qsizetype TextCorrector::characterEditDistance(const QString& a, const QString& b)
{
    return editDistance(Text::graphemeCodes(a), Text::graphemeCodes(b));
}

double TextCorrector::normalizedDistance(const QString& a, const QString& b)
{
    return levenshtein(Text::graphemeCodes(a), Text::graphemeCodes(b));
}

QString TextCorrector::phoneticKey(const QString& key)
{
    const QStringList chars = Text::graphemes(Text::nfc(key));
    const Codes codes = Text::graphemeCodes(key);
    QHash<char32_t, QString> spelled { { U't', QStringLiteral("t") }, { U'i', QStringLiteral("i") } };
    for (size_t i = 0; i < codes.size() && qsizetype(i) < chars.size(); ++i)
        spelled.insert(codes[i], chars.at(qsizetype(i)));
    QString out;
    for (const char32_t c : phonetic(codes))
        out += spelled.value(c);
    return out;
}

bool TextCorrector::allCapitalized(const QStringList& words)
{
    if (words.isEmpty())
        return false;
    for (const QString& w : words)
        if (w.isEmpty() || !startsUppercase(w))
            return false;
    return true;
}

bool TextCorrector::isFunctionWord(const QString& normalizedWord)
{
    return functionWords().contains(normalizedWord);
}

std::optional<TextCorrector::Classification> TextCorrector::classify(const QStringList& spanWords, const QString& term,
    bool isAuto, bool codeContext, const WordPredicate& isValidWord, double threshold)
{
    std::vector<QString> keys;
    std::vector<Codes> keyCodes;
    for (const QString& w : spanWords) {
        keys.push_back(normalizedKey(w));
        keyCodes.push_back(Text::graphemeCodes(keys.back()));
    }
    SpanInfo span = makeSpan(0, spanWords, keys, keyCodes);
    return classifyPrepared(span, makeTerm(term), isAuto, codeContext, isValidWord, threshold);
}

namespace {

using Candidate = TextCorrector::Candidate;
using Classification = TextCorrector::Classification;
using ReplacementTier = TextCorrector::ReplacementTier;

// Each token's parts and key, and what the span filters ask of it.
struct TokenFacts {
    std::vector<Analysed> info;
    std::vector<bool> sentenceStart;
    std::vector<bool> upper;
    std::vector<bool> hasNumber;
};

TokenFacts readTokens(const std::vector<TextCorrector::Token>& tokens)
{
    const int count = int(tokens.size());
    TokenFacts facts;
    std::vector<Analysed>& info = facts.info;
    info.reserve(tokens.size());
    for (const TextCorrector::Token& t : tokens)
        info.push_back(analyse(t.word));
    facts.sentenceStart.assign(tokens.size(), false);
    facts.upper.assign(tokens.size(), false);
    facts.hasNumber.assign(tokens.size(), false);
    for (int k = 0; k < count; ++k) {
        facts.upper[size_t(k)] = startsUppercase(info[size_t(k)].parts.core);
        facts.hasNumber[size_t(k)] = containsNumber(info[size_t(k)].parts.core);
        if (k == 0) {
            facts.sentenceStart[0] = true;
            continue;
        }
        if (Text::containsLineBreak(tokens[size_t(k)].ws)) {
            facts.sentenceStart[size_t(k)] = true;
            continue;
        }
        const auto& prev = info[size_t(k - 1)].parts;
        const QString& mark = prev.core.isEmpty() ? prev.prefix : prev.suffix;
        facts.sentenceStart[size_t(k)] = mark.contains(QLatin1Char('.')) || mark.contains(QLatin1Char('!'))
            || mark.contains(QLatin1Char('?')) || mark.contains(QLatin1Char(':'));
    }
    return facts;
}

// Whether the n words from token s may be replaced as one: no punctuation inside, no number, a key for each,
// one case throughout (a capital that only starts a sentence does not count), and more than two characters.
bool spanPasses(const TokenFacts& facts, int s, int n)
{
    for (int i = s; i < s + n; ++i) {
        const Analysed& a = facts.info[size_t(i)];
        if ((i > s && !a.parts.prefix.isEmpty()) || (i < s + n - 1 && !a.parts.suffix.isEmpty()) || a.key.isEmpty()
            || facts.hasNumber[size_t(i)])
            return false;
    }
    if (n > 1) {
        int uppers = 0;
        int considered = 0;
        for (int i = s; i < s + n; ++i) {
            if (i == s && facts.upper[size_t(i)] && facts.sentenceStart[size_t(i)])
                continue;
            ++considered;
            uppers += facts.upper[size_t(i)] ? 1 : 0;
        }
        if (uppers != 0 && uppers != considered)
            return false;
    }
    size_t keyLength = 0;
    for (int i = s; i < s + n; ++i)
        keyLength += facts.info[size_t(i)].keyCodes.size();
    return n != 1 || keyLength > 2;
}

// The spans that pass the term-independent filters, in order of first occurrence; equal words are one span,
// so a long text that repeats itself is classified once per distinct phrase.
std::vector<SpanInfo> collectSpans(const TokenFacts& facts)
{
    const int count = int(facts.info.size());
    std::vector<SpanInfo> spans;
    spans.reserve(size_t(count) * 3);
    QHash<QString, size_t> spanOfWords;
    for (int s = 0; s < count; ++s) {
        for (int n = 1; n <= 3 && s + n <= count; ++n) {
            if (!spanPasses(facts, s, n))
                continue;
            QStringList words;
            for (int i = s; i < s + n; ++i)
                words.append(facts.info[size_t(i)].parts.core);
            const QString wordsKey = words.join(QChar(0x1F));
            if (const auto known = spanOfWords.constFind(wordsKey); known != spanOfWords.constEnd()) {
                spans[*known].starts.push_back(s);
                continue;
            }
            spanOfWords.insert(wordsKey, spans.size());
            std::vector<QString> keys;
            std::vector<Codes> keyCodes;
            for (int i = s; i < s + n; ++i) {
                keys.push_back(facts.info[size_t(i)].key);
                keyCodes.push_back(facts.info[size_t(i)].keyCodes);
            }
            spans.push_back(makeSpan(s, words, keys, keyCodes));
        }
    }
    return spans;
}

// What the caller of correct() asked.
struct MatchRules {
    const QSet<QString>& autoTerms;
    const TextCorrector::WordPredicate& isValidWord;
    bool codeContext;
    double threshold;
};

// Term lengths from the span's own outwards, the nearest first.
void lengthsNearest(size_t spanLength, size_t lengths, std::vector<size_t>& order)
{
    order.clear();
    for (size_t distance = 0; distance <= std::max(spanLength, lengths); ++distance) {
        if (spanLength + distance < lengths)
            order.push_back(spanLength + distance);
        if (distance > 0 && distance <= spanLength && spanLength - distance < lengths)
            order.push_back(spanLength - distance);
    }
}

// The search of one span's best term. Its steps are inlined into bestTermOf, which is built for both kinds of
// processor (QV_BIT_COUNTING), so their bit counts use the instruction where there is one.
class SpanSearch {
public:
    SpanSearch(
        SpanInfo& span, int spanNumber, const TermIndex& index, const MatchRules& rules, std::vector<int>& visitedBy)
        : m_span(span)
        , m_spanNumber(spanNumber)
        , m_index(index)
        , m_rules(rules)
        , m_visitedBy(visitedBy)
        , m_rejectedWord(spanHasInvalidWord(span, rules.isValidWord))
        , m_nearMissable(!m_rejectedWord && !span.hasFunctionWord)
    {
    }

    [[nodiscard]] int bestTerm() const { return m_bestTerm; }
    [[nodiscard]] const Classification& best() const { return m_best; }

    [[gnu::always_inline]] double scoreLimit() const
    {
        return m_bestTerm < 0 ? std::numeric_limits<double>::infinity() : m_best.score;
    }

    // Classifies the span against one term, once per span, and keeps the result if it is the best so far.
    [[gnu::always_inline]] void visit(int t)
    {
        if (m_visitedBy[size_t(t)] == m_spanNumber)
            return;
        m_visitedBy[size_t(t)] = m_spanNumber;
        const TermInfo& term = m_index.terms[size_t(t)];
        std::optional<Classification> c;
        if (m_span.joinedHash == term.composedHash && m_span.joined == term.composed) {
            c = Classification { ReplacementTier::identity, 0 };
        } else {
            const bool isAuto = !m_rules.autoTerms.isEmpty() && m_rules.autoTerms.contains(term.lowered);
            c = classifyPrepared(
                m_span, term, isAuto, m_rules.codeContext, m_rules.isValidWord, m_rules.threshold, scoreLimit());
        }
        if (c && (m_bestTerm < 0 || c->score < m_best.score || (c->score == m_best.score && t < m_bestTerm))) {
            m_bestTerm = t;
            m_best = *c;
        }
    }

    // The terms of one key length: equal character masks (identity), the scan for a rejected word, equal
    // phonetic keys (near miss) and the terms without a space (fusion).
    [[gnu::always_inline]] void scanLength(size_t length)
    {
        const TermIndex::ByLength& terms = m_index.byLength[length];
        if (terms.all.terms.empty())
            return;
        const size_t spanLength = m_span.codes.size();
        const double termLength = double(length);
        const double longest = std::max(double(spanLength), termLength);
        if (std::abs(double(spanLength) - termLength) / longest > m_rules.threshold)
            return;
        if (const auto it = terms.byMask.constFind(m_span.mask); it != terms.byMask.constEnd())
            for (const int t : *it)
                visit(t);
        if (m_rejectedWord)
            scanForRejectedWord(terms.all, termLength, longest);
        if (!m_nearMissable)
            return;
        if (const auto it = terms.byPhonetic.constFind(m_span.phoneticHash); it != terms.byPhonetic.constEnd())
            for (const int t : *it)
                visit(t);
        if (m_span.len < 2)
            return;
        for (size_t k = 0; k < terms.withoutSpace.terms.size(); ++k) {
            const int maxEditsFusion = int(std::floor(std::min(0.25, scoreLimit()) * longest + 1e-9));
            if (maskLowerBound(terms.withoutSpace.masks[k], m_span.mask) <= maxEditsFusion)
                visit(terms.withoutSpace.terms[k]);
        }
    }

private:
    [[gnu::always_inline]] void scanForRejectedWord(const TermIndex::Scanned& all, double termLength, double longest)
    {
        const double spanLength = double(m_span.codes.size());
        const double threshold = m_rules.threshold;
        const int maxEditsRejected = int(std::floor(0.45 * longest + 1e-9));
        const int intLongest = int(longest);
        const int spanPhoneticLength = int(m_span.phoneticCodes.size());
        size_t k = 0;
        for (const auto& [phoneticLength, end] : all.phoneticRuns) {
            // Neither distance can come under the best score: the lengths alone differ by more.
            const double charactersAtLeast = std::abs(spanLength - termLength) / longest;
            const double phoneticAtLeast = double(std::abs(spanPhoneticLength - phoneticLength))
                / double(std::max(spanPhoneticLength, phoneticLength));
            if (std::min(charactersAtLeast, phoneticAtLeast) > scoreLimit()) {
                k = end;
                continue;
            }
            // As in classifyPrepared: a rejected word ends as a score within the threshold (and within the
            // best score so far), with the characters within it, or the phonetic keys within it and the
            // characters within the wider bound. The bounds follow the best score after each comparison.
            const int phoneticLongest = std::max(spanPhoneticLength, phoneticLength);
            int maxEditsScored = 0;
            int maxEditsPhonetic = 0;
            const auto tighten = [&] {
                const double scoreBound = std::min(threshold, scoreLimit());
                maxEditsScored = std::max(0, int(std::floor(scoreBound * longest + 1e-9)));
                maxEditsPhonetic = int(std::floor(std::clamp(scoreBound, 0.0, 1.0) * phoneticLongest + 1e-9));
            };
            tighten();
            for (; k < end; ++k) {
                const int bound = maskLowerBound(all.masks[k], m_span.mask);
                if (bound > maxEditsRejected
                    || (bound > maxEditsScored
                        && maskLowerBound(all.phoneticMasks[k], m_span.phoneticMask) > maxEditsScored))
                    continue;
                if (pairsAllow(m_span.pairs, all.pairs[k], intLongest, maxEditsScored)
                    || (pairsAllow(m_span.phoneticPairs, all.phoneticPairs[k], phoneticLongest, maxEditsPhonetic)
                        && pairsAllow(m_span.pairs, all.pairs[k], intLongest, maxEditsRejected))) {
                    visit(all.terms[k]);
                    tighten();
                }
            }
        }
    }

    SpanInfo& m_span;
    int m_spanNumber;
    const TermIndex& m_index;
    const MatchRules& m_rules;
    std::vector<int>& m_visitedBy;
    bool m_rejectedWord;
    bool m_nearMissable;
    int m_bestTerm = -1;
    Classification m_best { ReplacementTier::identity, 0 };
};

// The best term of one span, or none. Of the results of one span only the best can be accepted: the lowest
// score, and on equal scores the term listed first (candidates are accepted in that order, and once the best is
// accepted or blocked, every other result of the same tokens is blocked too). So a span keeps its best result,
// the lengths nearest its own are tried first, and each later term is compared only as far as it could still
// score as well.
QV_BIT_COUNTING std::optional<std::pair<int, Classification>> bestTermOf(SpanInfo& span, int spanNumber,
    const TermIndex& index, const MatchRules& rules, std::vector<int>& visitedBy, std::vector<size_t>& lengthOrder)
{
    std::optional<PatternMasks> masks;
    std::optional<PatternMasks> phoneticMasks;
    if (span.codes.size() <= 64) {
        masks.emplace(span.codes);
        span.masks = &*masks;
    }
    if (span.phoneticCodes.size() <= 64) {
        phoneticMasks.emplace(span.phoneticCodes);
        span.phoneticMasks = &*phoneticMasks;
    }
    SpanSearch search(span, spanNumber, index, rules, visitedBy);
    lengthsNearest(span.codes.size(), index.byLength.size(), lengthOrder);
    for (const size_t length : lengthOrder)
        search.scanLength(length);
    span.masks = span.phoneticMasks = nullptr;
    if (search.bestTerm() < 0)
        return std::nullopt;
    return std::pair { search.bestTerm(), search.best() };
}

// Which terms a span must be classified against. classify refuses every pair that is not identical unless
// the span holds a rejected word (a distance up to 0.45 may then count, within the threshold unless the
// phonetic keys are), or, with no function word and a term that is not automatic, the pair is a near miss
// (equal phonetic keys) or, for several words and a term without a space, a fusion (distance up to 0.25).
// So terms are found through their key length, then by equal character masks (identity), equal phonetic
// keys, or a scan with a cheap lower bound of the edit distance (characters one key has and the other
// lacks) for the kinds that allow a distance. Spans are the outer loop: each is read once while the
// dictionary's index stays in the cache, so a long text costs its length times what one span costs.
std::vector<Candidate> bestCandidates(std::vector<SpanInfo>& spans, const TermIndex& index, const MatchRules& rules)
{
    std::vector<int> visitedBy(index.terms.size(), -1);
    std::vector<Candidate> candidates;
    std::vector<size_t> lengthOrder;
    for (size_t s = 0; s < spans.size(); ++s) {
        SpanInfo& span = spans[s];
        if (const auto found = bestTermOf(span, int(s), index, rules, visitedBy, lengthOrder))
            for (const int start : span.starts)
                candidates.push_back({ start, span.len, index.terms[size_t(found->first)].term, found->second.score,
                    found->second.tier });
    }
    return candidates;
}

// The candidates taken best first (the lowest score, then the longer, then the earlier), each only where its
// tokens are all still free; the answer holds the one taken at each token where it begins.
std::vector<const Candidate*> acceptCandidates(std::vector<Candidate>& candidates, size_t tokenCount)
{
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score)
            return a.score < b.score;
        if (a.len != b.len)
            return a.len > b.len;
        return a.start < b.start;
    });
    std::vector<bool> taken(tokenCount, false);
    std::vector<const Candidate*> acceptedAt(tokenCount, nullptr);
    for (const Candidate& c : candidates) {
        bool free = true;
        for (int i = c.start; i < c.start + c.len; ++i)
            free = free && !taken[size_t(i)];
        if (!free)
            continue;
        for (int i = c.start; i < c.start + c.len; ++i)
            taken[size_t(i)] = true;
        acceptedAt[size_t(c.start)] = &c;
    }
    return acceptedAt;
}

// The text again, each accepted term in its words' place between the first word's leading and the last
// word's trailing punctuation.
QString rewrite(const TextCorrector::Tokens& tokenized, const std::vector<Analysed>& info,
    const std::vector<const Candidate*>& acceptedAt)
{
    const auto& tokens = tokenized.tokens;
    const int count = int(tokens.size());
    QString out;
    for (int k = 0; k < count;) {
        if (const Candidate* c = acceptedAt[size_t(k)]) {
            out += tokens[size_t(k)].ws + info[size_t(k)].parts.prefix + c->term
                + info[size_t(k + c->len - 1)].parts.suffix;
            k += c->len;
        } else {
            out += tokens[size_t(k)].ws + tokens[size_t(k)].word;
            ++k;
        }
    }
    return out + tokenized.trailing;
}

} // namespace

QString TextCorrector::correct(const QString& text, const QStringList& dictionary, const QSet<QString>& autoTerms,
    const WordPredicate& isValidWord, bool codeContext, double threshold)
{
    if (dictionary.isEmpty())
        return text;
    const Tokens tokenized = tokenize(text);
    if (tokenized.tokens.empty())
        return text;
    const TokenFacts facts = readTokens(tokenized.tokens);
    std::vector<SpanInfo> spans = collectSpans(facts);
    std::vector<Candidate> candidates
        = bestCandidates(spans, preparedTerms(dictionary), { autoTerms, isValidWord, codeContext, threshold });
    if (candidates.empty())
        return text;
    return rewrite(tokenized, facts.info, acceptCandidates(candidates, tokenized.tokens.size()));
}

QString TextCorrector::dropRepeats(const QString& text)
{
    const Tokens tokenized = tokenize(text);
    if (tokenized.tokens.size() < 2)
        return text;
    std::vector<Token> out { tokenized.tokens.front() };
    for (size_t i = 1; i < tokenized.tokens.size(); ++i) {
        const Token& current = tokenized.tokens[i];
        Token& last = out.back();
        const WordParts a = splitPunctuation(last.word);
        const WordParts b = splitPunctuation(current.word);
        const QString l1 = Text::toLower(a.core);
        const QString l2 = Text::toLower(b.core);
        if (l1.isEmpty() || l2.isEmpty() || containsNumber(a.core) || containsNumber(b.core)
            || keptReduplications().contains(l1 + QLatin1Char(' ') + l2)) {
            out.push_back(current);
            continue;
        }
        const QString suffix = b.suffix.isEmpty() ? a.suffix : b.suffix;
        if (Text::nfc(l1) == Text::nfc(l2)) {
            last.word = a.prefix + a.core + suffix;
            continue;
        }
        const qsizetype n1 = Text::graphemeCount(l1);
        const qsizetype n2 = Text::graphemeCount(l2);
        const bool firstShorter = n1 < n2;
        const QString& shortWord = firstShorter ? l1 : l2;
        const QString& longWord = firstShorter ? l2 : l1;
        const qsizetype shortLength = std::min(n1, n2);
        const qsizetype longLength = std::max(n1, n2);
        if (shortLength < 3 || longLength > 2 * shortLength) {
            out.push_back(current);
            continue;
        }
        const Codes shortCodes = Text::graphemeCodes(shortWord);
        const Codes longCodes = Text::graphemeCodes(longWord);
        if (std::equal(shortCodes.begin(), shortCodes.end(), longCodes.begin())) {
            last.word = a.prefix + (firstShorter ? b.core : a.core) + suffix;
            continue;
        }
        out.push_back(current);
    }
    QString result;
    for (const Token& t : out)
        result += t.ws + t.word;
    return result + tokenized.trailing;
}

QString TextCorrector::replacePhrases(const QString& text, const QHash<QString, QString>& replacements)
{
    if (replacements.isEmpty())
        return text;
    const Tokens tokenized = tokenize(text);
    const auto& tokens = tokenized.tokens;
    if (tokens.empty())
        return text;
    std::vector<WordParts> parts;
    std::vector<QString> keys;
    for (const Token& t : tokens) {
        parts.push_back(splitPunctuation(t.word));
        keys.push_back(normalizedKey(parts.back().core));
    }
    const size_t count = tokens.size();
    QString out;
    for (size_t i = 0; i < count;) {
        bool replaced = false;
        for (size_t n = 3; n >= 1 && !replaced; --n) {
            if (i + n > count || keys[i].isEmpty())
                continue;
            bool qualifies = true;
            for (size_t k = i; k < i + n && qualifies && n > 1; ++k)
                if ((k > i && !parts[k].prefix.isEmpty()) || (k < i + n - 1 && !parts[k].suffix.isEmpty())
                    || keys[k].isEmpty())
                    qualifies = false;
            if (!qualifies)
                continue;
            QString phrase = keys[i];
            for (size_t k = i + 1; k < i + n; ++k)
                phrase += QLatin1Char(' ') + keys[k];
            const auto hit = replacements.constFind(phrase);
            if (hit == replacements.constEnd())
                continue;
            out += tokens[i].ws + parts[i].prefix + *hit + parts[i + n - 1].suffix;
            i += n;
            replaced = true;
        }
        if (!replaced) {
            out += tokens[i].ws + tokens[i].word;
            ++i;
        }
    }
    return out + tokenized.trailing;
}
