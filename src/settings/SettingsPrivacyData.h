#pragma once

#include "connectors/McpTypes.h"
#include "core/SlotInventory.h"
#include "platform/Log.h"
#include "settings/PrivacyActions.h"

#include <QByteArray>

#include <functional>
#include <optional>

// What the settings pages do with the user's data beyond this computer's settings: the history and its audio,
// the dictation sessions waiting for upload, the dictations sent to the assistants connected over MCP, the two-way
// audios sync, the deletion of what it synced, the voice imprint.
class SettingsPrivacyData {
public:
    using SendDone = std::function<void(int sent, int remaining)>;

    virtual ~SettingsPrivacyData() = default;
    // Sends the sessions waiting for upload now; done (on the sender's queue, may be empty) with how many were sent
    // and how many still wait.
    virtual void sendPendingSessions(SendDone done) = 0;
    // Empties the queue of sessions not yet sent.
    virtual void dropPendingSessions() = 0;
    // Empties the program's history and its archived audio (blocking: called off the main thread).
    [[nodiscard]] virtual PrivacyActions::ClearOutcome clearLocalHistory() = 0;
    // After the MCP page read the status: sends the recent dictations the status allows (blocking: off the main
    // thread).
    virtual void uploadMCPDictations(const ConnectorsClient::MCPStatus& status) = 0;
    // False when this build has no audios syncer: the page offers neither the sync nor its deletion.
    [[nodiscard]] virtual bool audiosSyncAvailable() const = 0;
    virtual void switchAudiosSync(bool on) = 0;
    // Deletes the synced audios on the server; done(true) on success, on the main thread.
    virtual void wipeRemoteAudios(std::function<void(bool ok)> done) = 0;
    // The voice imprint as JSON; none when this build cannot make one.
    [[nodiscard]] virtual std::optional<QByteArray> voiceImprint() const = 0;
};

// No history, no audios syncer and no imprint: the page says none is available in this version.
class NullSettingsPrivacyData final : public SettingsPrivacyData, public NullRole {
public:
    // No queue: nothing is sent and nothing waits.
    void sendPendingSessions(SendDone done) override
    {
        qv::log(QStringLiteral("impostazioni: nessuna coda di sessioni da inviare"));
        if (done)
            done(0, 0);
    }
    void dropPendingSessions() override
    {
        qv::log(QStringLiteral("impostazioni: nessuna coda di sessioni da svuotare"));
    }
    [[nodiscard]] PrivacyActions::ClearOutcome clearLocalHistory() override
    {
        qv::log(QStringLiteral("impostazioni: nessuna cronologia da svuotare"));
        return { false, QStringLiteral("no history") };
    }
    void uploadMCPDictations(const ConnectorsClient::MCPStatus&) override
    {
        qv::log(QStringLiteral("impostazioni: nessuna cronologia da inviare agli assistenti MCP"));
    }
    [[nodiscard]] bool audiosSyncAvailable() const override { return false; }
    void switchAudiosSync(bool) override { qv::log(QStringLiteral("impostazioni: nessuna sincronizzazione audio")); }
    void wipeRemoteAudios(std::function<void(bool ok)> done) override
    {
        qv::log(QStringLiteral("impostazioni: nessuna sincronizzazione audio da eliminare"));
        done(false);
    }
    [[nodiscard]] std::optional<QByteArray> voiceImprint() const override { return std::nullopt; }
};
