#pragma once

#include "connectors/MCPSyncSources.h"
#include "connectors/McpTypes.h"
#include "core/SlotInventory.h"
#include "history/TranscriptionRecord.h"

#include <QDateTime>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class TranscriptionHistoryStore;
class UserDefaults;

// Keeps the app and the backend's MCP side in step for the signed-in account: a round pulls what
// outside assistants left in the inbox (dictionary terms and snippets), applies it, acknowledges it,
// then the upload gate sends the recent dictations. Rounds never overlap; neither do gate passes.
namespace MCPSync {

struct Applied {
    QStringList terms;
    QStringList triggers;
    // False when the snippets or the dictionary could not be written (or the snippets file holds
    // something that is not snippets, which is never overwritten): the page must not be acknowledged.
    bool written = true;
};

// What a round and a gate pass reach; production() is the program's own.
struct Services {
    std::shared_ptr<MCPSyncSources> sources; // empty: its Null one
    QUrl base;
    UserDefaults* defaults = nullptr;

    [[nodiscard]] SlotInventory slotInventory() const;
};
// The account's token, the backend, the given settings store, the dictations of history and the account's snippets
// (ProgramMCPSyncSources).
[[nodiscard]] Services production(std::shared_ptr<TranscriptionHistoryStore> history, UserDefaults& defaults);

// The terms added to the dictionary of the scope; written is set false when it could not be stored.
[[nodiscard]] QStringList addInboxTerms(
    const QStringList& terms, const QString& scope, UserDefaults& defaults, bool* written = nullptr);
[[nodiscard]] Applied mergeInboxSnippets(const QList<ConnectorsClient::PendingTerm>& snippets, const QString& path);
// Applies a page to the account of that scope (its dictionary and its snippets file).
[[nodiscard]] Applied applyInbox(const QList<ConnectorsClient::PendingTerm>& items, const QString& scope,
    UserDefaults& defaults, const QString& snippetsPath);

[[nodiscard]] std::optional<QDateTime> lastPushedAt(const UserDefaults& defaults);
void setLastPushedAt(const QDateTime& at, const QString& scope, UserDefaults& defaults);
void clearLastPushedAt(UserDefaults& defaults);

[[nodiscard]] std::vector<TranscriptionRecord> pendingDictations(
    std::vector<TranscriptionRecord> records, const std::optional<QDateTime>& mark, const QDateTime& now);
[[nodiscard]] QString dictationUploadID(const TranscriptionRecord& record);
[[nodiscard]] QList<ConnectorsClient::DictationUpload> makeUploads(
    const std::vector<TranscriptionRecord>& records, const QString& device);

enum class GateOutcome { upload, noClients, privacy, noStatus, busy, signedOut, accountChanged };
// One gate pass; with a status the gate does not read it again.
GateOutcome gate(const std::optional<ConnectorsClient::MCPStatus>& status, const Services& services);
void uploadPending(const std::optional<ConnectorsClient::MCPStatus>& status, const Services& services);

// One round, bound to the account it started for: a page is applied to that account and acknowledged
// with its token, or, when the account changed meanwhile, neither. False when another was running.
bool runRound(const Services& services);
// The launch: a round now, every 300 s and on activation after 60 s; a gate pass. Main thread, once.
void start(const Services& services);
// The account changed: a round and a gate pass.
void accountChanged(const Services& services);
// The end of the last round (the activation throttle).
[[nodiscard]] std::optional<QDateTime> lastRoundAt();

} // namespace MCPSync
