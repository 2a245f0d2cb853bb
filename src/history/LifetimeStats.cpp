/*
 * Counts dictations into per-day and per-application totals, combines them with counters from
 * other devices, sums them up and stores them as JSON. A record enters through add, which picks
 * the day by its local date and moves the newest counted time forward, the mark the store compares
 * against to avoid counting a record twice. The file format uses short keys from one table that
 * encode and decode share. Reading is tolerant entry by entry, unlike the wire payload, which is
 * accepted or refused whole.
 */
#include "history/LifetimeStats.h"

#include "history/DictationMetrics.h"
#include "history/LifetimePayload.h"
#include "history/TranscriptionRecord.h"
#include "platform/JsonWriter.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {
struct DayField {
    const char* key;
    qint64 LifetimeStats::Day::*integer; // null for durationSeconds
};
// Sorted by key, as written.
const DayField dayFields[] = {
    { "bt", &LifetimeStats::Day::backtracks },
    { "c", &LifetimeStats::Day::corrected },
    { "d", &LifetimeStats::Day::dictations },
    { "dn", &LifetimeStats::Day::durationSamples },
    { "ds", nullptr },
    { "dw", &LifetimeStats::Day::durationWords },
    { "f", &LifetimeStats::Day::dictionaryFixes },
    { "fi", &LifetimeStats::Day::fillersRemoved },
    { "lw", &LifetimeStats::Day::longestWords },
    { "pf", &LifetimeStats::Day::paceFast },
    { "pm", &LifetimeStats::Day::paceMedium },
    { "ps", &LifetimeStats::Day::paceSlow },
    { "w", &LifetimeStats::Day::words },
};

// Adds without wrapping round. Overflow needs both operands to have the same sign, so the sign of
// b alone tells which limit was crossed: the maximum plus 1 stays at the maximum, the minimum plus
// -1 at the minimum.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

// Seconds since the epoch with milliseconds as the fraction: 1500 ms gives 1.5.
double secondsOf(const QDateTime& time)
{
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}
} // namespace

std::optional<qint64> LifetimeStats::integerOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // NaN fails the first test because it never equals itself, and 2.5 because truncation gives 2.
    // The upper bound is exclusive since 9223372036854775808.0 is one past the largest qint64,
    // while the lower bound is itself a valid value. These checks must come before the cast below,
    // which is undefined outside the range.
    if (d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::nullopt;
    // Asks the JSON value for its own integer, so a count stored as one keeps digits a double
    // would lose above 2^53. The cast is only the fallback.
    return value.toInteger(qint64(d));
}

QString LifetimeStats::dayKey(const QDateTime& time, const QTimeZone& zone)
{
    const DayComponents day = DayComponents::of(time, zone);
    // Zero padding makes the text order of the map keys the date order for four-digit years:
    // 2024-09-30 sorts before 2024-10-01, which 2024-9-30 would not.
    return QString::asprintf("%04d-%02d-%02d", day.year, day.month, day.day);
}

std::optional<DayComponents> LifetimeStats::parseDayKey(const QString& key)
{
    // Only the three-number form is checked, not whether the date exists. Padding is optional, so
    // 2024-3-5 and 2024-03-05 give the same components.
    const QStringList pieces = key.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.size() != 3)
        return std::nullopt;
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = pieces[i].toInt(&ok, 10);
        if (!ok)
            return std::nullopt;
    }
    return DayComponents { numbers[0], numbers[1], numbers[2] };
}

