#pragma once

#include "devmodes/SelfTestKeys.h"

#include <memory>

class CaptureControl;

// The self-tests' keys on the capture control's own handlers, the ones the real keys reach.
class CaptureSelfTestKeys final : public SelfTestKeys {
public:
    explicit CaptureSelfTestKeys(std::shared_ptr<CaptureControl> capture);

    void sendBarePress() override;
    void sendBareRelease() override;
    void bareOptionPressed() override;
    void hotkeyPressed() override;
    void hotkeyReleased() override;
    void sendHotkeyUpThenBareRelease() override;
    void sendOtherKey() override;
    void forgetPauseNotice() override;

private:
    std::shared_ptr<CaptureControl> m_capture;
};
