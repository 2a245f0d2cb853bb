#include "history/HistoryAccount.h"

#include "history/LifetimeStatsStore.h"
#include "history/TranscriptionHistoryStore.h"

HistoryAccount::HistoryAccount(Parts parts)
    : m_parts(std::move(parts))
{
}

void HistoryAccount::launchedOrAccountChanged()
{
    m_parts.history->setFileURL(m_parts.historyFile());
    m_parts.stats->warmUp();
    m_parts.startPull();
}
