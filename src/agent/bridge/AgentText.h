#pragma once

#include "agent/bridge/JSONValue.h"

#include <QString>

#include <optional>

// Small text functions shared by the bridge, the store and the card. Pure; any thread.
namespace AgentText {
// The text as a JSON string literal, quotes included; non-ASCII is written unchanged.
QString jsonStringLiteral(const QString& text);
// The one-line digest of an agent message, at most `maximum` characters ("" for a missing text).
QString digestLine(const std::optional<QString>& text, int maximum);
// A one-line summary of a tool's input.
QString summarizeToolInput(const QString& fallback, const JSONValue& input, int maximum);
// The trimmed text when it adds something to the digest.
std::optional<QString> detailText(const std::optional<QString>& text, const QString& digest);

// A tab or a Unicode space separator: the blanks an agent's text may carry, line breaks not counted.
bool isBlank(QChar c);
// Trims tabs and Unicode space separators (not line breaks) from both ends.
QString trimBlanks(const QString& text);
// Trims blanks and line breaks from both ends.
QString trimAllWhitespace(const QString& text);
// Splits at newline characters (LF, VT, FF, CR, NEL, LS, PS; CR LF counts once), dropping empty pieces.
QStringList splitNewlines(const QString& text);
} // namespace AgentText
