#pragma once

#include "platform/UnsavedChanges.h"

#include <QString>
#include <QStringList>

// Where what could not be saved before quitting waits: the changes each store still owed its file (never a
// whole file, which would land over what is newer), one journal per file in $XDG_STATE_HOME/Quenvale/unsaved (the
// runtime folder's Quenvale/unsaved when that cannot be written either). A later quit adds to what is kept.
// A store that caches its file (the history, the counters, the learned corrections) merges them itself when it
// next reads it and tells landed(); the others land at the next start, before anything reads, and, when the disk
// still refuses them then, as soon as it takes them during the run.
namespace UnsavedFallback {

// The form of a file that is one JSON object: its members merge one by one.
inline const QString objectForm = QStringLiteral("object");

// The folder the last keep() wrote to (the state folder unless only the runtime folder took it).
[[nodiscard]] QString folder();
// Adds the changes to the file's journal, or replaces it when this run took what it held (the changes then
// include it); false when neither folder takes them. form: objectForm, or empty when the store merges them.
bool keep(const QString& store, const QString& path, const UnsavedChanges& changes, const QString& form = {});
// Every change kept for the file, in the order kept, which the caller merges into what it holds.
[[nodiscard]] UnsavedChanges take(const QString& path);
// The same for every file the store kept changes for: each file with its changes.
[[nodiscard]] std::vector<std::pair<QString, UnsavedChanges>> takeAll(const QString& store);
// The store wrote the file with the kept changes merged: the journal goes.
void landed(const QString& path);
// Lands every journal no store merges itself (lines to append, members of an object) and removes it; one whose
// file still cannot be written is retried with the unsaved writes until it lands. Answers the paths landed.
QStringList land();

} // namespace UnsavedFallback
