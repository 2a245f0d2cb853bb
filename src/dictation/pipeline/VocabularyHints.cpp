/*
 * Ranks the words a dictation is likely to contain, from the dictionary, the learned terms and
 * past transcripts. vocabularyHints serves one list for the whole account: mineVocabulary orders
 * it, using scoreTermUsage, which matches terms against each record's n-grams. appVocabularyHints
 * serves a separate list per target app, from an index of terms that recur there. Three
 * process-wide caches, each with its own mutex, hold the results; the slow work runs outside the
 * locks, and resetCaches empties them all.
 */
#include "dictation/pipeline/VocabularyHints.h"

#include "dictation/pipeline/RecentContext.h"

#include <QtMath>

#include <algorithm>
#include <mutex>

namespace VocabularyHints {
namespace {

// Holds one result only: a new key or a new day replaces it.
struct HintCache {
    std::mutex lock;
    QString key;
    // Days since the epoch at which the result was mined; the scores fade with age, so a list goes
    // stale even when its key stays the same.
    qint64 day = -1;
    QStringList result;
};

struct NGramCache {
    std::mutex lock;
    QHash<QString, QStringList> lists;
};

struct AppIndex {
    std::mutex lock;
    QHash<QString, QStringList> index;
    // How many records the index was built from; -1 equals no real size, so even an empty history
    // gets a first build.
    qsizetype count = -1;
};

// A function-local static is built on first use, and the language makes that safe across threads;
// the same holds for the two accessors below.
HintCache& hintCache()
{
    static HintCache cache;
    return cache;
}

NGramCache& ngramCache()
{
    static NGramCache cache;
    return cache;
}

AppIndex& appIndex()
{
    static AppIndex index;
    return index;
}

constexpr qsizetype ngramCacheLimit = 6000;
// Thirty days of 86,400 seconds.
constexpr qint64 scoringWindowSeconds = 2'592'000;

} // namespace

// Lowercases the text and turns each run of other characters into one space, with none at either
// end: "Wi-Fi, ok!" becomes "wi fi ok". Terms and transcripts must both pass through here, or
// their n-grams would not compare equal.
QString normalizeForMatch(const QString& text)
{
    const QString lower = text.toLower();
    QString out;
    bool pendingSpace = false;
    for (const QChar ch : lower) {
        if (ch.isLetterOrNumber()) {
            // The space is written only once another letter or digit follows, which is why
            // trailing punctuation leaves nothing behind.
            if (pendingSpace && !out.isEmpty())
                out.append(u' ');
            pendingSpace = false;
            out.append(ch);
        } else {
            pendingSpace = true;
        }
    }
    return out;
}

// Lists every run of 1 to n consecutive words, shortest first: "a b c" with n = 2 gives a, b, c,
// "a b", "b c". Repeated words give repeated entries.
QStringList recordNGrams(const TranscriptionRecord& record, int n)
{
    // The text's size and hash are part of the key, so a record whose text was edited under the
    // same id gets new n-grams.
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(n)
                            .arg(record.id)
                            .arg(record.finalText.size())
                            .arg(qHash(record.finalText));
    {
        std::lock_guard guard(ngramCache().lock);
        const auto it = ngramCache().lists.constFind(key);
        if (it != ngramCache().lists.cend())
            return *it;
    }
    const QStringList words = normalizeForMatch(record.finalText).split(u' ', Qt::SkipEmptyParts);
    QStringList out;
    for (int size = 1; size <= n; ++size) {
        for (qsizetype start = 0; start + size <= words.size(); ++start)
            out.append(words.mid(start, size).join(u' '));
    }
    // The lock was free during the split, so two threads may compute the same list; the second
    // insert just replaces an equal one.
    std::lock_guard guard(ngramCache().lock);
    // Past the limit the whole cache is dropped rather than its oldest entries, as no order of use
    // is kept.
    if (ngramCache().lists.size() > ngramCacheLimit)
        ngramCache().lists.clear();
    ngramCache().lists.insert(key, out);
    return out;
}

// Gives each term the sum of the weights of the recent records that contain it, keyed by the term
// in lowercase. Terms without a hit are absent from the result.
QHash<QString, double> scoreTermUsage(
    const QStringList& terms, const std::vector<TranscriptionRecord>& records, const QDateTime& now)
{
    QHash<QString, double> scores;
    if (terms.isEmpty())
        return scores;
    QHash<QString, QString> byNorm;
    int longest = 1;
    for (const QString& term : terms) {
        const QString norm = normalizeForMatch(term);
        // Of terms that normalize alike, such as "Wi-Fi" and "wi fi", only the first is scored.
        if (byNorm.contains(norm))
            continue;
        byNorm.insert(norm, term.toLower());
        longest = std::max<int>(longest, int(norm.split(u' ', Qt::SkipEmptyParts).size()));
    }
    // N-grams stop at three words, so a term of four or more never matches.
    const int n = std::clamp(longest, 1, 3);
    for (const TranscriptionRecord& record : records) {
        const qint64 age = record.timestamp.secsTo(now);
        // A record stamped up to a minute ahead of now still counts, which tolerates a small clock
        // difference; the max below then gives it the full weight of 1.
        if (age > scoringWindowSeconds || age < -60)
            continue;
        // The weight halves every ten days: 1 today, 0.5 after ten days, 0.125 after thirty.
        const double weight = std::pow(2.0, -std::max(double(age) / 86400.0, 0.0) / 10.0);
        // A set, so a term said five times in one record counts once.
        QSet<QString> hits;
        for (const QString& gram : recordNGrams(record, n)) {
            const auto it = byNorm.constFind(gram);
            if (it != byNorm.cend())
                hits.insert(*it);
        }
        for (const QString& term : hits)
            scores[term] += weight;
    }
    return scores;
}

// Returns up to four learned terms, then the explicit dictionary terms by recent use, then the
// rest of the dictionary in its own order. Duplicates are dropped regardless of case, and the
// first spelling stays.
QStringList mineVocabulary(const QStringList& dictionary, const QSet<QString>& explicitTerms,
    const QStringList& learned, const std::vector<TranscriptionRecord>& records, const QDateTime& now,
    const WordTest& isKnownWord)
{
    QHash<QString, QString> byLower;
    for (const QString& term : dictionary) {
        const QString key = term.toLower();
        if (!byLower.contains(key))
            byLower.insert(key, term);
    }
    QSet<QString> seen;
    QStringList out;
    // A word is usual only if the test knows it both in lowercase and capitalised, so a name known
    // only with its capital is not. Without a test no word is usual, and every non-blank learned
    // term qualifies.
    auto usual = [&](const QString& word) {
        if (!isKnownWord)
            return false;
        QString capitalised = word;
        if (!capitalised.isEmpty())
            capitalised[0] = capitalised.at(0).toUpper();
        return isKnownWord(word) && isKnownWord(capitalised);
    };
    for (const QString& term : learned) {
        if (out.size() > 3)
            break;
        const QString key = term.toLower();
        const QStringList words = key.split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        QString taken;
        // The dictionary's spelling wins over the learned one; a learned term outside the
        // dictionary needs at least one unusual word to earn its place.
        if (byLower.contains(key))
            taken = byLower.value(key);
        else if (std::any_of(words.cbegin(), words.cend(), [&](const QString& w) { return !usual(w); }))
            taken = term;
        else
            continue;
        if (!seen.contains(key)) {
            seen.insert(key);
            out.append(taken);
        }
    }
    QStringList explicitUsed;
    for (const QString& term : dictionary) {
        // explicitTerms must hold lowercase terms, or this lookup misses them.
        if (explicitTerms.contains(term.toLower()))
            explicitUsed.append(term);
    }
    const QHash<QString, double> scores = scoreTermUsage(explicitUsed, records, now);
    std::vector<std::pair<double, qsizetype>> ranked;
    for (qsizetype i = 0; i < dictionary.size(); ++i) {
        const double score = scores.value(dictionary.at(i).toLower(), 0);
        if (score > 0)
            ranked.emplace_back(score, i);
    }
    // Equal scores fall back to dictionary order, which keeps the list the same from run to run.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    auto append = [&](const QString& term) {
        const QString key = term.toLower();
        if (seen.contains(key))
            return;
        seen.insert(key);
        out.append(term);
    };
    for (const auto& [score, index] : ranked)
        append(dictionary.at(index));
    for (const QString& term : dictionary)
        append(term);
    return out;
}

