/*
 * Makes the desktop's context source for the program, or builds contexts without touching the
 * screen.
 */
#include "voiceagent/ScreenContextSource.h"

#include "platform/Log.h"
#include "voiceagent/DesktopScreenContextSource.h"

std::shared_ptr<ScreenContextSource> ScreenContextSource::production(
    std::shared_ptr<const Injector> injector, const UserDefaults& defaults)
{
    return std::make_shared<DesktopScreenContextSource>(std::move(injector), defaults);
}

StructureContext NullScreenContextSource::initial(const std::optional<AgentKind>& kind, const QString& cwd)
{
    qv::log(QStringLiteral("voce→AI: nessuna lettura dello schermo collegata"));
    // An empty Frontmost has no application id, so the application stays blank and, with no agent
    // kind given, the agent becomes "other".
    return StructureContext::initial(kind, cwd, StructureContext::Frontmost {}, QString());
}

StructureContext NullScreenContextSource::enrich(const StructureContext& base, const QDateTime&)
{
    return base;
}
