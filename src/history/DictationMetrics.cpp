#include "history/DictationMetrics.h"

#include "history/TranscriptionRecord.h"

#include <QHash>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Pairs of texts beyond this many table cells (about 15,800 words on each side, far beyond a
// dictation) are not aligned word by word: every word of the shorter side counts as replaced and
// the difference in length as inserted or dropped, an upper bound of the edits.
constexpr qint64 maxAlignedCells = 250'000'000;
// Rows × columns filled at once at the bottom of the recursion (8 MB of counters).
constexpr qint64 defaultBlockCells = 1 << 21;

bool isWordCluster(const QString& text, qsizetype start)
{
    const char32_t c = text.at(start).isHighSurrogate() && start + 1 < text.size()
        ? QChar::surrogateToUcs4(text.at(start), text.at(start + 1))
        : char32_t(text.at(start).unicode());
    return QChar::isLetterOrNumber(c);
}

using Row = std::vector<quint32>;

// The walk back through the edit table from the last cell, with its tie order (substitution,
// then a dropped raw word, then an added word). It needs only the table rows it passes through,
// so they are recomputed from saved rows instead of kept: memory stays linear in the text.
class EditWalk {
public:
    EditWalk(std::vector<int> a, std::vector<int> b, qint64 blockCells)
        : m_a(std::move(a))
        , m_b(std::move(b))
        , m_blockCells(blockCells)
    {
    }

    std::pair<qint64, qint64> run()
    {
        m_i = qint64(m_a.size());
        m_j = qint64(m_b.size());
        Row first(size_t(m_j + 1));
        for (qint64 j = 0; j <= m_j; ++j)
            first[size_t(j)] = quint32(j);
        walkDownTo(0, first);
        if (!m_done)
            m_e += m_j; // reached the first row: the remaining final words were added
        return { m_s, m_e };
    }

private:
    // Row `to` (columns 0..width) from row `from`.
    Row advance(const Row& from, qint64 fromRow, qint64 toRow, qint64 width) const
    {
        Row prev(from.begin(), from.begin() + width + 1), cur(size_t(width + 1));
        for (qint64 i = fromRow + 1; i <= toRow; ++i) {
            fillRow(prev.data(), cur.data(), i, width);
            std::swap(prev, cur);
        }
        return prev;
    }

    void fillRow(const quint32* prev, quint32* cur, qint64 i, qint64 width) const
    {
        const int word = m_a[size_t(i - 1)];
        cur[0] = quint32(i);
        for (qint64 j = 1; j <= width; ++j)
            cur[j] = word == m_b[size_t(j - 1)] ? prev[j - 1] : 1 + std::min({ prev[j - 1], prev[j], cur[j - 1] });
    }

    // Continues the walk from (m_i, m_j) until it reaches row `low` (or ends), given that row.
    void walkDownTo(qint64 low, const Row& lowRow)
    {
        while (!m_done && m_i > low) {
            const qint64 rows = m_i - low;
            if (rows <= 1 || (rows + 1) * (m_j + 1) <= m_blockCells) {
                walkBlock(low, lowRow);
                return;
            }
            // The walk crosses the middle row somewhere: finish the upper half first, then go on below.
            const qint64 mid = low + rows / 2;
            const Row midRow = advance(lowRow, low, mid, m_j);
            walkDownTo(mid, midRow);
        }
    }

    void walkBlock(qint64 low, const Row& lowRow)
    {
        const qint64 width = m_j + 1;
        std::vector<quint32> block(size_t((m_i - low + 1) * width));
        std::copy(lowRow.begin(), lowRow.begin() + width, block.begin());
        for (qint64 i = low + 1; i <= m_i; ++i)
            fillRow(&block[size_t((i - 1 - low) * width)], &block[size_t((i - low) * width)], i, m_j);
        auto d = [&](qint64 i, qint64 j) { return block[size_t((i - low) * width + j)]; };
        while (m_i > low) {
            if (m_j > 0 && m_a[size_t(m_i - 1)] == m_b[size_t(m_j - 1)]) {
                --m_i;
                --m_j;
            } else if (m_j == 0) {
                m_e += m_i;
                m_done = true;
                return;
            } else if (d(m_i, m_j) == d(m_i - 1, m_j - 1) + 1) {
                ++m_s;
                --m_i;
                --m_j;
            } else if (d(m_i, m_j) == d(m_i - 1, m_j) + 1) {
                ++m_e;
                --m_i;
            } else {
                ++m_e;
                --m_j;
            }
        }
    }

    const std::vector<int> m_a, m_b;
    const qint64 m_blockCells;
    qint64 m_i = 0, m_j = 0, m_s = 0, m_e = 0;
    bool m_done = false;
};
} // namespace

