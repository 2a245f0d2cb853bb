/*
 * Passes each instruction to the structuring client along with the peers held here, which are
 * dereferenced on each call and so must not be null.
 */
#include "voiceagent/ClientInstructionStructurer.h"

#include "voiceagent/StructureClient.h"

ClientInstructionStructurer::ClientInstructionStructurer(std::shared_ptr<const StructurePeers> peers)
    : m_peers(std::move(peers))
{
}

QString ClientInstructionStructurer::structure(const QString& text, const StructureContext& context)
{
    return StructureClient::structure(text, context, *m_peers);
}
