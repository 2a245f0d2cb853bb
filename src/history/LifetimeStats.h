#pragma once

#include "history/DayComponents.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>
#include <set>

class QJsonValue;
struct TranscriptionRecord;
struct LifetimeDayWire;

// Per-day usage counters of one account, for the account's whole life (lifetime-stats.json).
struct LifetimeStats {
    struct Day {
        qint64 words = 0;
        qint64 dictations = 0;
        qint64 corrected = 0;
        qint64 dictionaryFixes = 0;
        qint64 fillersRemoved = 0;
        qint64 backtracks = 0;
        qint64 longestWords = 0;
        double durationSeconds = 0;
        qint64 durationWords = 0;
        qint64 durationSamples = 0;
        qint64 paceSlow = 0;
        qint64 paceMedium = 0;
        qint64 paceFast = 0;
        bool operator==(const Day&) const = default;
    };
    enum class Counter {
        words,
        dictations,
        corrected,
        dictionaryFixes,
        fillersRemoved,
        backtracks,
        longestWords,
        durationSeconds,
        durationWords,
        durationSamples,
        paceSlow,
        paceMedium,
        paceFast
    };

    qint64 version = 1;
    QMap<QString, Day> days;
    QMap<QString, qint64> apps;
    std::optional<double> lastCountedEpoch;

    bool operator==(const LifetimeStats&) const = default;

    // Counts one dictation into its local day (zone = the user's time zone).
    void add(const TranscriptionRecord& record, const QTimeZone& zone);
    // These counters plus the other devices' ones; longestWords takes the larger, sums saturate.
    [[nodiscard]] LifetimeStats merged(
        const QMap<QString, LifetimeDayWire>& remoteDays, const QMap<QString, qint64>& remoteApps) const;

    static QString dayKey(const QDateTime& time, const QTimeZone& zone);
    static std::optional<DayComponents> parseDayKey(const QString& key);
    static double total(const LifetimeStats& stats, Counter counter);
    static std::set<DayComponents> activeDays(const LifetimeStats& stats);
    // A JSON number that is a whole value within qint64; anything else, nullopt (the file's and the wire's rule).
    static std::optional<qint64> integerOf(const QJsonValue& value);

    // Compact JSON with sorted keys at every level.
    [[nodiscard]] QByteArray encode() const;
    struct Decoded;
    // Forgiving about absence, strict about types: a bad day or app entry is skipped and named in
    // `problems`; a file that is not a JSON object of the right shape gives nullopt stats.
    static Decoded decode(const QByteArray& data);
};

struct LifetimeStats::Decoded {
    std::optional<LifetimeStats> stats;
    QStringList problems;
};
