#pragma once

#include "platform/UserDefaults.h"
#include "settings/SettingsAccount.h"
#include "settings/SettingsConnectors.h"
#include "settings/SettingsDialogs.h"
#include "settings/SettingsMCP.h"
#include "settings/SettingsMCPGuide.h"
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
// cleared as the program clears its own; the dictations for the MCP assistants go to `upload` (off the main
// thread). The session queue counts the sends and drops asked of it; a send answers at once that nothing was sent
// and `waiting` sessions still wait.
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
        return history ? PrivacyActions::clearLocalHistory(UserDefaults::standard(), *history)
                       : PrivacyActions::ClearOutcome { false, QStringLiteral("no history") };
    }
    void uploadMCPDictations(const ConnectorsClient::MCPStatus& status) override { upload(status); }
    [[nodiscard]] bool audiosSyncAvailable() const override { return syncAvailable; }
    void switchAudiosSync(bool) override { }
    void wipeRemoteAudios(std::function<void(bool ok)>) override { }
    [[nodiscard]] std::optional<QByteArray> voiceImprint() const override { return imprint; }

    std::function<void(const ConnectorsClient::MCPStatus&)> upload = [](const ConnectorsClient::MCPStatus&) {};
    int sends = 0;
    int drops = 0;
    int waiting = 0;
    bool syncAvailable = true;
    std::optional<QByteArray> imprint;
    std::shared_ptr<TranscriptionHistoryStore> history;
};

// The MCP server as the test answers it (the requests off the main thread); what the page copies is recorded.
class ScriptedSettingsMCP final : public SettingsMCP {
public:
    [[nodiscard]] std::optional<QString> token() override { return tokenValue; }
    [[nodiscard]] std::optional<ConnectorsClient::MCPStatus> status(const QString& token) override
    {
        return read(token);
    }
    bool revoke(const QString& token, const QString& clientId) override { return end(token, clientId); }
    [[nodiscard]] QString serverAddress() const override { return address; }
    void copy(const QString& text) override { copied = text; }

    std::optional<QString> tokenValue = QStringLiteral("t");
    std::function<std::optional<ConnectorsClient::MCPStatus>(const QString& token)> read
        = [](const QString&) { return std::nullopt; };
    std::function<bool(const QString& token, const QString& clientId)> end
        = [](const QString&, const QString&) { return false; };
    QString address = QStringLiteral("https://api.example/mcp");
    QString copied;
};

// The connect guide: which assistant's was asked for last.
class RecordingMCPGuide final : public SettingsMCPGuide {
public:
    void present(ConnectorsClient::MCPConnectKind kind) override { presented = kind; }

    std::optional<ConnectorsClient::MCPConnectKind> presented;
};

// The connectors' backend as the test answers it (the requests off the main thread), signed out unless the test
// gives a token; the browser and the refreshes of the names go where the test says.
class ScriptedSettingsConnectors final : public SettingsConnectors {
public:
    [[nodiscard]] std::optional<QString> token() override { return tokenOf(); }
    [[nodiscard]] std::optional<ConnectorsClient::ConnectorsResponse> list(const QString& token) override
    {
        return listOf(token);
    }
    [[nodiscard]] std::variant<QUrl, ConnectorsClient::Failure> start(
        const QString& provider, const QString& token) override
    {
        return startOf(provider, token);
    }
    bool disconnect(const QString& provider, const QString& token) override { return disconnectOf(provider, token); }
    void openInBrowser(const QUrl& url) override { opened(url); }
    void refreshTerms(UserDefaults&, bool force) override { refreshed(force); }

    std::function<std::optional<QString>()> tokenOf = [] { return std::nullopt; };
    std::function<std::optional<ConnectorsClient::ConnectorsResponse>(const QString& token)> listOf
        = [](const QString&) { return std::nullopt; };
    std::function<std::variant<QUrl, ConnectorsClient::Failure>(const QString& provider, const QString& token)> startOf
        = [](const QString&, const QString&) { return ConnectorsClient::Failure::network; };
    std::function<bool(const QString& provider, const QString& token)> disconnectOf
        = [](const QString&, const QString&) { return false; };
    std::function<void(const QUrl&)> opened = [](const QUrl&) {};
    std::function<void(bool force)> refreshed = [](bool) {};
};
