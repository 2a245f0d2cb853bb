#pragma once

#include "core/SlotInventory.h"
#include "voiceagent/StructureContext.h"

#include <QString>

#include <memory>

class EngineEnvironment;

// Rewrites a spoken instruction for a coding agent into a written one; blocks for its peers.
class InstructionStructurer {
public:
    virtual ~InstructionStructurer() = default;
    [[nodiscard]] virtual QString structure(const QString& text, const StructureContext& context) = 0;

    // The structuring client with the program's token, API base and local model (reached in the engines'
    // environment given).
    [[nodiscard]] static std::shared_ptr<InstructionStructurer> production(
        std::shared_ptr<const EngineEnvironment> engines);
};

// No structuring: the instruction goes as it was spoken.
class NullInstructionStructurer final : public InstructionStructurer, public NullRole {
public:
    [[nodiscard]] QString structure(const QString& text, const StructureContext& context) override;
};
