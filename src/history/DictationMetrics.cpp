#include "history/DictationMetrics.h"

#include "history/TranscriptionRecord.h"

#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace {
// Largest edit table filled exactly (cells); 2,000 × 2,000 distinct words is 16 MB.
constexpr qint64 maxTableCells = 4'000'000;

bool isWordCluster(const QString& text, qsizetype start)
{
    const char32_t c = text.at(start).isHighSurrogate() && start + 1 < text.size()
        ? QChar::surrogateToUcs4(text.at(start), text.at(start + 1))
        : char32_t(text.at(start).unicode());
    return QChar::isLetterOrNumber(c);
}

// Differences beyond the exact bound: every unmatched word of the shorter side counts as a
// substitution and the length difference as insertions or deletions.
std::pair<qint64, qint64> estimateEdits(const QStringList& a, const QStringList& b)
{
    std::unordered_map<QString, qint64> counts;
    for (const auto& w : a)
        ++counts[w];
    qint64 common = 0;
    for (const auto& w : b) {
        auto it = counts.find(w);
        if (it != counts.end() && it->second > 0) {
            --it->second;
            ++common;
        }
    }
    const qint64 n = a.size(), m = b.size();
    return { std::max<qint64>(0, std::min(n, m) - common), std::abs(n - m) };
}
} // namespace

QStringList lowercasedWords(const QString& text)
{
    const QString lower = text.toLower();
    QStringList words;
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
    const QStringList a = raw.mid(lo, rawEnd - lo);
    const QStringList b = final.mid(lo, finalEnd - lo);
    const qint64 n = a.size(), m = b.size();
    if (n == 0)
        return { 0, m };
    if (m == 0)
        return { 0, n };
    if (n * m > maxTableCells)
        return estimateEdits(a, b);

    const qint64 cols = m + 1;
    std::vector<quint32> d(size_t((n + 1) * cols));
    auto at = [&](qint64 i, qint64 j) -> quint32& { return d[size_t(i * cols + j)]; };
    for (qint64 i = 0; i <= n; ++i)
        at(i, 0) = quint32(i);
    for (qint64 j = 0; j <= m; ++j)
        at(0, j) = quint32(j);
    for (qint64 i = 1; i <= n; ++i)
        for (qint64 j = 1; j <= m; ++j)
            at(i, j) = a.at(i - 1) == b.at(j - 1) ? at(i - 1, j - 1)
                                                  : 1 + std::min({ at(i - 1, j - 1), at(i - 1, j), at(i, j - 1) });

    qint64 i = n, j = m, s = 0, e = 0;
    while (true) {
        while (i > 0 && j > 0 && a.at(i - 1) == b.at(j - 1)) {
            --i;
            --j;
        }
        if (i == 0) {
            e += j;
            break;
        }
        if (j == 0) {
            e += i;
            break;
        }
        if (at(i, j) == at(i - 1, j - 1) + 1) {
            ++s;
            --i;
            --j;
        } else if (at(i, j) == at(i - 1, j) + 1) {
            ++e;
            --i;
        } else {
            ++e;
            --j;
        }
    }
    return { s, e };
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
    const QStringList r = lowercasedWords(record.raw);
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
