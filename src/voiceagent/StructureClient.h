#pragma once

#include "voiceagent/StructureContext.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// Turns what a person dictated for a coding agent into a clean written instruction: the backend's
// structuring endpoint first, then the local language model, then a rule-based removal of filler
// words. Always gives a text; dictations of up to five words come back trimmed and unchanged.
namespace StructureClient {

struct Dependencies {
    std::function<std::optional<QString>()> token;
    QUrl base;
    // The local model's rewrite of a text by an instruction; none when no local model answers.
    std::function<std::optional<QString>(const QString& text, const QString& instruction)> transform;
};
// The token store, the main API base and the local cleaner.
[[nodiscard]] Dependencies production();

// Blocks for the request (12 s) and the local model.
[[nodiscard]] QString structure(const QString& text, const StructureContext& context, const Dependencies& dependencies);
[[nodiscard]] QString structure(const QString& text, const StructureContext& context);

[[nodiscard]] QString localInstruction();
// Whether the instruction refers to what is on the screen (this, selected, the error …).
[[nodiscard]] bool refersToScreen(const QString& text);
[[nodiscard]] QString removeFillers(const QString& text);
[[nodiscard]] int wordCount(const QString& text);

} // namespace StructureClient
