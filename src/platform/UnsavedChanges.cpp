/*
 * Works out what changed between two item lists and replays such changes on a list that may have
 * moved on meanwhile. diff records the old and the new bytes of each item that differs, and apply
 * uses the old bytes to tell an untouched item from a newer one; the JSON helpers turn an object
 * into such a list and back.
 */
#include "platform/UnsavedChanges.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <map>

namespace UnsavedMerge {

namespace {
std::optional<QByteArray> find(const UnsavedItems& items, const QString& key)
{
    for (const auto& [k, v] : items)
        if (k == key)
            return v;
    return std::nullopt;
}
} // namespace

UnsavedChanges diff(const UnsavedItems& base, const UnsavedItems& now)
{
    UnsavedChanges changes;
    for (const auto& [key, value] : now) {
        const std::optional<QByteArray> was = find(base, key);
        // A new key has no old bytes, and none differs from any value, even an empty one.
        if (was != value)
            changes.push_back({ key, was, value });
    }
    for (const auto& [key, value] : base)
        if (!find(now, key))
            changes.push_back({ key, value, std::nullopt });
    return changes;
}

Result apply(UnsavedItems& items, const UnsavedChanges& changes)
{
    Result result;
    // What this merge put in place per key: a later change of the list builds on it.
    std::map<QString, std::optional<QByteArray>> placed;
    for (const UnsavedChange& change : changes) {
        if (change.key.isEmpty())
            continue;
        auto it = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.first == change.key; });
        const std::optional<QByteArray> current = it == items.end() ? std::nullopt : std::optional(it->second);
        const auto own = placed.find(change.key);
        // With the file at A and changes A to B, then A to C, the second finds B where its base
        // says A; B is what this merge placed, so C lands.
        const bool ours = own != placed.end() && own->second == current;
        if (current != change.base && !ours) {
            // An item that already holds the wanted value counts neither as landed nor as newer.
            if (current != change.value)
                ++result.newerInFile;
            continue;
        }
        if (!change.value) {
            if (it != items.end())
                items.erase(it);
        } else if (it != items.end()) {
            it->second = *change.value;
        } else {
            items.emplace_back(change.key, *change.value);
        }
        // A removal is remembered too, so a later change can put the item back.
        placed[change.key] = change.value;
        ++result.landed;
    }
    return result;
}

UnsavedItems objectItems(const QJsonObject& object)
{
    UnsavedItems items;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Wrapped in an array: a bare value is not a JSON document.
        const QByteArray json = QJsonDocument(QJsonArray { it.value() }).toJson(QJsonDocument::Compact);
        items.emplace_back(it.key(), json);
    }
    return items;
}

QJsonObject itemsObject(const UnsavedItems& items)
{
    QJsonObject object;
    for (const auto& [key, json] : items)
        object.insert(key, QJsonDocument::fromJson(json).array().at(0));
    return object;
}

} // namespace UnsavedMerge
