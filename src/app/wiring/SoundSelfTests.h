#pragma once

#include "app/shell/SelfTests.h"

#include <QPointer>

#include <memory>

class AppDelegate;
class CaptureControl;

// The sound self-test driving the program's own shortcut handlers, global switch and sound player.
class SoundSelfTests final : public SelfTests {
public:
    explicit SoundSelfTests(std::shared_ptr<CaptureControl> capture);

    void connectDelegate(AppDelegate& delegate) override;
    void runSoundSelfTest() override;

private:
    std::shared_ptr<CaptureControl> m_capture;
    QPointer<AppDelegate> m_delegate;
};
