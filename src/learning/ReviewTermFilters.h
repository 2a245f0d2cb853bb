#pragma once

#include "textproc/LearnedCorrections.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct TranscriptionRecord;

// The rules a word proposed by the reviewing language model must pass before it may enter the automatic
// dictionary, and the upkeep of that dictionary. Pure apart from the log lines and the launch clean-up.
namespace ReviewTermFilters {

using WordTest = LearnedCorrections::WordTest;

// Lower-cased, every character that is neither a letter nor a number a space, single spaces (Node.js: node js).
[[nodiscard]] QString reviewTermKey(const QString& text);
// One term of the model's reply cleaned, or none when it must be dropped. corrections: the recognition
// corrections, whose keys are known misheard forms.
[[nodiscard]] std::optional<QString> normalizeTerm(const QString& term, const QHash<QString, QString>& corrections);
[[nodiscard]] QStringList normalizeTermList(const QStringList& terms, const QHash<QString, QString>& corrections);
[[nodiscard]] QStringList dedupCaseInsensitive(const QStringList& terms);

[[nodiscard]] bool hasInnerCapitals(const QString& word);
[[nodiscard]] bool hasNameShape(const QString& word);
// The reason a candidate may not become an entry, as the log shows it; none when it may.
[[nodiscard]] std::optional<QString> candidateRejection(
    const QString& term, const QSet<QString>& learnedWrongForms, const WordTest& isCommonWord);
[[nodiscard]] QStringList filterCandidatesByEvidence(const QStringList& candidates,
    const std::vector<TranscriptionRecord>& records, const QSet<QString>& learnedWrongForms,
    const WordTest& isCommonWord);

[[nodiscard]] bool isFuzzyCollision(const QString& a, const QString& b);
[[nodiscard]] QStringList autoDictionaryHygiene(
    const QStringList& entries, const QSet<QString>& learnedWrongForms, const WordTest& isCommonWord);
[[nodiscard]] QStringList pruneFuzzyCollisions(const QStringList& entries, const QStringList& userTerms);
[[nodiscard]] QStringList mergeTermsCapped(
    const QStringList& existing, const QStringList& userTerms, const QStringList& newTerms, int cap);

inline constexpr int kMaxTermLength = 64;
inline constexpr int kMinimumEvidence = 2;

} // namespace ReviewTermFilters
