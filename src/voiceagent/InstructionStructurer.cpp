/*
 * Joins the structuring client to the program's peers, or hands the dictated text back as it is
 * when nothing is connected.
 */
#include "voiceagent/InstructionStructurer.h"

#include "platform/Log.h"
#include "voiceagent/ClientInstructionStructurer.h"
#include "voiceagent/ProgramStructurePeers.h"

std::shared_ptr<InstructionStructurer> InstructionStructurer::production(
    std::shared_ptr<const EngineEnvironment> engines)
{
    return std::make_shared<ClientInstructionStructurer>(std::make_shared<ProgramStructurePeers>(std::move(engines)));
}

QString NullInstructionStructurer::structure(const QString& text, const StructureContext&)
{
    // The log line is the only sign that no rewriting took place, since the text returned is the
    // input itself.
    qv::log(QStringLiteral("voce→AI: nessuna strutturazione collegata — testo come dettato"));
    return text;
}
