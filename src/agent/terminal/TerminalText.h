#pragma once

#include <QString>

// The one sanitiser of text typed into a terminal: control characters go, line breaks become
// spaces, spaces collapse; with stripLeadingSymbols the leading / ! ? # & @ $ and blanks go too,
// so a spoken reply never starts a slash command or a shell escape.
QString sanitizeTerminalText(const QString& text, bool stripLeadingSymbols);

// One line for typing: blank lines and indentation go, pieces joined by single spaces.
QString flattenForTyping(const QString& text);
