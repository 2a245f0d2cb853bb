#pragma once

#include "settings/SettingsAccount.h"
#include "settings/SettingsDialogs.h"
#include "settings/SettingsNotices.h"
#include "settings/SettingsPrivacyData.h"

#include <QStringList>

#include <functional>
#include <memory>

class TranscriptionHistoryStore;

// The settings pages' dialogs as a test answers them: each confirmation is recorded with its words and answered
// with `confirmAnswer`; a save dialog answers savePath(proposed name) (empty: cancelled).
class ScriptedSettingsDialogs final : public SettingsDialogs {
public:
    bool confirm(
        const QString& message, const QString& details, const QString& destructive, const QString& cancel) override
    {
        asked = { message, details, destructive, cancel };
        return confirmAnswer;
    }
    QString chooseSaveFile(const QString&, const QString& proposedName) override
    {
        return savePath ? savePath(proposedName) : QString();
    }

    bool confirmAnswer = false;
    QStringList asked;
    std::function<QString(const QString& proposedName)> savePath;
};

// The cues the pages play, by moment; toasts by text.
class RecordingSettingsNotices final : public SettingsNotices {
public:
    void playSoundNow(SoundCue, const QString& moment) override { played.append(moment); }
    void showToast(const QString& text, QVToastCenter::Kind) override { toasts.append(text); }

    QStringList played;
    QStringList toasts;
};

// A profile update the test answers (called off the main thread); nobody is an administrator.
class ScriptedSettingsAccount final : public SettingsAccount {
public:
    bool updateProfile(const QString& fullName, const QString& token) override { return update(fullName, token); }
    [[nodiscard]] bool isAdminEmail(const std::optional<QString>&) const override { return false; }
    void openSignIn() override { }

    std::function<bool(const QString& fullName, const QString& token)> update
        = [](const QString&, const QString&) { return false; };
    bool admin = false;
};

// An audios sync that is there and does nothing, and the imprint the test gives; the history the test gives,
// cleared as the program clears its own, and nothing sent to the MCP assistants. The session queue counts the sends
// and drops asked of it; a send answers at once that nothing was sent and `waiting` sessions still wait.
class ScriptedPrivacyData final : public SettingsPrivacyData {
public:
    void sendPendingSessions(SendDone done) override
    {
        ++sends;
        if (done)
            done(0, waiting);
    }
    void dropPendingSessions() override { ++drops; }
    [[nodiscard]] PrivacyActions::ClearOutcome clearLocalHistory() override
    {
        return history ? PrivacyActions::clearLocalHistory(*history)
                       : PrivacyActions::ClearOutcome { false, QStringLiteral("no history") };
    }
    void uploadMCPDictations(const ConnectorsClient::MCPStatus&) override { }
    [[nodiscard]] bool audiosSyncAvailable() const override { return syncAvailable; }
    void switchAudiosSync(bool) override { }
    void wipeRemoteAudios(std::function<void(bool ok)>) override { }
    [[nodiscard]] std::optional<QByteArray> voiceImprint() const override { return imprint; }

    int sends = 0;
    int drops = 0;
    int waiting = 0;
    bool syncAvailable = true;
    std::optional<QByteArray> imprint;
    std::shared_ptr<TranscriptionHistoryStore> history;
};
