#pragma once

#include "history/LifetimeStats.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

// One day of counters as the statistics service speaks it (snake-case keys).
struct LifetimeDayWire {
    qint64 words = 0;
    qint64 dictations = 0;
    qint64 corrected = 0;
    qint64 dictionary_fixes = 0;
    qint64 fillers_removed = 0;
    qint64 backtracks = 0;
    qint64 longest_words = 0;
    double duration_seconds = 0;
    qint64 duration_words = 0;
    qint64 duration_samples = 0;
    qint64 pace_slow = 0;
    qint64 pace_medium = 0;
    qint64 pace_fast = 0;
    bool operator==(const LifetimeDayWire&) const = default;

    static LifetimeDayWire from(const LifetimeStats::Day& day);
};

// Body of the push, reply of the pull and content of lifetime-remote.json.
struct LifetimePayload {
    std::optional<QString> device;
    QMap<QString, LifetimeDayWire> days;
    QMap<QString, qint64> apps;
    bool operator==(const LifetimePayload&) const = default;

    static LifetimePayload from(const LifetimeStats& stats, std::optional<QString> device);
    // Compact JSON; nullopt when a duration is not a finite number.
    [[nodiscard]] std::optional<QByteArray> encode() const;
    // Strict: days and apps required, every day with all thirteen keys of the right type.
    static std::optional<LifetimePayload> decode(const QByteArray& data);
};
