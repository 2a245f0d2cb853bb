#pragma once

#include "voiceagent/StructurePeers.h"

#include <memory>

class EngineEnvironment;

// The program's token store, main API base and local cleaner (in the engines' environment given).
class ProgramStructurePeers final : public StructurePeers {
public:
    explicit ProgramStructurePeers(std::shared_ptr<const EngineEnvironment> engines);
    [[nodiscard]] std::optional<QString> token() const override;
    [[nodiscard]] QUrl base() const override;
    [[nodiscard]] std::optional<QString> transform(const QString& text, const QString& instruction) const override;
    [[nodiscard]] const std::shared_ptr<const EngineEnvironment>& engines() const { return m_engines; }

private:
    std::shared_ptr<const EngineEnvironment> m_engines;
};
