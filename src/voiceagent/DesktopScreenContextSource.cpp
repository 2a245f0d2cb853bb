#include "voiceagent/DesktopScreenContextSource.h"

#include "core/Injector.h"
#include "platform/FrontmostApplication.h"

DesktopScreenContextSource::DesktopScreenContextSource(std::shared_ptr<const Injector> injector)
    : m_reads(std::move(injector))
{
}

std::shared_ptr<FrontmostApplication> DesktopScreenContextSource::frontmost() const
{
    return m_reads.injector()->facilities().frontmost;
}

StructureContext DesktopScreenContextSource::initial(const std::optional<AgentKind>& kind, const QString& cwd)
{
    return StructureContext::initial(kind, cwd, *frontmost());
}

StructureContext DesktopScreenContextSource::enrich(const StructureContext& base, const QDateTime& deadline)
{
    return StructureContext::enrich(base, deadline, m_reads);
}
