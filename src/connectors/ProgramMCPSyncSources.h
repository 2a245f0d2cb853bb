#pragma once

#include "connectors/MCPSyncSources.h"

#include <memory>

class TranscriptionHistoryStore;

// The program's: the account's token, the dictations of the given history, the account's snippets file in the
// application's folder, the system clock.
class ProgramMCPSyncSources final : public MCPSyncSources {
public:
    explicit ProgramMCPSyncSources(std::shared_ptr<TranscriptionHistoryStore> history);
    [[nodiscard]] std::optional<QString> token() override;
    [[nodiscard]] std::vector<TranscriptionRecord> history() override;
    [[nodiscard]] QString snippetsPath(const QString& scope) override;
    [[nodiscard]] QDateTime now() override;
    [[nodiscard]] const std::shared_ptr<TranscriptionHistoryStore>& store() const { return m_history; }

private:
    std::shared_ptr<TranscriptionHistoryStore> m_history;
};
