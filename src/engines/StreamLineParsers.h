#pragma once

#include <QString>

#include <optional>

// Turn one line of a streamed reply into the text delta it carries.
namespace StreamLineParsers {
// The language-model server's event stream: "data: " + JSON with choices[0].delta.content.
std::optional<QString> parseServerStreamLine(const QString& line);
// Ollama's stream: one JSON object per line with a "response" fragment.
std::optional<QString> parseOllamaStreamLine(const QString& line);
} // namespace StreamLineParsers
