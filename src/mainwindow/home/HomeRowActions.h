#pragma once

#include "history/TranscriptionRecord.h"

#include <QList>
#include <QString>

#include <optional>

// The action bar and the menu of one history row, as values: which buttons and items it has and
// whether each is enabled, and the record the AI-edit items store.
namespace HomeRowActions {

struct Conditions {
    bool hasAudio = false;
    bool aiUndoable = false; // no AI version set aside, and the final text differs from the raw one
    bool aiSetAside = false;
    bool retrying = false;
    bool demo = false;
    bool operator==(const Conditions&) const = default;
};
[[nodiscard]] Conditions conditionsFor(const TranscriptionRecord& record, bool retrying, bool demo);

enum class Action { redoAIEdit, undoAIEdit, retry, rename, exportAudio, remove };
struct MenuEntry {
    Action action;
    QString title;
    QString icon;
    bool destructive = false;
    bool disabled = false;
    bool operator==(const MenuEntry&) const = default;
};
// Always five entries, in menu order.
[[nodiscard]] QList<MenuEntry> menuEntries(const Conditions& conditions);

// The first slot of the bar: the progress while retrying, else play/stop when there is audio.
enum class FirstSlot { none, progress, playStop };
[[nodiscard]] FirstSlot firstSlot(const Conditions& conditions);

// The raw text shown with the AI version set aside; none unless the edit is undoable.
[[nodiscard]] std::optional<TranscriptionRecord> undoneAIEdit(const TranscriptionRecord& record);
// The AI version back; none unless one is set aside.
[[nodiscard]] std::optional<TranscriptionRecord> redoneAIEdit(const TranscriptionRecord& record);

} // namespace HomeRowActions
