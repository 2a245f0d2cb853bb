#pragma once

#include "voiceagent/StructurePeers.h"

// The program's token store, main API base and local cleaner.
class ProgramStructurePeers final : public StructurePeers {
public:
    [[nodiscard]] std::optional<QString> token() const override;
    [[nodiscard]] QUrl base() const override;
    [[nodiscard]] std::optional<QString> transform(const QString& text, const QString& instruction) const override;
};
