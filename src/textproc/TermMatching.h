#pragma once

#include "textproc/TextCorrector.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

// What the known-term correction compares: words as keys of user-perceived characters, their phonetic forms,
// the signatures that rule most pairs out before a distance is counted, and the dictionary's index.
namespace TermMatching {

using Codes = std::vector<char32_t>;

// The words that never take part in a near miss or a fusion, folded and lower-cased.
[[nodiscard]] const QSet<QString>& functionWords();

[[nodiscard]] qsizetype editDistance(const Codes& a, const Codes& b);
[[nodiscard]] double levenshtein(const Codes& a, const Codes& b);
[[nodiscard]] Codes phonetic(const Codes& key);
[[nodiscard]] bool startsUppercase(const QString& text);
[[nodiscard]] bool containsNumber(const QString& text);

// The characters of a key of at most 64 as the bit-vector form of the distance wants them: for each character,
// the positions where the key holds it. Built once per span, so comparing it with each term reads each of the
// term's characters once instead of comparing it with every character of the span.
struct PatternMasks {
    std::array<quint64, 128> ascii {};
    std::vector<std::pair<char32_t, quint64>> others;
    int length = 0;

    explicit PatternMasks(const Codes& pattern)
        : length(int(pattern.size()))
    {
        for (int j = 0; j < length; ++j) {
            const char32_t c = pattern[size_t(j)];
            if (c < ascii.size()) {
                ascii[c] |= quint64(1) << j;
                continue;
            }
            auto it = std::find_if(others.begin(), others.end(), [c](const auto& e) { return e.first == c; });
            if (it == others.end())
                others.push_back({ c, quint64(1) << j });
            else
                it->second |= quint64(1) << j;
        }
    }
    quint64 of(char32_t c) const
    {
        if (c < ascii.size())
            return ascii[c];
        for (const auto& [code, mask] : others)
            if (code == c)
                return mask;
        return 0;
    }
};

// The key's pairs of neighbouring characters, each tagged with how many equal pairs came before it (so a pair
// twice in a key counts twice), one hashed bit each in 128.
struct PairSignature {
    quint64 bits[2] = { 0, 0 };
    int pairs = 0;
};

// One to three words with what classification asks of them, computed once per text however often they occur.
struct SpanInfo {
    std::vector<int> starts; // the tokens where these words begin a span
    int len = 0;
    QStringList words; // the cores
    std::vector<Codes> wordKeyCodes;
    QString key;
    Codes codes;
    Codes phoneticCodes;
    quint64 mask = 0;
    quint64 phoneticMask = 0;
    quint64 phoneticHash = 0;
    QString joined; // the cores joined with single spaces, composed
    size_t joinedHash = 0;
    PairSignature pairs;
    PairSignature phoneticPairs;
    // The keys' masks while the span is compared with the dictionary (keys of at most 64 characters).
    const PatternMasks* masks = nullptr;
    const PatternMasks* phoneticMasks = nullptr;
    bool allCapitalized = false;
    bool hasFunctionWord = false;
    // Predicate answers, asked only when a term needs them.
    std::optional<bool> keyValid;
    std::vector<std::optional<bool>> wordValid;
    std::optional<bool> hasInvalidWord;
};

struct TermInfo {
    QString term;
    Codes codes;
    Codes phoneticCodes;
    quint64 mask = 0;
    quint64 phoneticMask = 0;
    quint64 phoneticHash = 0;
    bool startsUpper = false;
    bool hasSpace = false;
    QString composed;
    size_t composedHash = 0;
    QString lowered;
    PairSignature pairs;
    PairSignature phoneticPairs;
};

// The scans of correct() count bits all the time: the functions that do are built twice, for processors with a
// population count instruction and for the baseline x86-64 target without one, and the loader picks one.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__POPCNT__)
#define QV_BIT_COUNTING __attribute__((target_clones("popcnt", "default")))
#else
#define QV_BIT_COUNTING
#endif

[[gnu::always_inline]] inline int bitCount(quint64 v)
{
    return __builtin_popcountll(v);
}

[[gnu::always_inline]] inline int maskLowerBound(quint64 a, quint64 b)
{
    return std::max(bitCount(a & ~b), bitCount(b & ~a));
}

// Whether two keys, the longer of longest characters, can be within maxEdits of each other as far as their
// pairs of neighbouring characters tell: each edit breaks at most two of the pairs of either key, so they share
// at least longest - 1 - 2 * maxEdits (counted with repeats); a pair whose bit the other key lacks is one of the
// pairs they do not share.
[[gnu::always_inline]] inline bool pairsAllow(const PairSignature& a, const PairSignature& b, int longest, int maxEdits)
{
    const int needed = longest - 1 - 2 * maxEdits;
    if (needed <= 0)
        return true;
    const int onlyA = bitCount(a.bits[0] & ~b.bits[0]) + bitCount(a.bits[1] & ~b.bits[1]);
    const int onlyB = bitCount(b.bits[0] & ~a.bits[0]) + bitCount(b.bits[1] & ~a.bits[1]);
    return std::min(a.pairs - onlyA, b.pairs - onlyB) >= needed;
}

// The dictionary prepared for lookups: each term's keys, and per key length the ways a span finds its terms.
// Terms of fewer than three key characters never match, so they are left out.
struct TermIndex {
    // Masks side by side: a span reads all of one length, and a mask beside its term's other fields would cost
    // a cache line per term.
    struct Scanned {
        std::vector<quint64> masks;
        std::vector<quint64> phoneticMasks;
        std::vector<PairSignature> pairs;
        std::vector<PairSignature> phoneticPairs;
        std::vector<int> phoneticLengths;
        std::vector<int> terms;
        // Where each phonetic key length ends, the terms being in order of it.
        std::vector<std::pair<int, size_t>> phoneticRuns;
        void add(const TermInfo& term, int t)
        {
            masks.push_back(term.mask);
            phoneticMasks.push_back(term.phoneticMask);
            pairs.push_back(term.pairs);
            phoneticPairs.push_back(term.phoneticPairs);
            phoneticLengths.push_back(int(term.phoneticCodes.size()));
            terms.push_back(t);
        }
    };
    struct ByLength {
        QHash<quint64, std::vector<int>> byMask;
        QHash<quint64, std::vector<int>> byPhonetic;
        Scanned all;
        Scanned withoutSpace;
    };
    std::vector<TermInfo> terms;
    std::vector<ByLength> byLength;
};

SpanInfo makeSpan(
    int start, const QStringList& words, const std::vector<QString>& keys, const std::vector<Codes>& keyCodes);
TermInfo makeTerm(const QString& term);
// Whether a word of two or more key characters is rejected by the predicate (each word asked once per text).
bool spanHasInvalidWord(SpanInfo& span, const TextCorrector::WordPredicate& isValidWord);
// The classification of a prepared span against a prepared term; shared by classify and correct. A result whose
// score would exceed scoreLimit may be answered as none instead: correct() keeps only the best result of a span,
// so once it has one, worse ones need not be counted out.
QV_BIT_COUNTING std::optional<TextCorrector::Classification> classifyPrepared(SpanInfo& span, const TermInfo& term,
    bool isAuto, bool codeContext, const TextCorrector::WordPredicate& isValidWord, double threshold,
    double scoreLimit = std::numeric_limits<double>::infinity());
// Kept per thread for the last dictionary seen: the pipeline and the streamed typer pass the same list again and
// again, and equal lists (the same shared data, at once) reuse it.
const TermIndex& preparedTerms(const QStringList& dictionary);

} // namespace TermMatching
