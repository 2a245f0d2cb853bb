/*
 * Builds the context of an instruction from the live desktop, first the quick part and then the
 * slow reads, both through the same injector.
 */
#include "voiceagent/DesktopScreenContextSource.h"

#include "core/Injector.h"
#include "core/Settings.h"
#include "platform/FrontmostApplication.h"

DesktopScreenContextSource::DesktopScreenContextSource(
    std::shared_ptr<const Injector> injector, const UserDefaults& defaults)
    : m_reads(std::move(injector))
    , m_defaults(defaults)
{
}

std::shared_ptr<FrontmostApplication> DesktopScreenContextSource::frontmost() const
{
    // Looked up at each call rather than kept, so a change of the injector's facilities is seen by
    // the next context.
    return m_reads.injector()->facilities().frontmost;
}

StructureContext DesktopScreenContextSource::initial(const std::optional<AgentKind>& kind, const QString& cwd)
{
    // The temporary shared pointer lives until the call returns, which keeps the application
    // object alive while it is read.
    return StructureContext::initial(kind, cwd, *frontmost(), dictationLanguage(m_defaults));
}

StructureContext DesktopScreenContextSource::enrich(const StructureContext& base, const QDateTime& deadline)
{
    return StructureContext::enrich(base, deadline, m_reads);
}
