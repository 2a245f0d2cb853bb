/*
 * Supplies the sync with the live token, a snapshot of the dictations, the snippets path of a
 * scope and the current UTC time.
 */
#include "connectors/ProgramMCPSyncSources.h"

#include "account/AuthTokenStore.h"
#include "core/AppFolders.h"
#include "history/TranscriptionHistoryStore.h"

#include <QDir>

ProgramMCPSyncSources::ProgramMCPSyncSources(std::shared_ptr<TranscriptionHistoryStore> history)
    : m_history(std::move(history))
{
}

std::optional<QString> ProgramMCPSyncSources::token()
{
    return authToken();
}

std::vector<TranscriptionRecord> ProgramMCPSyncSources::history()
{
    std::vector<TranscriptionRecord> records;
    // The records are copied on the store's own queue, so the caller gets a snapshot that later
    // changes to the store do not touch.
    m_history->queue().sync([&] { records = m_history->records(); });
    return records;
}

QString ProgramMCPSyncSources::snippetsPath(const QString& scope)
{
    // Must match the layout of scopeFolder in AccountScope.cpp, but creates no folder.
    const QString folder = scope == QStringLiteral("anon")
        ? appSupportDirectory()
        : appSupportDirectory() + QStringLiteral("/users/") + scope;
    return QDir(folder).filePath(QStringLiteral("snippets.json"));
}

QDateTime ProgramMCPSyncSources::now()
{
    return QDateTime::currentDateTimeUtc();
}
