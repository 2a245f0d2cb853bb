/*
 * Answers for a desktop that is not connected: both calls log it and return null, so
 * EditActivityMonitor hears no input and its watch ends by the timer.
 */
#include "learning/EditWatchDesktop.h"

#include "platform/FrontmostApplication.h"
#include "platform/InputMonitor.h"
#include "platform/Log.h"

std::shared_ptr<InputMonitor> NullEditWatchDesktop::input()
{
    qv::log(QStringLiteral("edit watch: desktop non collegato, nessun tasto ascoltato"));
    return nullptr;
}

std::shared_ptr<FrontmostApplication> NullEditWatchDesktop::frontmost()
{
    qv::log(QStringLiteral("edit watch: desktop non collegato, applicazione in primo piano ignota"));
    return nullptr;
}
