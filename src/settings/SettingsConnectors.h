#pragma once

#include "connectors/ConnectorsClient.h"
#include "core/SlotInventory.h"
#include "platform/Log.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

class UserDefaults;

// What the connectors page asks of the backend and the desktop: the account's token, the account's services, the
// start and the end of a connection, the browser for the authorisation, and the refresh of the names the services
// bring. The requests block: the page calls them off the main thread.
class SettingsConnectors {
public:
    virtual ~SettingsConnectors() = default;
    // None when nobody is signed in.
    [[nodiscard]] virtual std::optional<QString> token() = 0;
    [[nodiscard]] virtual std::optional<ConnectorsClient::ConnectorsResponse> list(const QString& token) = 0;
    // The provider's authorisation page, or why there is none.
    [[nodiscard]] virtual std::variant<QUrl, ConnectorsClient::Failure> start(
        const QString& provider, const QString& token)
        = 0;
    // False when the backend refused or could not be reached.
    virtual bool disconnect(const QString& provider, const QString& token) = 0;
    virtual void openInBrowser(const QUrl& url) = 0;
    // Reads the services' names again into the given store; force: even when the last read is recent.
    virtual void refreshTerms(UserDefaults& defaults, bool force) = 0;
};

// No connectors: no token, so the page asks for nothing; anything asked all the same is refused.
class NullSettingsConnectors final : public SettingsConnectors, public NullRole {
public:
    [[nodiscard]] std::optional<QString> token() override
    {
        qv::log(QStringLiteral("impostazioni: nessun servizio connettori"));
        return std::nullopt;
    }
    [[nodiscard]] std::optional<ConnectorsClient::ConnectorsResponse> list(const QString&) override
    {
        qv::log(QStringLiteral("impostazioni: nessun servizio connettori, elenco non letto"));
        return std::nullopt;
    }
    [[nodiscard]] std::variant<QUrl, ConnectorsClient::Failure> start(const QString& provider, const QString&) override
    {
        qv::log(
            QStringLiteral("impostazioni: nessun servizio connettori, ") + provider + QStringLiteral(" non collegato"));
        return ConnectorsClient::Failure::network;
    }
    bool disconnect(const QString& provider, const QString&) override
    {
        qv::log(QStringLiteral("impostazioni: nessun servizio connettori, ") + provider
            + QStringLiteral(" non scollegato"));
        return false;
    }
    void openInBrowser(const QUrl& url) override
    {
        qv::log(QStringLiteral("impostazioni: nessun servizio connettori per aprire ") + url.toString());
    }
    void refreshTerms(UserDefaults&, bool) override
    {
        qv::log(QStringLiteral("impostazioni: nessun servizio connettori, termini non aggiornati"));
    }
};
