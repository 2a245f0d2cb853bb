#pragma once

#include <QString>

// Small Unicode helpers the engines' text rules share.
namespace TextUnits {
// User-perceived characters (extended grapheme clusters).
qsizetype graphemeCount(const QString& text);
// Lower-cased, decomposed and stripped of combining marks (no locale).
QString foldCaseAndDiacritics(const QString& text);
// Removes combining marks after a canonical decomposition, then recomposes.
QString foldDiacritics(const QString& text);
} // namespace TextUnits
