/*
 * Splits the counters into flat keyed items whose changes can be kept aside, and adds kept changes
 * back onto the counters a file holds. Items come from the encoded JSON, so they use the file's
 * own short keys. Merging flattens the file, applies each change to its item by the rule for that
 * kind of key, then rebuilds the nested JSON and decodes it into LifetimeStats.
 */
#include "history/LifetimeStatsChanges.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace LifetimeStatsChanges {

namespace {
const QString daysPrefix = QStringLiteral("days/");
const QString appsPrefix = QStringLiteral("apps/");

// An item's text is a JSON array with the value as its first element. A change without a base or
// value gives null, which the arithmetic below reads as 0.
QJsonValue valueOf(const std::optional<QByteArray>& item)
{
    return item ? QJsonDocument::fromJson(*item).array().at(0) : QJsonValue();
}

QJsonValue itemOf(const UnsavedItems& items, const QString& key)
{
    for (const auto& [k, json] : items)
        if (k == key)
            return valueOf(json);
    return {};
}

// What a kept change added to a counter, on top of what the file holds now.
double grown(const QJsonValue& now, const QJsonValue& base, const QJsonValue& value)
{
    // With 10 as the base, 15 kept and 12 in the file now, the result is 12 + 15 - 10 = 17.
    return now.toDouble() + value.toDouble() - base.toDouble();
}

// Whole results are stored as integers, while the seconds may keep their fraction.
QJsonValue number(double n)
{
    return n == double(qint64(n)) ? QJsonValue(qint64(n)) : QJsonValue(n);
}
} // namespace

UnsavedItems items(const LifetimeStats& stats)
{
    const QJsonObject root = QJsonDocument::fromJson(stats.encode()).object();
    QJsonObject flat;
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.key() == QLatin1String("days") || it.key() == QLatin1String("apps")) {
            // Gives keys such as days/2024-03-05. Only one level is flattened, so a day's counters
            // travel together as one item.
            const QString prefix = it.key() + QLatin1Char('/');
            const QJsonObject inner = it.value().toObject();
            for (auto in = inner.begin(); in != inner.end(); ++in)
                flat.insert(prefix + in.key(), in.value());
        } else {
            flat.insert(it.key(), it.value());
        }
    }
    return UnsavedMerge::objectItems(flat);
}

LifetimeStats merged(const LifetimeStats& file, const UnsavedChanges& kept)
{
    UnsavedItems current = items(file);
    for (const UnsavedChange& change : kept) {
        // Looked up in the running result, not the original file, so a second change to the same
        // key builds on the first.
        const QJsonValue now = itemOf(current, change.key);
        const QJsonValue base = valueOf(change.base);
        const QJsonValue value = valueOf(change.value);
        QJsonValue result = now;
        if (change.key.startsWith(daysPrefix)) {
            QJsonObject day = now.toObject();
            const QJsonObject baseDay = base.toObject();
            const QJsonObject valueDay = value.toObject();
            // Starts from the file's day, so counters the kept change does not mention survive. A
            // day with no base counts in full, as its base values read as 0.
            for (auto it = valueDay.begin(); it != valueDay.end(); ++it) {
                // The longest dictation is a maximum, and adding its growth could give a length
                // nobody dictated.
                day.insert(it.key(),
                    it.key() == QLatin1String("lw")
                        ? number(std::max(day.value(it.key()).toDouble(), it.value().toDouble()))
                        : number(grown(day.value(it.key()), baseDay.value(it.key()), it.value())));
            }
            result = day;
        } else if (change.key.startsWith(appsPrefix)) {
            result = number(grown(now, base, value));
        } else if (change.key == QLatin1String("lastCounted")) {
            result = number(std::max(now.toDouble(), value.toDouble()));
        } else if (now == base) {
            // Any other key, such as the version, takes the kept value only if the file still
            // holds the base. Otherwise the file's newer value wins.
            result = value;
        }
        auto it
            = std::find_if(current.begin(), current.end(), [&](const auto& item) { return item.first == change.key; });
        // Passing the value through objectItems under a throwaway key gives it the same text form
        // as the other items.
        const QByteArray json
            = UnsavedMerge::objectItems(QJsonObject { { QStringLiteral("v"), result } }).front().second;
        if (it == current.end())
            current.emplace_back(change.key, json);
        else
            it->second = json;
    }
    QJsonObject flat = UnsavedMerge::itemsObject(current);
    QJsonObject root;
    QJsonObject days;
    QJsonObject apps;
    for (auto it = flat.begin(); it != flat.end(); ++it) {
        if (it.key().startsWith(daysPrefix))
            days.insert(it.key().mid(daysPrefix.size()), it.value());
        else if (it.key().startsWith(appsPrefix))
            apps.insert(it.key().mid(appsPrefix.size()), it.value());
        else if (!it.value().isNull() && !it.value().isUndefined())
            root.insert(it.key(), it.value());
    }
    // Both objects are written even when empty, after the prefixes have been cut off their keys.
    root.insert(QStringLiteral("days"), days);
    root.insert(QStringLiteral("apps"), apps);
    // Decoding applies the file's own type checks to the result. If its overall shape is refused,
    // the file's counters come back without the kept changes.
    return LifetimeStats::decode(QJsonDocument(root).toJson(QJsonDocument::Compact)).stats.value_or(file);
}

} // namespace LifetimeStatsChanges
