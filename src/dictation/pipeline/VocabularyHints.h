#pragma once

#include "history/TranscriptionRecord.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The words the recognizer should expect: the dictionary ordered by what the user really says
// (recently learned terms, then terms used in the last 30 days), and per application the terms
// dictated there at least twice. Results are cached; the pure steps are public for tests.
namespace VocabularyHints {

using WordTest = std::function<bool(const QString&)>;
// The history's records, read only when the hints need them.
using RecordsRead = std::function<std::vector<TranscriptionRecord>()>;

struct Inputs {
    QStringList dictionary; // every dictionary term, de-duplicated
    QSet<QString> explicitTerms; // user, team and pack terms, lower-cased
    QStringList learned; // targets of recently confirmed learned corrections
    bool historyUsable = true; // history on, local storage on, no developer capture
};

QStringList vocabularyHints(
    const Inputs& inputs, const RecordsRead& records, const WordTest& isKnownWord, const QDateTime& now);
QStringList appVocabularyHints(const std::optional<QString>& app, int limit, const RecordsRead& records);

QString normalizeForMatch(const QString& text);
QStringList recordNGrams(const TranscriptionRecord& record, int n);
QHash<QString, double> scoreTermUsage(
    const QStringList& terms, const std::vector<TranscriptionRecord>& records, const QDateTime& now);
QStringList mineVocabulary(const QStringList& dictionary, const QSet<QString>& explicitTerms,
    const QStringList& learned, const std::vector<TranscriptionRecord>& records, const QDateTime& now,
    const WordTest& isKnownWord);
QHash<QString, QStringList> buildAppTermIndex(const std::vector<TranscriptionRecord>& records);

// Tests start with empty caches.
void resetCaches();

} // namespace VocabularyHints
