/*
 * Carries out privacy requests on the pending sessions, the local history, the synced audios and
 * the voice imprint, over the stores given. The remote wipe runs on a thread of its own and
 * reports back on the main thread. The syncer may be null, and each method that uses it allows for
 * that.
 */
#include "app/wiring/ProgramPrivacyData.h"

#include "account/sync/SessionSyncQueue.h"
#include "account/sync/SessionSyncUploader.h"
#include "audios/sync/AudiosSyncer.h"
#include "connectors/McpSync.h"
#include "history/TranscriptionHistoryStore.h"
#include "personalization/VoiceImprint.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"

#include <QDateTime>

#include <thread>

ProgramPrivacyData::ProgramPrivacyData(UserDefaults& defaults, std::shared_ptr<TranscriptionHistoryStore> history,
    SessionSyncObjects sessionSync, std::shared_ptr<AudiosSyncer> syncer)
    : m_defaults(defaults)
    , m_history(std::move(history))
    , m_sessionSync(std::move(sessionSync))
    , m_syncer(std::move(syncer))
{
}

void ProgramPrivacyData::sendPendingSessions(SendDone done)
{
    m_sessionSync.uploader->flush(std::move(done));
}

void ProgramPrivacyData::dropPendingSessions()
{
    m_sessionSync.queue->clear();
}

PrivacyActions::ClearOutcome ProgramPrivacyData::clearLocalHistory()
{
    return PrivacyActions::clearLocalHistory(m_defaults, *m_history);
}

void ProgramPrivacyData::uploadMCPDictations(const ConnectorsClient::MCPStatus& status)
{
    MCPSync::uploadPending(status, MCPSync::production(m_history, m_defaults));
}

bool ProgramPrivacyData::audiosSyncAvailable() const
{
    return m_syncer != nullptr;
}

void ProgramPrivacyData::switchAudiosSync(bool on)
{
    if (m_syncer)
        m_syncer->switchSync(on);
}

void ProgramPrivacyData::wipeRemoteAudios(std::function<void(bool ok)> done)
{
    // The detached thread captures the syncer and the callback instead of this, because the object
    // may be gone before the wipe ends.
    std::thread([syncer = m_syncer, done = std::move(done)] {
        // Without a syncer ok is false, so done still gets an answer.
        const bool ok = syncer && syncer->wipeRemoteAudios();
        onMain([done, ok] { done(ok); });
    }).detach();
}

std::optional<QByteArray> ProgramPrivacyData::voiceImprint() const
{
    // Worked out at each call for the present moment, not stored.
    return VoiceImprint::current(m_defaults, QDateTime::currentDateTime()).jsonData();
}
