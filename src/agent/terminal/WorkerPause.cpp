/*
 * Sleeps on the calling thread; the atomic exchange lets one caller per object log the notice.
 */
#include "agent/terminal/WorkerPause.h"

#include "platform/Log.h"

#include <thread>

void NullWorkerPause::pause(std::chrono::milliseconds duration)
{
    if (!m_told.exchange(true))
        qv::log(QStringLiteral("router: nessuna pausa data, il thread dorme da sé"));
    std::this_thread::sleep_for(duration);
}
