#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// What a store could not write, as the changes it still owes its file: each item (a record, a key) with what
// the file held for it when the store last read or wrote it (base; none: no such item) and what the store holds
// now (value; none: removed). A change without a key is bytes to append at the end of the file. Kept aside at
// quit (UnsavedFallback) and merged into the file when it lands, so a file that moved on since keeps what is newer.
struct UnsavedChange {
    QString key;
    std::optional<QByteArray> base;
    std::optional<QByteArray> value;
    friend bool operator==(const UnsavedChange&, const UnsavedChange&) = default;
};
using UnsavedChanges = std::vector<UnsavedChange>;

// A file's items in their order, each as bytes a store compares (its own encoding of the item).
using UnsavedItems = std::vector<std::pair<QString, QByteArray>>;

namespace UnsavedMerge {

// The changes that turn base into now, in now's order (removals last).
[[nodiscard]] UnsavedChanges diff(const UnsavedItems& base, const UnsavedItems& now);

struct Result {
    int landed = 0;
    // Changes whose item the file changed since (it is newer there): left as the file has them.
    int newerInFile = 0;
};
// Lands keyed changes in items, in their order: a change lands where the item is still its base, or where an
// earlier change of the same list put it (a later quit's change follows its own earlier one). A new item goes
// at the end. Changes without a key are left to the caller.
Result apply(UnsavedItems& items, const UnsavedChanges& changes);

// A JSON object's members as items (each value in compact JSON), and back.
[[nodiscard]] UnsavedItems objectItems(const QJsonObject& object);
[[nodiscard]] QJsonObject itemsObject(const UnsavedItems& items);

} // namespace UnsavedMerge
