/*
 * Passes the target on to RecentContext, where none clears the current application.
 */
#include "dictation/pipeline/RecentContextTargetNote.h"

#include "dictation/pipeline/RecentContext.h"

void RecentContextTargetNote::note(const std::optional<QString>& app)
{
    RecentContext::setCurrentApp(app);
}
