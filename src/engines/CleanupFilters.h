#pragma once

#include <QString>

#include <optional>

// The filters between a language model's answer and the user. A rejection means the raw text.
namespace CleanupFilters {
// Trims, unwraps one pair of double quotes, and rejects an empty answer or one whose length is
// outside raw/3 .. 3×raw (in characters).
QString postProcess(const QString& answer, const QString& raw);
// Rejects the cleaned text when it holds a word of 4 or more letters or digits that raw lacks.
QString verbatimGuardrail(const QString& cleaned, const QString& raw);
// Trims and unwraps a free rewrite; nothing when empty.
std::optional<QString> transformOutput(const QString& answer);
// The guardrail's word set in order of first appearance (lower-cased, diacritics folded, 4+ characters).
QStringList guardrailWords(const QString& text);
} // namespace CleanupFilters