QStringList vocabularyHints(
    const Inputs& inputs, const RecordsRead& records, const WordTest& isKnownWord, const QDateTime& now)
{
    if (inputs.dictionary.isEmpty() && inputs.learned.isEmpty())
        return {};
    // Without a usable history the dictionary goes out as it is: no records are read and learned
    // terms are left out.
    if (!inputs.historyUsable)
        return inputs.dictionary;
    const std::vector<TranscriptionRecord> read = records ? records() : std::vector<TranscriptionRecord> {};
    // Control characters serve as separators because terms are unlikely to contain them; "a b" as
    // one term and "a", "b" as two give different keys.
    const QChar one(0x0001);
    const QChar two(0x0002);
    const QString key = inputs.dictionary.join(one) + two + inputs.learned.join(one) + two
        + QString::number(read.size()) + two + (read.empty() ? QString() : read.back().id);
    const qint64 day = now.toSecsSinceEpoch() / 86400;
    {
        HintCache& cache = hintCache();
        std::lock_guard guard(cache.lock);
        if (cache.key == key && cache.day == day)
            return cache.result;
    }
    const QStringList result
        = mineVocabulary(inputs.dictionary, inputs.explicitTerms, inputs.learned, read, now, isKnownWord);
    HintCache& cache = hintCache();
    std::lock_guard guard(cache.lock);
    cache.key = key;
    cache.day = day;
    cache.result = result;
    return result;
}

