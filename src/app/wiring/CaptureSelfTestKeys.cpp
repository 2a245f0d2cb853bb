/*
 * Passes each simulated key event straight to the capture control's method of the same name,
 * keeping no key state of its own, so the order of presses and releases is the caller's to get
 * right.
 */
#include "app/wiring/CaptureSelfTestKeys.h"

#include "app/shell/CaptureControl.h"

// Shares ownership of the control, which must not be null: the methods call it unchecked.
CaptureSelfTestKeys::CaptureSelfTestKeys(std::shared_ptr<CaptureControl> capture)
    : m_capture(std::move(capture))
{
}

void CaptureSelfTestKeys::sendBarePress()
{
    m_capture->sendBarePress();
}

void CaptureSelfTestKeys::sendBareRelease()
{
    m_capture->sendBareRelease();
}

void CaptureSelfTestKeys::bareOptionPressed()
{
    m_capture->bareOptionPressed();
}

void CaptureSelfTestKeys::hotkeyPressed()
{
    m_capture->hotkeyPressed();
}

void CaptureSelfTestKeys::hotkeyReleased()
{
    m_capture->hotkeyReleased();
}

void CaptureSelfTestKeys::sendHotkeyUpThenBareRelease()
{
    m_capture->sendHotkeyUpThenBareRelease();
}

void CaptureSelfTestKeys::sendOtherKey()
{
    m_capture->sendOtherKey();
}

void CaptureSelfTestKeys::forgetPauseNotice()
{
    m_capture->forgetPauseNotice();
}
