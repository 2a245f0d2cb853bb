#include "app/wiring/ProgramPrivacyData.h"

#include "audios/sync/AudiosSyncer.h"
#include "connectors/McpSync.h"
#include "history/TranscriptionHistoryStore.h"
#include "personalization/VoiceImprint.h"
#include "platform/MainThread.h"

#include <QDateTime>

#include <thread>

ProgramPrivacyData::ProgramPrivacyData(std::shared_ptr<TranscriptionHistoryStore> history)
    : m_history(std::move(history))
{
}

PrivacyActions::ClearOutcome ProgramPrivacyData::clearLocalHistory()
{
    return PrivacyActions::clearLocalHistory(*m_history);
}

void ProgramPrivacyData::uploadMCPDictations(const ConnectorsClient::MCPStatus& status)
{
    MCPSync::uploadPending(status, MCPSync::production(m_history));
}

bool ProgramPrivacyData::audiosSyncAvailable() const
{
    return AudiosSyncer::shared() != nullptr;
}

void ProgramPrivacyData::switchAudiosSync(bool on)
{
    if (const auto syncer = AudiosSyncer::shared())
        syncer->switchSync(on);
}

void ProgramPrivacyData::wipeRemoteAudios(std::function<void(bool ok)> done)
{
    std::thread([done = std::move(done)] {
        const auto syncer = AudiosSyncer::shared();
        const bool ok = syncer && syncer->wipeRemoteAudios();
        onMain([done, ok] { done(ok); });
    }).detach();
}

std::optional<QByteArray> ProgramPrivacyData::voiceImprint() const
{
    return VoiceImprint::current(QDateTime::currentDateTime()).jsonData();
}
