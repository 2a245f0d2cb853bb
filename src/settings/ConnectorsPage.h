#pragma once

#include "connectors/ConnectorsClient.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

class AuthSession;
class QVBoxLayout;
class SettingsHost;

// The settings page that connects outside services to the account: their list from the backend,
// the browser authorisation, the disconnection, and the switch and refresh of the names they bias
// dictation with. Every request runs off the main thread; a reply that comes back for another
// account than the one signed in is dropped.
class ConnectorsPage final : public QWidget {
    Q_OBJECT
public:
    // host: the connectors' requests and the sign-in; it outlives the page. refreshReloadDelayMs: how long after a
    // refresh of the names the list is read again.
    ConnectorsPage(
        SettingsHost& host, AuthSession& session, int refreshReloadDelayMs = 1500, QWidget* parent = nullptr);

    void load();
    void beginConnect(const ConnectorsClient::Connector& connector);
    void disconnect(const ConnectorsClient::Connector& connector);
    void refreshTerms();
    void setBias(bool on);
    void signIn();

    [[nodiscard]] static QString rowCaption(const ConnectorsClient::Connector& connector);
    [[nodiscard]] static std::optional<QString> lastRefreshCaption(const std::optional<QDateTime>& updated);
    [[nodiscard]] int connectedCount() const;

    [[nodiscard]] const QList<ConnectorsClient::Connector>& connectors() const { return m_connectors; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] std::optional<QString> busy() const { return m_busy; }
    [[nodiscard]] std::optional<QString> note() const { return m_note; }
    [[nodiscard]] qint64 termsCount() const { return m_termsCount; }

Q_SIGNALS:
    // The page's state changed and it was drawn again.
    void changed();

private:
    void render();

    SettingsHost& m_host;
    AuthSession& m_session;
    int m_refreshReloadDelayMs;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_body;
    QList<ConnectorsClient::Connector> m_connectors;
    qint64 m_termsCount = 0;
    bool m_loading = true;
    std::optional<QString> m_busy;
    std::optional<QString> m_note;
    bool m_biasOn = true;
};
