/*
 * Stands in when no sources are connected: each read logs that fact and returns nothing, and the
 * missing token ends a sync round before any request.
 */
#include "connectors/MCPSyncSources.h"

#include "platform/Log.h"

std::optional<QString> NullMCPSyncSources::token()
{
    qv::log(QStringLiteral("MCP sync: sorgenti non collegate, nessun token"));
    return std::nullopt;
}

std::vector<TranscriptionRecord> NullMCPSyncSources::history()
{
    qv::log(QStringLiteral("MCP sync: sorgenti non collegate, nessuna dettatura"));
    return {};
}

QString NullMCPSyncSources::snippetsPath(const QString&)
{
    qv::log(QStringLiteral("MCP sync: sorgenti non collegate, nessun file di snippet"));
    return {};
}

QDateTime NullMCPSyncSources::now()
{
    // The real time, because runRound stamps its end even when signed out.
    return QDateTime::currentDateTimeUtc();
}
