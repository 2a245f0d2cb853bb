#pragma once

#include "audios/live/AudiosLiveInterfaces.h"
#include "platform/DispatchQueue.h"

// The live channel's timers, as one-shot blocks on its own serial queue.
class DispatchAudiosLiveScheduler final : public AudiosLiveScheduler {
public:
    DispatchAudiosLiveScheduler();
    std::shared_ptr<AudiosLiveTimer> schedule(double seconds, std::function<void()> block) override;

private:
    DispatchQueue m_queue { QStringLiteral("quenvale.audios-live") };
};
