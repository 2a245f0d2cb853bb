#include "voiceagent/ProgramStructurePeers.h"

#include "account/AuthTokenStore.h"
#include "connectors/ConnectorsClient.h"
#include "engines/Cleaner.h"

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
    return Cleaner::transform(text, instruction);
}
