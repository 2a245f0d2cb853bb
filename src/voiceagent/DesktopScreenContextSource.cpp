#include "voiceagent/DesktopScreenContextSource.h"

DesktopScreenContextSource::DesktopScreenContextSource(std::shared_ptr<FrontmostApplication> frontmost)
    : m_frontmost(frontmost)
    , m_reads(std::move(frontmost))
{
}

StructureContext DesktopScreenContextSource::initial(const std::optional<AgentKind>& kind, const QString& cwd)
{
    return StructureContext::initial(kind, cwd, *m_frontmost);
}

StructureContext DesktopScreenContextSource::enrich(const StructureContext& base, const QDateTime& deadline)
{
    return StructureContext::enrich(base, deadline, m_reads);
}