void LifetimeStats::add(const TranscriptionRecord& record, const QTimeZone& zone)
{
    const QStringList f = lowercasedWords(record.finalText);
    const QStringList r = lowercasedWords(record.raw);
    // The raw words go first and the final ones second, here and in fillersRemoved: the edits
    // counted are those leading from what was said to what was delivered.
    const auto [replaced, insertedOrDeleted] = editCounts(r, f);
    const qint64 words = f.size();

    // The first dictation of a day creates its entry with every counter at zero.
    Day& day = days[dayKey(record.timestamp, zone)];
    day.words += words;
    day.dictations += 1;
    day.corrected += insertedOrDeleted;
    day.dictionaryFixes += replaced;
    day.fillersRemoved += fillersRemoved(r, f);
    day.backtracks += countBacktracks(record.raw);
    // A record, not a sum: dictations of 40 and 25 words leave 40.
    day.longestWords = std::max(day.longestWords, words);
    // A non-finite duration never becomes a sample: it would make the file unwritable.
    if (isDurationSample(record.durationSeconds, words)) {
        // The dereference relies on isDurationSample having turned down a record without a
        // duration. Words are added to durationWords only here, so that it and durationSeconds
        // cover the same dictations and can be divided by each other.
        const double seconds = *record.durationSeconds;
        day.durationSeconds += seconds;
        day.durationWords += words;
        day.durationSamples += 1;
        // The pace is in words per minute: 30 words in 12 seconds is 30 / 0.2 = 150. Each sample
        // falls into one band.
        switch (paceBand(double(words) / (seconds / 60.0))) {
        case PaceBand::slow:
            ++day.paceSlow;
            break;
        case PaceBand::medium:
            ++day.paceMedium;
            break;
        case PaceBand::fast:
            ++day.paceFast;
            break;
        }
    }
    // A dictation with no known target application still counts in its day, just not in any
    // application.
    if (record.targetBundleID && !record.targetBundleID->isEmpty())
        apps[*record.targetBundleID] += 1;
    const double seconds = secondsOf(record.timestamp);
    // Taking the maximum keeps the mark from moving back when an older record is added late, which
    // would let newer ones be counted again.
    lastCountedEpoch = lastCountedEpoch ? std::max(*lastCountedEpoch, seconds) : seconds;
}

LifetimeStats LifetimeStats::merged(
    const QMap<QString, LifetimeDayWire>& remoteDays, const QMap<QString, qint64>& remoteApps) const
{
    // Works on a copy, so the local counters stay free of the other devices' numbers. The version
    // and last counted time remain the local ones, as the remote maps carry neither.
    LifetimeStats result = *this;
    for (auto it = remoteDays.cbegin(); it != remoteDays.cend(); ++it) {
        // A day known only to the other devices starts from zero here and ends up with their
        // values.
        Day& d = result.days[it.key()];
        const LifetimeDayWire& w = it.value();
        d.words = saturatingAdd(d.words, w.words);
        d.dictations = saturatingAdd(d.dictations, w.dictations);
        d.corrected = saturatingAdd(d.corrected, w.corrected);
        d.dictionaryFixes = saturatingAdd(d.dictionaryFixes, w.dictionary_fixes);
        d.fillersRemoved = saturatingAdd(d.fillersRemoved, w.fillers_removed);
        d.backtracks = saturatingAdd(d.backtracks, w.backtracks);
        d.longestWords = std::max(d.longestWords, w.longest_words);
        d.durationSeconds += w.duration_seconds;
        d.durationWords = saturatingAdd(d.durationWords, w.duration_words);
        d.durationSamples = saturatingAdd(d.durationSamples, w.duration_samples);
        d.paceSlow = saturatingAdd(d.paceSlow, w.pace_slow);
        d.paceMedium = saturatingAdd(d.paceMedium, w.pace_medium);
        d.paceFast = saturatingAdd(d.paceFast, w.pace_fast);
    }
    for (auto it = remoteApps.cbegin(); it != remoteApps.cend(); ++it)
        result.apps[it.key()] = saturatingAdd(result.apps.value(it.key()), it.value());
    return result;
}

double LifetimeStats::total(const LifetimeStats& stats, Counter counter)
{
    // The one floating-point counter is summed apart, so fractions of a second are not lost in the
    // integer path below.
    if (counter == Counter::durationSeconds) {
        double sum = 0;
        for (const Day& d : stats.days)
            sum += d.durationSeconds;
        return sum;
    }
    auto field = [counter](const Day& d) -> qint64 {
        switch (counter) {
        case Counter::words:
            return d.words;
        case Counter::dictations:
            return d.dictations;
        case Counter::corrected:
            return d.corrected;
        case Counter::dictionaryFixes:
            return d.dictionaryFixes;
        case Counter::fillersRemoved:
            return d.fillersRemoved;
        case Counter::backtracks:
            return d.backtracks;
        case Counter::longestWords:
            return d.longestWords;
        case Counter::durationWords:
            return d.durationWords;
        case Counter::durationSamples:
            return d.durationSamples;
        case Counter::paceSlow:
            return d.paceSlow;
        case Counter::paceMedium:
            return d.paceMedium;
        case Counter::paceFast:
            return d.paceFast;
        // Already answered above; the case is listed so that the switch names every counter.
        case Counter::durationSeconds:
            break;
        }
        return 0;
    };
    qint64 result = 0;
    // The longest dictation over all days is the largest daily one: days with 40 and 25 give 40,
    // while their words would be added up.
    for (const Day& d : stats.days)
        result = counter == Counter::longestWords ? std::max(result, field(d)) : saturatingAdd(result, field(d));
    return double(result);
}

