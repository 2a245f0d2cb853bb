/*
 * Turns lifetime counters into the JSON the statistics service speaks and back. A payload is built
 * from LifetimeStats by copying each day into its snake-case twin, then encoded. Text coming in is
 * decoded into the same structure, which LifetimeStats::merged can add to the local counters. One
 * table of key names and member pointers drives both directions, so the integer keys written and
 * the keys demanded cannot drift apart. Either direction gives nullopt for the whole payload
 * rather than a partial one.
 */
#include "history/LifetimePayload.h"

#include "platform/JsonWriter.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {
struct WireField {
    const char* key;
    qint64 LifetimeDayWire::*integer;
};
// Holds the integer counters only. duration_seconds is a double, which this member pointer type
// cannot address, so encode and decode handle it by hand. A new integer counter needs a row here
// as well as a member.
const WireField integerFields[] = {
    { "words", &LifetimeDayWire::words },
    { "dictations", &LifetimeDayWire::dictations },
    { "corrected", &LifetimeDayWire::corrected },
    { "dictionary_fixes", &LifetimeDayWire::dictionary_fixes },
    { "fillers_removed", &LifetimeDayWire::fillers_removed },
    { "backtracks", &LifetimeDayWire::backtracks },
    { "longest_words", &LifetimeDayWire::longest_words },
    { "duration_words", &LifetimeDayWire::duration_words },
    { "duration_samples", &LifetimeDayWire::duration_samples },
    { "pace_slow", &LifetimeDayWire::pace_slow },
    { "pace_medium", &LifetimeDayWire::pace_medium },
    { "pace_fast", &LifetimeDayWire::pace_fast },
};
} // namespace

LifetimeDayWire LifetimeDayWire::from(const LifetimeStats::Day& d)
{
    // The values are matched to LifetimeDayWire by position, so this order must follow the member
    // order in the struct. Nearly all are qint64, and swapping two of those would still compile.
    return { d.words, d.dictations, d.corrected, d.dictionaryFixes, d.fillersRemoved, d.backtracks, d.longestWords,
        d.durationSeconds, d.durationWords, d.durationSamples, d.paceSlow, d.paceMedium, d.paceFast };
}

LifetimePayload LifetimePayload::from(const LifetimeStats& stats, std::optional<QString> device)
{
    LifetimePayload payload;
    payload.device = std::move(device);
    for (auto it = stats.days.cbegin(); it != stats.days.cend(); ++it)
        payload.days.insert(it.key(), LifetimeDayWire::from(it.value()));
    payload.apps = stats.apps;
    return payload;
}

std::optional<QByteArray> LifetimePayload::encode() const
{
    QJsonObject days;
    for (auto it = this->days.cbegin(); it != this->days.cend(); ++it) {
        // JSON has no infinity or NaN. Qt would write null in their place, which decode refuses,
        // so one such day stops the whole payload here.
        if (!std::isfinite(it->duration_seconds))
            return std::nullopt;
        QJsonObject day;
        for (const auto& field : integerFields)
            day.insert(QLatin1String(field.key), QJsonValue(it.value().*field.integer));
        day.insert(QStringLiteral("duration_seconds"), it->duration_seconds);
        days.insert(it.key(), day);
    }
    QJsonObject apps;
    for (auto it = this->apps.cbegin(); it != this->apps.cend(); ++it)
        apps.insert(it.key(), QJsonValue(it.value()));
    QJsonObject root { { QStringLiteral("days"), days }, { QStringLiteral("apps"), apps } };
    // Without a device the key is left out altogether, and decode reads that absence back as
    // nullopt.
    if (device)
        root.insert(QStringLiteral("device"), *device);
    return writeJsonLine(root);
}

std::optional<LifetimePayload> LifetimePayload::decode(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    LifetimePayload payload;
    const QJsonValue device = root.value(QStringLiteral("device"));
    // An absent or null device leaves the field empty. A value of another type, such as a number,
    // rejects the payload.
    if (device.isString())
        payload.device = device.toString();
    else if (!device.isUndefined() && !device.isNull())
        return std::nullopt;
    const QJsonValue days = root.value(QStringLiteral("days"));
    const QJsonValue apps = root.value(QStringLiteral("apps"));
    if (!days.isObject() || !apps.isObject())
        return std::nullopt;
    const QJsonObject dayObjects = days.toObject();
    for (auto it = dayObjects.begin(); it != dayObjects.end(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
        const QJsonObject object = it.value().toObject();
        LifetimeDayWire day;
        for (const auto& field : integerFields) {
            // A missing key yields an undefined value, which integerOf refuses just like a string
            // or 2.5. That is how every integer key becomes mandatory.
            const auto value = LifetimeStats::integerOf(object.value(QLatin1String(field.key)));
            if (!value)
                return std::nullopt;
            day.*field.integer = *value;
        }
        const QJsonValue seconds = object.value(QStringLiteral("duration_seconds"));
        if (!seconds.isDouble())
            return std::nullopt;
        day.duration_seconds = seconds.toDouble();
        payload.days.insert(it.key(), day);
    }
    const QJsonObject appObjects = apps.toObject();
    for (auto it = appObjects.begin(); it != appObjects.end(); ++it) {
        // Application counts follow the same whole-number rule, and one bad count discards the
        // days already decoded too.
        const auto count = LifetimeStats::integerOf(it.value());
        if (!count)
            return std::nullopt;
        payload.apps.insert(it.key(), *count);
    }
    return payload;
}
