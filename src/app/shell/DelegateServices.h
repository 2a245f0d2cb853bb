#pragma once

#include "account/sync/SessionSyncObjects.h"
#include "app/shell/AccountServices.h"
#include "app/shell/AgentServices.h"
#include "app/shell/AudiosServices.h"
#include "app/shell/CaptureControl.h"
#include "app/shell/DesktopIntegration.h"
#include "app/shell/EngineControl.h"
#include "app/shell/HistoryHooks.h"
#include "app/shell/HomeControl.h"
#include "app/shell/LearningServices.h"
#include "app/shell/MicrophoneSource.h"
#include "app/shell/SelfTests.h"
#include "app/shell/SoundCues.h"
#include "app/shell/TextPaster.h"
#include "app/shell/UpdaterControl.h"
#include "app/shell/WindowControllers.h"
#include "app/shell/WindowRequests.h"
#include "core/AppFolders.h"
#include "core/Injector.h"
#include "engines/EngineEnvironment.h"
#include "platform/DesktopNotifications.h"

#include <functional>
#include <memory>

struct AccountObjects;
struct AgentObjects;
struct DesktopFacilities;
class AudiosSyncer;
class DispatchQueue;
class ImportedAudioSummarizer;
class UserDefaults;

// The other subsystems' objects the application delegate owns or drives, one small interface each.
struct DelegateServices {
    // The account's session, the sign-in under way and its loopback return: the ones every window shows and every
    // sign-in opener begins on and hands back through, so the delegate checks returns against the sign-in the
    // program itself began. First, so that it goes last: the services below hold its session.
    std::shared_ptr<const AccountObjects> accountObjects;
    // The agents' session store, bridge, activation, terminal router and card controller: the ones the agent seam
    // drives and the dictation road's agent cards answer. None in the Null services.
    std::shared_ptr<const AgentObjects> agentObjects;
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
    // The session sync's queue and uploader, and the audios syncer: the ones the dictations, the account's session,
    // the settings' data page, the main window's audios section and the history's hooks all hold; and the summarizer
    // of imported voice notes over that syncer, the main window's audios section's. Empty in the Null services.
    SessionSyncObjects sessionSync;
    std::shared_ptr<AudiosSyncer> audiosSyncer;
    std::shared_ptr<ImportedAudioSummarizer> audiosSummarizer;
    // The engines' catalog of models: the one the engines seam, the dictation's start gate and the reviewer's local
    // model ask which model files are installed. The Null one in the Null services (only bundled files count).
    std::shared_ptr<const ModelCatalogLookup> models = std::make_shared<NullModelCatalogLookup>();
    // The engines' environment every engine call runs in: the engines seam's servers, the dictation road's
    // recognition, cleanup and warm-up. The history objects' one in the production services; the neutral one
    // (no token, no vocabulary, each said once in the log) in the Null services.
    std::shared_ptr<const EngineEnvironment> engineEnvironment = EngineEnvironment::makeNull();
    // The program's one injector, over the desktop's facilities: the dictation road's delivery, streamed typing and
    // placeholder space, the home's placeholder space, the paster, the terminal router and the sound self-test
    // type and paste through it. One over the Null facilities in the Null services.
    std::shared_ptr<Injector> textInjector = std::make_shared<Injector>(Injector::Facilities {});
    // The desktop's notifications, where the delegate's warnings reach a user whose desktop shows no tray: the ones
    // the start gave the quiet moments' queue. The platform's Null ones in the Null services (nothing is shown).
    std::shared_ptr<DesktopNotifications> notifications = DesktopNotifications::makeNull();
    // The pipeline's serial queue: the dictation road's runs and the engines' starts and stops, in one order.
    std::shared_ptr<DispatchQueue> pipelineQueue;
    // What the windows ask of the program: the ones the start handed the windows, which the delegate hears.
    std::shared_ptr<WindowRequests> windowRequests = std::make_shared<WindowRequests>();

    // Every service answering as its Null implementation (the engines' model check reads the model's choice in
    // defaults).
    [[nodiscard]] static DelegateServices nulls(const UserDefaults& defaults);
    // What this build has: the real implementations that exist, the Null ones for the rest, over the desktop's
    // facilities the start loaded and the settings store the start read, which every service that reads settings
    // is handed. Opens the persistent token store and installs the process hooks below first. Defined by the wiring.
    [[nodiscard]] static DelegateServices production(UserDefaults& defaults, const DesktopFacilities& desktop);
    // The process-wide hooks the services read (the token readers, the notch band's reader, which opens the settings
    // store through openDefaults at its first read, the desktop's facilities of the kept services below): the normal
    // start installs them through production(), a developer mode alone.
    static void installProcessHooks(
        std::function<const UserDefaults&()> openDefaults, const DesktopFacilities& desktop);
    // The desktop's facilities the kept process-wide services use, given to them: the cue player's sound output, the
    // spell guard's dictionaries, the quiet moments' notifications, the outside-click watchers' input monitor. The
    // hooks above give them; a developer mode that loads the desktop later gives them again.
    static void giveKeptServicesTheDesktop(const DesktopFacilities& desktop);
};
