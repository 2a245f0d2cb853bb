/*
 * Declares the structurer that binds the stateless structuring functions to one set of peers.
 */
#pragma once

#include "voiceagent/InstructionStructurer.h"

class StructurePeers;

// The structuring client over the given peers (the program's: ProgramStructurePeers).
class ClientInstructionStructurer final : public InstructionStructurer {
public:
    explicit ClientInstructionStructurer(std::shared_ptr<const StructurePeers> peers);
    [[nodiscard]] QString structure(const QString& text, const StructureContext& context) override;
    [[nodiscard]] const std::shared_ptr<const StructurePeers>& peers() const { return m_peers; }

private:
    // Shared and const: the structurer keeps the peers alive, and can only call their const reads.
    std::shared_ptr<const StructurePeers> m_peers;
};