std::set<DayComponents> LifetimeStats::activeDays(const LifetimeStats& stats)
{
    std::set<DayComponents> result;
    // Any day with an entry counts as active, whatever its counters hold. Keys that do not parse
    // are skipped, and the set merges two spellings of one date.
    for (auto it = stats.days.cbegin(); it != stats.days.cend(); ++it)
        if (const auto day = parseDayKey(it.key()))
            result.insert(*day);
    return result;
}

QByteArray LifetimeStats::encode() const
{
    QJsonObject dayObjects;
    for (auto it = days.cbegin(); it != days.cend(); ++it) {
        QJsonObject day;
        for (const auto& field : dayFields) {
            // The null member pointer marks the seconds. A non-finite total is written as 0, so
            // the other counters can still be saved, whereas the wire payload refuses to encode
            // it.
            if (field.integer)
                day.insert(QLatin1String(field.key), QJsonValue(it.value().*field.integer));
            else
                day.insert(QLatin1String(field.key), std::isfinite(it->durationSeconds) ? it->durationSeconds : 0.0);
        }
        dayObjects.insert(it.key(), day);
    }
    QJsonObject appObjects;
    for (auto it = apps.cbegin(); it != apps.cend(); ++it)
        appObjects.insert(it.key(), QJsonValue(it.value()));
    QJsonObject root { { QStringLiteral("version"), QJsonValue(version) }, { QStringLiteral("days"), dayObjects },
        { QStringLiteral("apps"), appObjects } };
    // Left out while nothing has been counted, so that decode gives back an empty value and not
    // the epoch.
    if (lastCountedEpoch)
        root.insert(QStringLiteral("lastCounted"), *lastCountedEpoch);
    return writeJsonLine(root);
}

LifetimeStats::Decoded LifetimeStats::decode(const QByteArray& data)
{
    Decoded result;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        result.problems.append(QStringLiteral("JSON non valido"));
        return result;
    }
    const QJsonObject root = doc.object();
    LifetimeStats stats;
    const QJsonValue version = root.value(QStringLiteral("version"));
    const QJsonValue days = root.value(QStringLiteral("days"));
    const QJsonValue apps = root.value(QStringLiteral("apps"));
    const QJsonValue last = root.value(QStringLiteral("lastCounted"));
    // Absent keys are fine, but a present one of the wrong type condemns the whole file, because
    // nothing below could be attributed reliably. stats stays nullopt in that case.
    const bool shapeOk = (version.isUndefined() || integerOf(version)) && (days.isUndefined() || days.isObject())
        && (apps.isUndefined() || apps.isObject()) && (last.isUndefined() || last.isNull() || last.isDouble());
    if (!shapeOk) {
        result.problems.append(QStringLiteral("struttura non valida"));
        return result;
    }
    if (!version.isUndefined())
        stats.version = *integerOf(version);
    if (last.isDouble())
        stats.lastCountedEpoch = last.toDouble();

    // An undefined value converts to an empty object, so a file without days or apps simply yields
    // none.
    const QJsonObject dayObjects = days.toObject();
    for (auto it = dayObjects.begin(); it != dayObjects.end(); ++it) {
        const QJsonObject object = it.value().toObject();
        bool ok = it.value().isObject();
        Day day;
        for (const auto& field : dayFields) {
            const QJsonValue value = object.value(QLatin1String(field.key));
            // A missing counter keeps its zero default. Once one value has failed, the rest of
            // that day is skipped, since the day will be dropped anyway.
            if (!ok || value.isUndefined())
                continue;
            if (!field.integer) {
                ok = value.isDouble();
                day.durationSeconds = value.toDouble();
            } else if (const auto number = integerOf(value)) {
                day.*field.integer = *number;
            } else {
                ok = false;
            }
        }
        // A day is kept whole or not at all: with "d" as text and "w" as 12, the 12 is dropped too
        // and the day is named in the problems.
        if (ok)
            stats.days.insert(it.key(), day);
        else
            result.problems.append(QStringLiteral("giorno %1").arg(it.key()));
    }
    const QJsonObject appObjects = apps.toObject();
    for (auto it = appObjects.begin(); it != appObjects.end(); ++it) {
        if (const auto count = integerOf(it.value()))
            stats.apps.insert(it.key(), *count);
        else
            result.problems.append(QStringLiteral("app %1").arg(it.key()));
    }
    // Set even when entries were skipped, so a caller must look at both stats and problems to tell
    // a partial read from a full one.
    result.stats = std::move(stats);
    return result;
}
