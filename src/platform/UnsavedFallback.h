#pragma once

#include "platform/UnsavedWrites.h"

#include <QString>

// Where what could not be saved before quitting waits for the next start: one file per store and path in
// $XDG_STATE_HOME/Quenvale/unsaved (the runtime folder's Quenvale/unsaved when that cannot be written either), landed
// on its own file by the next start, before anything reads it.
namespace UnsavedFallback {

// The folder the last keep() wrote to (the state folder unless only the runtime folder took it).
[[nodiscard]] QString folder();
// Writes the snapshot aside; false when neither folder takes it.
bool keep(const QString& store, const QString& path, const UnsavedWrites::Snapshot& snapshot);
// Writes every kept snapshot to its file (the whole file, or its lines appended) and removes it once landed;
// one that still cannot be written stays for the start after. Answers the paths landed.
QStringList land();

} // namespace UnsavedFallback