// Counts each app's salient terms without regard to case, keeps those counted at least twice and
// lists up to twelve, most frequent first. Terms with equal counts come in no fixed order.
QHash<QString, QStringList> buildAppTermIndex(const std::vector<TranscriptionRecord>& records)
{
    struct Count {
        QString spelling;
        int count = 0;
    };
    QHash<QString, QHash<QString, Count>> tables;
    for (const TranscriptionRecord& record : records) {
        if (!record.targetBundleID || record.targetBundleID->isEmpty())
            continue;
        auto& table = tables[record.targetBundleID->toLower()];
        for (const QString& term : RecentContext::salientTerms(record.finalText)) {
            Count& c = table[term.toLower()];
            // A zero count marks an entry the lookup just created, so the first spelling met is
            // the one shown: "Kafka" then "kafka" counts 2 as "Kafka".
            if (c.count == 0)
                c.spelling = term;
            ++c.count;
        }
    }
    QHash<QString, QStringList> index;
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
        std::vector<Count> kept;
        for (const Count& c : it.value()) {
            if (c.count >= 2)
                kept.push_back(c);
        }
        std::sort(kept.begin(), kept.end(), [](const Count& a, const Count& b) { return a.count > b.count; });
        QStringList terms;
        for (const Count& c : kept) {
            if (terms.size() >= 12)
                break;
            terms.append(c.spelling);
        }
        index.insert(it.key(), terms);
    }
    return index;
}

// An app missing from the index gives an empty list, and a limit above twelve gives no more than
// the index holds.
QStringList appVocabularyHints(const std::optional<QString>& app, int limit, const RecordsRead& records)
{
    if (!app || app->isEmpty())
        return {};
    const std::vector<TranscriptionRecord> all = records ? records() : std::vector<TranscriptionRecord> {};
    AppIndex& index = appIndex();
    bool current = false;
    {
        std::lock_guard guard(index.lock);
        current = index.count == qsizetype(all.size());
    }
    if (!current) {
        QHash<QString, QStringList> built = buildAppTermIndex(all);
        // Lists and count change under one lock, so no reader sees a new count beside old lists.
        std::lock_guard guard(index.lock);
        index.index = std::move(built);
        index.count = qsizetype(all.size());
    }
    std::lock_guard guard(index.lock);
    return index.index.value(app->toLower()).mid(0, limit);
}

// The locks are taken one after another, never nested, so this cannot deadlock with the functions
// above.
void resetCaches()
{
    {
        std::lock_guard guard(hintCache().lock);
        // A built key always contains separators, so an empty one never matches and the next call
        // mines again.
        hintCache().key.clear();
        hintCache().day = -1;
        hintCache().result.clear();
    }
    {
        std::lock_guard guard(ngramCache().lock);
        ngramCache().lists.clear();
    }
    std::lock_guard guard(appIndex().lock);
    appIndex().index.clear();
    appIndex().count = -1;
}

} // namespace VocabularyHints
