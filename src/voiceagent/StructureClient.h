#pragma once

#include "voiceagent/StructureContext.h"

#include <QString>

class StructurePeers;

// Turns what a person dictated for a coding agent into a clean written instruction: the backend's
// structuring endpoint first, then the local language model, then a rule-based removal of filler
// words. Always gives a text; dictations of up to five words come back trimmed and unchanged.
namespace StructureClient {

// Blocks for the request (12 s) and the local model.
[[nodiscard]] QString structure(const QString& text, const StructureContext& context, const StructurePeers& peers);

[[nodiscard]] QString localInstruction();
// Whether the instruction refers to what is on the screen (this, selected, the error …).
[[nodiscard]] bool refersToScreen(const QString& text);
[[nodiscard]] QString removeFillers(const QString& text);
[[nodiscard]] int wordCount(const QString& text);

} // namespace StructureClient
