/*
 * Chooses between a normal return and an immediate exit, depending on whether the queues settle.
 */
#include "platform/ProcessExit.h"

#include "platform/DispatchQueue.h"
#include "platform/Log.h"

#include <cstdio>
#include <cstdlib>

int leaveProcess(int status)
{
    const QStringList busy = DispatchQueue::settleAll(std::chrono::seconds(5));
    if (busy.isEmpty()) {
        qv::flushLog();
        return status;
    }
    qv::log(QStringLiteral("uscita: lavoro ancora in corso su %1, esco senza attendere").arg(busy.join(u", ")));
    qv::flushLog();
    // std::_Exit may leave stdio buffers unwritten, so they are flushed first.
    std::fflush(nullptr);
    std::_Exit(status);
}
