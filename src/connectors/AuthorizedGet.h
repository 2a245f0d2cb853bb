#pragma once

#include "connectors/McpTypes.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// One JSON document read from the backend with the account's bearer token: status 200 and a body
// of the reply type, or none for every other outcome. Blocks (20 s); nothing is logged here.
[[nodiscard]] std::optional<QByteArray> authorizedGet(const QUrl& base, const QString& path, const QString& token);
[[nodiscard]] std::optional<QList<ConnectorsClient::PendingTerm>> authorizedGetMCPInbox(
    const QUrl& base, const QString& path, const QString& token);
[[nodiscard]] std::optional<ConnectorsClient::MCPStatus> authorizedGetMCPStatus(
    const QUrl& base, const QString& path, const QString& token);
[[nodiscard]] std::optional<QList<ConnectorsClient::Term>> authorizedGetConnectorTerms(
    const QUrl& base, const QString& path, const QString& token);
[[nodiscard]] std::optional<ConnectorsClient::ConnectorsResponse> authorizedGetConnectors(
    const QUrl& base, const QString& path, const QString& token);
