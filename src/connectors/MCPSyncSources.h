#pragma once

#include "core/SlotInventory.h"
#include "history/TranscriptionRecord.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// What the MCP sync reads of the program: the account's token, the dictations, where an account's snippets
// are kept, and the time. Called from the sync's worker threads.
class MCPSyncSources {
public:
    virtual ~MCPSyncSources() = default;
    // The signed-in account's token; none when nobody is signed in.
    [[nodiscard]] virtual std::optional<QString> token() = 0;
    [[nodiscard]] virtual std::vector<TranscriptionRecord> history() = 0;
    // The snippets file of an account scope.
    [[nodiscard]] virtual QString snippetsPath(const QString& scope) = 0;
    [[nodiscard]] virtual QDateTime now() = 0;
};

// Nothing to read: nobody counts as signed in, so no round or gate pass reaches the backend.
class NullMCPSyncSources final : public MCPSyncSources, public NullRole {
public:
    [[nodiscard]] std::optional<QString> token() override;
    [[nodiscard]] std::vector<TranscriptionRecord> history() override;
    [[nodiscard]] QString snippetsPath(const QString& scope) override;
    [[nodiscard]] QDateTime now() override;
};
