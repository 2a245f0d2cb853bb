/*
 * Forwards each question of the structuring client to the program's own services, keeping nothing
 * but the engines' environment, so every answer reflects the state at the call.
 */
#include "voiceagent/ProgramStructurePeers.h"

#include "account/AuthTokenStore.h"
#include "connectors/ConnectorsClient.h"
#include "engines/Cleaner.h"

ProgramStructurePeers::ProgramStructurePeers(std::shared_ptr<const EngineEnvironment> engines)
    : m_engines(std::move(engines))
{
}

std::optional<QString> ProgramStructurePeers::token() const
{
    return authToken();
}

QUrl ProgramStructurePeers::base() const
{
    return ConnectorsClient::base();
}

std::optional<QString> ProgramStructurePeers::transform(const QString& text, const QString& instruction) const
{
    // Dereferenced without a check: the environment given to the constructor must not be null.
    return Cleaner::transform(*m_engines, text, instruction);
}
