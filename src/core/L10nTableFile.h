#pragma once

#include "core/L10nTables.h"

#include <QStringList>

// The tables are data files, one per language, read by l10nTable on the first request for the language.

// The ten table languages, in the order the selector tries them.
[[nodiscard]] QStringList l10nTableCodes();

// The data file of a language: resources/l10n/<code>.tsv.
[[nodiscard]] QString l10nTablePath(const QString& code);

// Reads a table file: one row a line, "key<TAB>value"; \n, \t and \\ escape a line feed, a tab and a
// backslash, \{ and \} a brace the text itself holds; a key writes its markers as {0}, {1}, ... from the left.
// @SUPPORT_EMAIL@ in a key or a value stands for the support address. Lines it cannot read, and repeated
// keys, are named in problems.
[[nodiscard]] L10nTable parseL10nTable(const QString& text, QStringList* problems = nullptr);

// The support e-mail address, fixed when the program is built; every text that names it uses this one.
[[nodiscard]] QString supportEmailAddress();
