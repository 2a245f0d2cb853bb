#pragma once

#include "settings/SettingsConnectors.h"

// The connectors page's requests through the connectors client on the main API base, the account's token from the
// token store, the authorisation in the desktop's browser.
class ServerSettingsConnectors final : public SettingsConnectors {
public:
    [[nodiscard]] std::optional<QString> token() override;
    [[nodiscard]] std::optional<ConnectorsClient::ConnectorsResponse> list(const QString& token) override;
    [[nodiscard]] std::variant<QUrl, ConnectorsClient::Failure> start(
        const QString& provider, const QString& token) override;
    bool disconnect(const QString& provider, const QString& token) override;
    void openInBrowser(const QUrl& url) override;
    void refreshTerms(UserDefaults& defaults, bool force) override;
};
