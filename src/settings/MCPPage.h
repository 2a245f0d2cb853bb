#pragma once

#include "connectors/McpTypes.h"
#include "core/SlotInventory.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AuthSession;
class QVBoxLayout;
class SettingsAccount;
class SettingsPrivacyData;

// The settings page that connects outside AI assistants to the MCP server: for Claude and ChatGPT
// whether a client is known and when it last read, the button to the connect guide, the server's
// address to copy and, while agent mode is on, the agents group.
class MCPPage final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::function<std::optional<QString>()> token;
        std::function<std::optional<ConnectorsClient::MCPStatus>(const QString& token)> status;
        // The connect guide of an assistant; empty: not part of this build (logged).
        std::function<void(ConnectorsClient::MCPConnectKind)> presentGuide;
        // After each status read: the upload of pending dictations decides what to send.
        std::function<void(const ConnectorsClient::MCPStatus&)> uploadPending;
        std::function<void(const QString&)> copy;
        std::function<void()> signIn;
        // Ends a connected app's access (the token, the app's client id); false when it could not.
        std::function<bool(const QString& token, const QString& clientId)> revoke;
        QString connectURL;
        // The screenshot mode's sample status instead of reading one.
        std::optional<ConnectorsClient::MCPStatus> demo;

        [[nodiscard]] SlotInventory slotInventory() const;
    };
    // The program's own: the account's token and status, the guide, the upload of dictations through privacyData;
    // the sign-in opens through the settings window's account.
    [[nodiscard]] static Services production(
        std::shared_ptr<SettingsAccount> account, std::shared_ptr<SettingsPrivacyData> privacyData);
    [[nodiscard]] static ConnectorsClient::MCPStatus demoStatus();

    MCPPage(AuthSession& session, Services services, QWidget* parent = nullptr);

    void refreshOnAppear();
    void copyConnectURL();
    void presentGuide(ConnectorsClient::MCPConnectKind kind);
    // Ends the access of every token the assistant holds, then reads the status again.
    void revokeAccess(ConnectorsClient::MCPConnectKind kind);

    [[nodiscard]] static QString lastAccessText(const std::optional<double>& lastUsedAtMs);
    // The caption of an assistant row and whether it counts as connected.
    struct RowState {
        QString caption;
        bool connected = false;
    };
    [[nodiscard]] static RowState rowState(
        ConnectorsClient::MCPConnectKind kind, const std::optional<ConnectorsClient::MCPStatus>& status);
    [[nodiscard]] const std::optional<ConnectorsClient::MCPStatus>& status() const { return m_status; }
    [[nodiscard]] bool copied() const { return m_copied; }

Q_SIGNALS:
    void changed();
    // The agents group's switch changed the agents' files.
    void agentFilesChanged();

private:
    void render();
    QWidget* assistantRow(ConnectorsClient::MCPConnectKind kind);
    QWidget* addressRow();

    AuthSession& m_session;
    Services m_services;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_body;
    std::optional<ConnectorsClient::MCPStatus> m_status;
    bool m_copied = false;
};
