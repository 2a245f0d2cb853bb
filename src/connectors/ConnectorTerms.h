#pragma once

#include "connectors/ConnectorsClient.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

class UserDefaults;

// The per-account copy of the connector terms that biases dictation, kept in the user defaults
// ("connectorTerms" and "connectorTermsUpdated" of the account scope; "connectorBias" switches it).
namespace ConnectorTerms {

// The terms from the server; none when the request failed (unlike an empty list).
using Fetch = std::function<std::optional<QList<ConnectorsClient::Term>>(const QString& token, bool refresh)>;
[[nodiscard]] Fetch fetchFromBackend(const QUrl& base);

[[nodiscard]] std::optional<QDateTime> connectorTermsUpdatedAt(const UserDefaults& defaults);
[[nodiscard]] QStringList storedConnectorTerms(const UserDefaults& defaults);
// Up to limit stored terms without blanks and outside the (lower-case) exclusion set.
[[nodiscard]] QStringList connectorBiasTerms(const QSet<QString>& excluded, int limit, const UserDefaults& defaults);
void clearConnectorTerms(UserDefaults& defaults);

// The refresh body; the scope was captured when it was asked for. A failed request stores nothing,
// forced or not: the stored terms keep biasing dictation until a refresh succeeds.
void refreshConnectorTerms(
    const QString& token, bool force, const QString& scope, UserDefaults& defaults, const Fetch& fetch);
// Starts a background refresh when switched on, signed in and due (6 hours, or forced).
void refreshConnectorTermsIfDue(bool force, UserDefaults& defaults, const std::optional<QString>& token,
    const Fetch& fetch, const std::function<void(std::function<void()>)>& runInBackground,
    const QDateTime& now = QDateTime::currentDateTimeUtc());
// The program's own: the given settings store, the stored token, the main API base, the thread pool.
void refreshConnectorTermsIfDue(bool force, UserDefaults& defaults);

} // namespace ConnectorTerms
