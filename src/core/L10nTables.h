#pragma once

#include <QHash>
#include <QString>

// A translation table: English text of a user text to its translation. Where the English text has an
// inserted value the key holds U+0001 and the translation "{0}", "{1}", ... in the order of the values.
using L10nTable = QHash<QString, QString>;

// The table of one of the ten table languages (zh hi es fr ar bn pt ru ur de), built once and then
// read-only; nullptr for every other code.
[[nodiscard]] const L10nTable* l10nTable(const QString& code);
