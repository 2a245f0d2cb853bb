#pragma once

#include <QMap>
#include <QString>

class UserDefaults;

struct FileError;

// Voice snippets: "snippets.json" in the per-account data folder, JSON with whole-line // comments.
using Snippets = QMap<QString, QString>; // trigger to expansion

// The current account's snippets, read afresh at every call. A missing file gets the commented
// template written and its snippets returned; a file that cannot be read as UTF-8 is left alone,
// logged, and gives no snippets (as invalid JSON does).
[[nodiscard]] Snippets loadSnippetsFile(const UserDefaults& defaults);
// The same in the standard store, for the callers not handed one yet.
[[nodiscard]] Snippets loadSnippetsFile();
// The same on a given file. Snippets the disk refused to take are read from memory until they are written.
[[nodiscard]] Snippets loadSnippetsFile(const QString& path);
// Writes the file atomically. When the disk refuses, the text stays in memory as the file's content (what
// loadSnippetsFile reads), the user is told, and it is written again until the disk takes it; false then, with
// the reason in error.
[[nodiscard]] bool saveSnippetsFile(const QString& path, const QByteArray& text, FileError* error = nullptr);
// Whether snippets for the file wait in memory for the disk.
[[nodiscard]] bool hasUnsavedSnippets(const QString& path);
// Drops comment lines, parses strict JSON, keeps string members whose name starts with neither "//" nor "_".
// Empty when the text is not a JSON object.
[[nodiscard]] Snippets parseSnippetsText(const QString& text);
[[nodiscard]] QString snippetsTemplateText();
