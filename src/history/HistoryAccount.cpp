#include "history/HistoryAccount.h"

#include "history/LifetimeStatsStore.h"
#include "history/LifetimeSyncer.h"
#include "history/TranscriptionHistoryStore.h"

HistoryAccount::HistoryAccount(Parts parts)
    : m_parts(std::move(parts))
{
}

HistoryAccount& HistoryAccount::shared()
{
    static HistoryAccount* account
        = new HistoryAccount({ &TranscriptionHistoryStore::shared(), &LifetimeStatsStore::shared(),
            &TranscriptionHistoryStore::accountHistoryFile, &LifetimeSyncer::startPull }); // lives for the process
    return *account;
}

void HistoryAccount::launchedOrAccountChanged()
{
    m_parts.history->setFileURL(m_parts.historyFile());
    m_parts.stats->warmUp();
    m_parts.startPull();
}
