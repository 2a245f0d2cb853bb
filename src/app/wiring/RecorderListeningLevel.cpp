/*
 * Locks the weak capture for each reading, so whoever shows the level does not keep the capture
 * alive.
 */
#include "app/wiring/RecorderListeningLevel.h"

#include "app/shell/CaptureControl.h"

RecorderListeningLevel::RecorderListeningLevel(std::weak_ptr<CaptureControl> capture)
    : m_capture(std::move(capture))
{
}

float RecorderListeningLevel::level() const
{
    const auto capture = m_capture.lock();
    return capture ? capture->recorderLevel() : 0.0f;
}
