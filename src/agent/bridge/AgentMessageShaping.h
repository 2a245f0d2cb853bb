#pragma once

#include <QString>

#include <optional>

// Turns an agent's Markdown message into plain running text and shortens long texts. Lengths and
// positions count user-perceived characters. Pure; any thread.
namespace AgentMessageShaping {
QString collapseWhitespace(const QString& text);
QString trimTrailingEllipsis(const QString& text);
QString stripInlineEmphasis(const QString& text);
QString cleanInlineBlock(const QString& text);
QString stripMarkdownForNotch(const QString& text, bool keepCode);
// Keeps the start and the end of a long text and says how many characters were left out; lang
// chooses the word for "characters" (the UI language when absent).
QString clipMiddle(const QString& text, int limit, int head, int tail, const std::optional<QString>& lang = {});

// Trims the given characters and blanks (spaces, space separators, tabs) from both ends.
QString trimCharacters(const QString& text, const QString& characters, bool andBlanks);
// The current UI language code.
QString currentUILanguage();
} // namespace AgentMessageShaping
