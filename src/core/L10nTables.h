#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// A translation table: English text of a user text to its translation. Where the English text has an
// inserted value the key holds U+0001 and the translation "{0}", "{1}", ... in the order of the values.
using L10nTable = QHash<QString, QString>;

// The table of one of the ten table languages (zh hi es fr ar bn pt ru ur de), read from its data file on
// the first request for that language and then shared read-only; nullptr for every other code.
[[nodiscard]] const L10nTable* l10nTable(const QString& code);

// The ten table languages, in the order the selector tries them.
[[nodiscard]] QStringList l10nTableCodes();

// The data file of a language: resources/l10n/<code>.tsv.
[[nodiscard]] QString l10nTablePath(const QString& code);

// Reads a table file: one row a line, "key<TAB>value"; \n, \t and \\ escape a line feed, a tab and a
// backslash; a key writes its markers as {0}, {1}, ... from the left. @SUPPORT_EMAIL@ in a key or a value
// stands for the support address. Lines it cannot read, and repeated keys, are named in problems.
[[nodiscard]] L10nTable parseL10nTable(const QString& text, QStringList* problems = nullptr);

// The support e-mail address, fixed when the program is built; every text that names it uses this one.
[[nodiscard]] QString supportEmailAddress();
