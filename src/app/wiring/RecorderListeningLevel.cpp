#include "app/wiring/RecorderListeningLevel.h"

#include "app/shell/AppDelegate.h"

RecorderListeningLevel::RecorderListeningLevel(AppDelegate& delegate)
    : m_delegate(&delegate)
{
}

float RecorderListeningLevel::level() const
{
    return m_delegate ? m_delegate->services().capture->recorderLevel() : 0.0f;
}
