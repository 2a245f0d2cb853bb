#include "history/HistoryAccount.h"

#include "history/LifetimeStatsStore.h"
#include "history/TranscriptionHistoryStore.h"

HistoryAccount::HistoryAccount(Parts parts)
    : m_parts(std::move(parts))
{
    QStringList nulls;
    fillEmptyRole<NullAccountSwitchSteps>(m_parts.steps, "steps", nulls);
}

SlotInventory HistoryAccount::Parts::slotInventory() const
{
    // A structured binding of all the parts: a part added must be named here.
    const auto& [history, stats, steps] = *this;
    return SlotInventory("HistoryAccount").slot("history", history).slot("stats", stats).role("steps", steps);
}

void HistoryAccount::launchedOrAccountChanged()
{
    // None from the Null steps: the history keeps its file.
    const QString file = m_parts.steps->historyFile();
    if (!file.isEmpty())
        m_parts.history->setFileURL(file);
    m_parts.stats->warmUp();
    m_parts.steps->startPull();
}