QStringList lowercasedWords(const QString& text)
{
    const QString lower = text.toLower();
    QStringList words;
    // Below U+0300 every unit is a character and a cluster of its own (a carriage return with its line feed is one,
    // and neither is a letter) and is already composed: the words of most dictations need no boundary finder and no
    // normalising, which took the home page most of its first frame with a long history.
    if (std::all_of(lower.cbegin(), lower.cend(), [](QChar c) { return c.unicode() < 0x300; })) {
        qsizetype wordStart = -1;
        for (qsizetype at = 0; at <= lower.size(); ++at) {
            if (at < lower.size() && lower.at(at).isLetterOrNumber()) {
                if (wordStart < 0)
                    wordStart = at;
            } else if (wordStart >= 0) {
                words.append(lower.mid(wordStart, at - wordStart));
                wordStart = -1;
            }
        }
        return words;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, lower);
    qsizetype wordStart = -1;
    qsizetype start = 0;
    while (start < lower.size()) {
        qsizetype end = finder.toNextBoundary();
        if (end < 0)
            end = lower.size();
        if (isWordCluster(lower, start)) {
            if (wordStart < 0)
                wordStart = start;
        } else if (wordStart >= 0) {
            words.append(lower.mid(wordStart, start - wordStart).normalized(QString::NormalizationForm_C));
            wordStart = -1;
        }
        start = end;
    }
    if (wordStart >= 0)
        words.append(lower.mid(wordStart).normalized(QString::NormalizationForm_C));
    return words;
}

std::pair<qint64, qint64> editCounts(const QStringList& raw, const QStringList& final)
{
    return editCountsInBlocks(raw, final, defaultBlockCells);
}

std::pair<qint64, qint64> editCountsInBlocks(const QStringList& raw, const QStringList& final, qint64 blockCells)
{
    // Matching the common prefix and suffix first gives the same counts as the full table walk
    // (the walk matches equal trailing words first) and keeps most tables tiny.
    qsizetype lo = 0;
    qsizetype rawEnd = raw.size(), finalEnd = final.size();
    while (rawEnd > lo && finalEnd > lo && raw.at(rawEnd - 1) == final.at(finalEnd - 1)) {
        --rawEnd;
        --finalEnd;
    }
    while (lo < rawEnd && lo < finalEnd && raw.at(lo) == final.at(lo))
        ++lo;
    const qint64 n = rawEnd - lo, m = finalEnd - lo;
    if (n == 0)
        return { 0, m };
    if (m == 0)
        return { 0, n };
    if (n * m > maxAlignedCells)
        return { std::min(n, m), std::abs(n - m) };
    // Words become small integers so that the table compares numbers, not texts.
    QHash<QString, int> ids;
    auto intern = [&](const QStringList& list, qsizetype end) {
        std::vector<int> out;
        out.reserve(size_t(end - lo));
        for (qsizetype k = lo; k < end; ++k) {
            auto it = ids.constFind(list.at(k));
            if (it == ids.cend())
                it = ids.insert(list.at(k), int(ids.size()));
            out.push_back(*it);
        }
        return out;
    };
    std::vector<int> a = intern(raw, rawEnd);
    std::vector<int> b = intern(final, finalEnd);
    return EditWalk(std::move(a), std::move(b), std::max<qint64>(blockCells, 1)).run();
}

bool isFillerWord(const QString& word)
{
    static const QSet<QString> fillers = [] {
        QSet<QString> set;
        for (const char* w : { "ehm", "eh", "mmm", "uhm", "ehmm", "boh", "cioè", "insomma" })
            set.insert(QString::fromUtf8(w).normalized(QString::NormalizationForm_C));
        return set;
    }();
    return fillers.contains(word);
}

const QStringList& backtrackPhrases()
{
    static const QStringList phrases { QStringLiteral(" anzi "), QStringLiteral("no aspetta"),
        QString::fromUtf8("in realtà"), QStringLiteral("scratch that") };
    return phrases;
}

qint64 countBacktracks(const QString& rawText)
{
    const QString padded = QLatin1Char(' ') + rawText.toLower() + QLatin1Char(' ');
    qint64 total = 0;
    // Non-overlapping, scanning from the start (QString::count would count overlaps).
    for (const auto& phrase : backtrackPhrases())
        for (qsizetype at = padded.indexOf(phrase); at >= 0; at = padded.indexOf(phrase, at + phrase.size()))
            ++total;
    return total;
}

qint64 fillersRemoved(const QStringList& raw, const QStringList& final)
{
    const auto inRaw = std::count_if(raw.begin(), raw.end(), isFillerWord);
    const auto inFinal = std::count_if(final.begin(), final.end(), isFillerWord);
    return std::max<qint64>(0, inRaw - inFinal);
}

PaceBand paceBand(double wordsPerMinute)
{
    if (wordsPerMinute < 100)
        return PaceBand::slow;
    if (wordsPerMinute <= 160)
        return PaceBand::medium;
    return PaceBand::fast;
}

bool isDurationSample(std::optional<double> durationSeconds, qint64 words)
{
    return durationSeconds && std::isfinite(*durationSeconds) && *durationSeconds > 1.0 && words > 0;
}

DictationMetrics dictationMetrics(const TranscriptionRecord& record)
{
    const QStringList w = lowercasedWords(record.finalText);
    // A dictation left as it was said has its words once.
    const QStringList r = record.raw == record.finalText ? w : lowercasedWords(record.raw);
    DictationMetrics metrics;
    metrics.words = w.size();
    std::tie(metrics.substitutions, metrics.otherEdits) = editCounts(r, w);
    metrics.fillersRemoved = fillersRemoved(r, w);
    metrics.backtracks = countBacktracks(record.raw);
    if (isDurationSample(record.durationSeconds, metrics.words)) {
        metrics.durationSeconds = record.durationSeconds;
        metrics.pace = paceBand(double(metrics.words) / (*record.durationSeconds / 60.0));
    }
    return metrics;
}
