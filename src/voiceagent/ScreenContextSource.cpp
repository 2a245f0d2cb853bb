#include "voiceagent/ScreenContextSource.h"

#include "platform/Log.h"

namespace {
class DesktopScreenContextSource final : public ScreenContextSource {
public:
    [[nodiscard]] StructureContext initial(const std::optional<AgentKind>& kind, const QString& cwd) override
    {
        return StructureContext::initial(kind, cwd);
    }
    [[nodiscard]] StructureContext enrich(const StructureContext& base, const QDateTime& deadline) override
    {
        return StructureContext::enrich(base, deadline);
    }
};
} // namespace

std::shared_ptr<ScreenContextSource> ScreenContextSource::production()
{
    return std::make_shared<DesktopScreenContextSource>();
}

StructureContext NullScreenContextSource::initial(const std::optional<AgentKind>& kind, const QString& cwd)
{
    qv::log(QStringLiteral("voce→AI: nessuna lettura dello schermo collegata"));
    return StructureContext::initial(kind, cwd, StructureContext::Frontmost {}, QString());
}

StructureContext NullScreenContextSource::enrich(const StructureContext& base, const QDateTime&)
{
    return base;
}
