#pragma once

#include "core/AccountChangeSteps.h"

#include <memory>

class AccountServices;
class AudiosServices;
class HistoryHooks;

// The account change's steps on the delegate's seams: the history and its statistics follow the new account, the
// audios sync takes its identity and shows its introduction, the connectors' terms are fetched at once and the MCP
// round and upload run. A seam that is gone (its delegate with it) is skipped.
class DelegateAccountChangeSteps final : public AccountChangeSteps {
public:
    DelegateAccountChangeSteps(const std::shared_ptr<HistoryHooks>& history,
        const std::shared_ptr<AccountServices>& account, const std::shared_ptr<AudiosServices>& audios);

    void refreshLifetimeStats() override;
    void applySyncIdentity() override;
    void showAudiosSyncIntro() override;
    void refreshConnectorTerms() override;
    void startMCPPasses() override;

    [[nodiscard]] std::shared_ptr<HistoryHooks> history() const { return m_history.lock(); }
    [[nodiscard]] std::shared_ptr<AccountServices> account() const { return m_account.lock(); }
    [[nodiscard]] std::shared_ptr<AudiosServices> audios() const { return m_audios.lock(); }

private:
    std::weak_ptr<HistoryHooks> m_history;
    std::weak_ptr<AccountServices> m_account;
    std::weak_ptr<AudiosServices> m_audios;
};
