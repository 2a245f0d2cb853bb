#pragma once

#include "connectors/McpTypes.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class AuthSession;
class QVBoxLayout;
class SettingsHost;

// The settings page that connects outside AI assistants to the MCP server: for Claude and ChatGPT
// whether a client is known and when it last read, the button to the connect guide, the server's
// address to copy and, while agent mode is on, the agents group.
class MCPPage final : public QWidget {
    Q_OBJECT
public:
    [[nodiscard]] static ConnectorsClient::MCPStatus demoStatus();
    // The sample status when the screenshot mode runs the program (QUENVALE_UI_SHOTS), else none.
    [[nodiscard]] static std::optional<ConnectorsClient::MCPStatus> shotsDemo();

    // host: the MCP server's requests, the connect guide, the upload of dictations, the sign-in; it outlives the
    // page. demo: a status shown instead of reading one.
    MCPPage(SettingsHost& host, AuthSession& session, std::optional<ConnectorsClient::MCPStatus> demo = std::nullopt,
        QWidget* parent = nullptr);

    void refreshOnAppear();
    void copyConnectURL();
    void presentGuide(ConnectorsClient::MCPConnectKind kind);
    // Ends the access of every token the assistant holds, then reads the status again.
    void revokeAccess(ConnectorsClient::MCPConnectKind kind);
    void signIn();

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

    SettingsHost& m_host;
    AuthSession& m_session;
    // Shown instead of a status read; never read while set.
    std::optional<ConnectorsClient::MCPStatus> m_demo;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_body;
    std::optional<ConnectorsClient::MCPStatus> m_status;
    bool m_copied = false;
};
