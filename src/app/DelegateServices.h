#pragma once

#include "app/AccountServices.h"
#include "app/AgentServices.h"
#include "app/AudiosServices.h"
#include "app/CaptureControl.h"
#include "app/DesktopIntegration.h"
#include "app/EngineControl.h"
#include "app/HistoryHooks.h"
#include "app/HomeControl.h"
#include "app/TextPaster.h"
#include "app/LearningServices.h"
#include "app/MicrophoneSource.h"
#include "app/SelfTests.h"
#include "app/SoundCues.h"
#include "app/UpdaterControl.h"
#include "app/WindowControllers.h"

#include <memory>

// The other subsystems' objects the application delegate owns or drives, one small interface each.
struct DelegateServices {
    std::shared_ptr<EngineControl> engines;
    std::shared_ptr<CaptureControl> capture;
    std::shared_ptr<HistoryHooks> history;
    std::shared_ptr<AccountServices> account;
    std::shared_ptr<AudiosServices> audios;
    std::shared_ptr<AgentServices> agent;
    std::shared_ptr<HomeControl> home;
    std::shared_ptr<WindowControllers> windows;
    std::shared_ptr<UpdaterControl> updater;
    std::shared_ptr<LearningServices> learning;
    std::shared_ptr<SoundCues> sounds;
    std::shared_ptr<TextPaster> injector;
    std::shared_ptr<MicrophoneSource> microphones;
    std::shared_ptr<DesktopIntegration> desktop;
    std::shared_ptr<SelfTests> selfTests;

    // Every service answering as its Null implementation.
    [[nodiscard]] static DelegateServices nulls();
    // What this build has: the real implementations that exist, the Null ones for the rest. Opens the
    // persistent token store and installs the process hooks below first.
    [[nodiscard]] static DelegateServices production();
    // The process-wide hooks the services read (the token readers, the notched-screen probe, the language
    // check): the normal start installs them through production(), a developer mode alone.
    static void installProcessHooks();
};
