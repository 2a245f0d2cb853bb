/*
 * Blocks the calling thread for at least the given duration.
 */
#include "agent/terminal/SleepingWorkerPause.h"

#include <thread>

void SleepingWorkerPause::pause(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}
