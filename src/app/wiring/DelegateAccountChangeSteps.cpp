/*
 * Carries out the steps of an account change, each locking only the one service it needs, so a
 * service that is gone skips its own steps and leaves the others working. No order is imposed
 * here; the caller decides it.
 */
#include "app/wiring/DelegateAccountChangeSteps.h"

#include "app/shell/AccountServices.h"
#include "app/shell/AudiosServices.h"
#include "app/shell/HistoryHooks.h"

DelegateAccountChangeSteps::DelegateAccountChangeSteps(const std::shared_ptr<HistoryHooks>& history,
    const std::shared_ptr<AccountServices>& account, const std::shared_ptr<AudiosServices>& audios)
    : m_history(history)
    , m_account(account)
    , m_audios(audios)
{
}

void DelegateAccountChangeSteps::refreshLifetimeStats()
{
    // The locked pointer keeps the service alive until the call returns, even if its last other
    // owner lets go meanwhile.
    if (const auto history = m_history.lock())
        history->launchedOrAccountChanged();
}

void DelegateAccountChangeSteps::applySyncIdentity()
{
    if (const auto audios = m_audios.lock())
        audios->applySyncIdentity();
}

void DelegateAccountChangeSteps::showAudiosSyncIntro()
{
    if (const auto audios = m_audios.lock())
        audios->showAudiosSyncIntro();
}

void DelegateAccountChangeSteps::refreshConnectorTerms()
{
    if (const auto account = m_account.lock())
        account->refreshConnectorTermsIfDue(true);
}

void DelegateAccountChangeSteps::startMCPPasses()
{
    if (const auto account = m_account.lock())
        account->startMCPSync();
}
