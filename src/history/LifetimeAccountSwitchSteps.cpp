/*
 * Gives HistoryAccount the current account's history file and starts its pull, which has no call
 * of its own here but goes through the syncer's pushNow.
 */
#include "history/LifetimeAccountSwitchSteps.h"

#include "history/LifetimeSyncer.h"
#include "history/TranscriptionHistoryStore.h"

LifetimeAccountSwitchSteps::LifetimeAccountSwitchSteps(std::shared_ptr<LifetimeSyncer> syncer)
    : m_syncer(std::move(syncer))
{
}

QString LifetimeAccountSwitchSteps::historyFile()
{
    return TranscriptionHistoryStore::accountHistoryFile();
}

void LifetimeAccountSwitchSteps::startPull()
{
    m_syncer->pushNow();
}
