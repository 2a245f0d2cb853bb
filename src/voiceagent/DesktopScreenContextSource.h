#pragma once

#include "voiceagent/DesktopScreenReads.h"
#include "voiceagent/ScreenContextSource.h"

// The desktop's frontmost application, window, selection and text before the caret.
class DesktopScreenContextSource final : public ScreenContextSource {
public:
    explicit DesktopScreenContextSource(std::shared_ptr<FrontmostApplication> frontmost);

    [[nodiscard]] StructureContext initial(const std::optional<AgentKind>& kind, const QString& cwd) override;
    [[nodiscard]] StructureContext enrich(const StructureContext& base, const QDateTime& deadline) override;

    [[nodiscard]] const std::shared_ptr<FrontmostApplication>& frontmost() const { return m_frontmost; }

private:
    std::shared_ptr<FrontmostApplication> m_frontmost;
    DesktopScreenReads m_reads;
};
