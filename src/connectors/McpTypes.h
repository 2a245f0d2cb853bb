#pragma once

#include "connectors/ConnectorsClient.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What outside assistants reach through the backend's MCP server: the status, the clients grouped
// per product, the inbox of terms and snippets they leave, and the dictation upload.
namespace ConnectorsClient {

struct MCPClient {
    QString clientId;
    QString name;
    double connectedAt = 0;
    std::optional<double> lastUsedAt;
    bool operator==(const MCPClient&) const = default;
};

struct MCPStatus {
    bool syncEnabled = false;
    std::optional<double> consentAt;
    qint64 syncedDictations = 0;
    qint64 pendingTerms = 0;
    QList<MCPClient> clients;
    bool operator==(const MCPStatus&) const = default;
};

struct MCPApp {
    QString name;
    QStringList clientIds;
    double connectedAt = 0;
    std::optional<double> lastUsedAt;
    bool operator==(const MCPApp&) const = default;
};

struct PendingTerm {
    QString id;
    QString term;
    std::optional<QString> source;
    std::optional<QString> kind;
    std::optional<QString> body;
    bool operator==(const PendingTerm&) const = default;
};

struct DictationUpload {
    QString id;
    double createdAt = 0; // milliseconds since 1970 UTC
    QString text;
    std::optional<QString> app;
    qint64 words = 0;
    QString device;
    bool operator==(const DictationUpload&) const = default;
};

[[nodiscard]] std::optional<MCPStatus> decodeMCPStatus(const QByteArray& body);
[[nodiscard]] std::optional<QList<PendingTerm>> decodeInbox(const QByteArray& body);
[[nodiscard]] QByteArray encodeUpload(const QList<DictationUpload>& items);

[[nodiscard]] QString productName(const QString& reported);
[[nodiscard]] QList<MCPApp> groupApps(const QList<MCPClient>& clients);

// The outside assistants the connect guide and the MCP page know.
enum class MCPConnectKind { claude, chatgpt };
// The app of the kind among the clients ("Claude" or "Claude Desktop"; "ChatGPT").
[[nodiscard]] std::optional<MCPApp> connectedApp(MCPConnectKind kind, const QList<MCPClient>& clients);
// The app of the kind's sibling ("Claude Code" for claude, "Codex" for chatgpt).
[[nodiscard]] std::optional<MCPApp> connectedAppByName(MCPConnectKind kind, const QList<MCPClient>& clients);

// True when the server took it; an empty list is true without a request.
[[nodiscard]] bool uploadDictations(const QUrl& base, const QList<DictationUpload>& items, const QString& token);
[[nodiscard]] bool ackVocab(const QUrl& base, const QStringList& ids, const QString& token);
[[nodiscard]] bool setMCPSync(const QUrl& base, bool enabled, const QString& token);
// Ends one connected app's access (its client id from the status); false when the backend refused.
[[nodiscard]] bool revokeMCPClient(const QUrl& base, const QString& clientId, const QString& token);

} // namespace ConnectorsClient
