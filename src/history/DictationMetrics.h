#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

struct TranscriptionRecord;

// Word-level figures of one dictation, shared by the lifetime counters and the insights.
enum class PaceBand { slow, medium, fast };

struct DictationMetrics {
    qint64 words = 0;
    qint64 substitutions = 0; // dictionary fixes
    qint64 otherEdits = 0; // words inserted or dropped
    qint64 fillersRemoved = 0;
    qint64 backtracks = 0;
    // Present only when the record is a duration sample.
    std::optional<double> durationSeconds;
    std::optional<PaceBand> pace;
};

// Lower-cased words: maximal runs of grapheme clusters that are letters or numbers, in NFC so that
// composed and decomposed accents compare equal.
[[nodiscard]] QStringList lowercasedWords(const QString& text);

// (substitutions, inserted plus deleted words) between the raw and the final word list: the walk back
// through the whole edit table, in memory linear in the texts and time proportional to the table.
// Slow for long texts: call it off the main thread.
[[nodiscard]] std::pair<qint64, qint64> editCounts(const QStringList& raw, const QStringList& final);
// The same with at most blockCells table cells held at once (tests drive the recursion with small blocks).
[[nodiscard]] std::pair<qint64, qint64> editCountsInBlocks(
    const QStringList& raw, const QStringList& final, qint64 blockCells);

[[nodiscard]] bool isFillerWord(const QString& lowercasedWord);
[[nodiscard]] const QStringList& backtrackPhrases();
[[nodiscard]] qint64 countBacktracks(const QString& rawText);
[[nodiscard]] qint64 fillersRemoved(const QStringList& raw, const QStringList& final);
[[nodiscard]] PaceBand paceBand(double wordsPerMinute);
// A usable duration: finite and longer than one second, with at least one word.
[[nodiscard]] bool isDurationSample(std::optional<double> durationSeconds, qint64 words);

[[nodiscard]] DictationMetrics dictationMetrics(const TranscriptionRecord& record);
