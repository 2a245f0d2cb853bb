#pragma once

#include "agent/bridge/AgentEvent.h"
#include "core/SlotInventory.h"
#include "voiceagent/StructureContext.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class Injector;
class UserDefaults;

// What the screen shows around an instruction for a coding agent: the quick context, then the enriched one.
class ScreenContextSource {
public:
    virtual ~ScreenContextSource() = default;
    [[nodiscard]] virtual StructureContext initial(const std::optional<AgentKind>& kind, const QString& cwd) = 0;
    // Blocks for the reads that start before the deadline.
    [[nodiscard]] virtual StructureContext enrich(const StructureContext& base, const QDateTime& deadline) = 0;

    // The desktop's frontmost application, window, selection and text before the caret, through the injector's
    // facilities.
    [[nodiscard]] static std::shared_ptr<ScreenContextSource> production(
        std::shared_ptr<const Injector> injector, const UserDefaults& defaults);
};

// No screen read: the context holds only the agent and its folder.
class NullScreenContextSource final : public ScreenContextSource, public NullRole {
public:
    [[nodiscard]] StructureContext initial(const std::optional<AgentKind>& kind, const QString& cwd) override;
    [[nodiscard]] StructureContext enrich(const StructureContext& base, const QDateTime& deadline) override;
};
