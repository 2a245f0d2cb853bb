/*
 * Assembles the service bundles that the main window's pages run on, taking them from the history
 * and account objects built at start. Each function fills a bundle, has its slots audited and
 * returns it by value. Several slots are bare pointers into the shared objects, so those objects
 * must outlive the pages. Home and audios draw on the same history, archive and player, which
 * keeps what they show and play in step.
 */
#include "app/wiring/MainWindowPages.h"

#include "account/AuthSession.h"
#include "app/shell/AccountObjects.h"
#include "app/wiring/ArchiveHomeDictationAudio.h"
#include "app/wiring/DialogHomeSavePanel.h"
#include "app/wiring/HistoryLearningObjects.h"
#include "app/wiring/ProgramDictionaryAccount.h"
#include "app/wiring/ProgramDictionaryDesktop.h"
#include "app/wiring/ProgramHomeReadings.h"
#include "audios/summary/ImportedAudioSummarizer.h"
#include "audios/views/AudiosSignIn.h"
#include "audios/views/RecordAudioFiles.h"
#include "dictation/AudioArchive.h"
#include "dictation/AudioRecorder.h"
#include "dictation/pipeline/ArchiveArchivedAudio.h"
#include "dictation/pipeline/DictationReprocessor.h"
#include "dictation/pipeline/HistoryDictationRecords.h"
#include "dictation/pipeline/PipelineServices.h"
#include "history/LifetimeStatsStore.h"
#include "mainwindow/MainSectionRouting.h"
#include "mainwindow/home/DictationHomeServices.h"
#include "mainwindow/home/HomeAudioPlaying.h"
#include "personalization/sections/ServerTeamBackend.h"
#include "platform/Clock.h"
#include "platform/PoolScheduler.h"
#include "platform/UserDefaults.h"

#include "core/SlotInventory.h"

namespace {

// The program's account session, and its browser sign-in.
class SessionAudiosSignIn final : public AudiosSignIn {
public:
    // Holds a share of the session and its own router, so it stays usable for as long as the
    // audios section keeps it.
    SessionAudiosSignIn(std::shared_ptr<AuthSession> session, LoginRouter router)
        : m_session(std::move(session))
        , m_router(std::move(router))
    {
    }
    // Asked of the session at each call, so signing in or out shows without a notification; a
    // session without a user counts as signed out.
    [[nodiscard]] bool signedIn() const override { return m_session->user().has_value(); }
    void openSignIn() override { m_router.openSignIn(); }

private:
    std::shared_ptr<AuthSession> m_session;
    LoginRouter m_router;
};

} // namespace

// Gives the re-run the same records and engines as live dictation, while its audio comes from the
// archive instead of the microphone. The recorder is passed on by reference, which is why it has
// to outlive the result.
DictationReprocessor::Parts MainWindowPages::reprocessParts(AudioRecorder& recorder,
    std::shared_ptr<DictationRecords> records, std::shared_ptr<AudioArchive> archive,
    std::shared_ptr<const EngineEnvironment> engines)
{
    // The re-run never records nor types: an injector over no facility only completes the services' signature.
    DictationReprocessor::Parts parts;
    parts.services = PipelineServices::production(
        recorder, std::move(records), std::make_shared<Injector>(Injector::Facilities {}), std::move(engines));
    parts.audio = std::make_shared<ArchiveArchivedAudio>(std::move(archive));
    // The second argument names the one slot that may stay empty, with the reason; a slot left
    // empty on purpose later needs its own entry here.
    SlotAudit::check(parts.slotInventory(), { { "services.agentCards", "a re-run answers no agent card" } });
    return parts;
}

DictationHomeServices MainWindowPages::homeServices(
    const HistoryLearningObjects& objects, const AccountObjects& account, std::shared_ptr<MainSectionRouting> sections)
{
    // The shared part brings what home and audios have in common, such as toasts, clipboard and
    // player; the lines below add what only the home page needs.
    DictationHomeServices services = DictationHomeServices::shared(HomeAudioPlaying::makeReal(objects.player),
        account.session.get(), objects.desktop.clipboard, Scheduler::main(), *objects.defaults);
    // A bare pointer: the stores in the objects keep ownership of the history.
    services.history = objects.stores.history.get();
    services.readings
        = std::make_shared<ProgramHomeReadings>(*objects.defaults, objects.stores.stats, objects.stores.syncer);
    // Takes the records and engines besides the archive, unlike the audios section's file access
    // below, which needs the archive alone.
    services.audio = std::make_shared<ArchiveHomeDictationAudio>(
        objects.records, objects.archive, objects.engines, objects.desktop);
    services.audioTools = objects.desktop.audioTools;
    services.savePanel = std::make_shared<DialogHomeSavePanel>();
    services.sections = std::move(sections);
    // The audit reads the slots as they stand at this point, so a new service has to be assigned
    // above it.
    SlotAudit::check(services.slotInventory());
    return services;
}

// The audios section on the shared history, archive, syncer and player.
AudiosSectionServices MainWindowPages::audiosServices(const HistoryLearningObjects& objects,
    const AccountObjects& account, std::shared_ptr<AudiosSyncer> syncer, std::shared_ptr<ImportedAudioSummarizer> summarizer)
{
    // Built only to borrow its toasts, clipboard and player, and discarded on return; the three
    // are copied out below. Its history and readings stay unset, so it must not be used as a full
    // home bundle.
    const DictationHomeServices home = DictationHomeServices::shared(HomeAudioPlaying::makeReal(objects.player),
        account.session.get(), objects.desktop.clipboard, Scheduler::main(), *objects.defaults);
    AudiosSectionServices services;
    services.history = objects.stores.history.get();
    services.syncer = std::move(syncer);
    services.summarizer = std::move(summarizer);
    // The session is shared with the sign-in object, while the home bundle above gets only a bare
    // pointer to it.
    services.signIn = std::make_shared<SessionAudiosSignIn>(account.session, account.loginRouter());
    services.toasts = home.toasts;
    services.clipboard = home.clipboard;
    services.audioFiles = std::make_shared<ArchiveRecordAudioFiles>(objects.archive);
    services.audioTools = objects.desktop.audioTools;
    services.savePanel = std::make_shared<DialogHomeSavePanel>();
    services.player = home.player;
    services.defaults = objects.defaults;
    // The downloads and exports block: they run on the pool, their results on the main thread.
    services.background = std::make_shared<PoolScheduler>();
    // Main thread and frames are two slots on one scheduler: results from the pool and frame ticks
    // both arrive on the main thread, where widgets may be touched.
    services.mainThread = &Scheduler::main();
    services.frames = &Scheduler::main();
    SlotAudit::check(services.slotInventory());
    return services;
}

DictionaryModel::Roles MainWindowPages::dictionaryRoles()
{
    // The order follows the fields of Roles, since this is positional initialization: team
    // backend, account, desktop, packs. Each call makes new objects, so two sections built from
    // separate calls share none of these four.
    DictionaryModel::Roles roles { std::make_shared<ServerTeamBackend>(TeamDictionaryClient::baseURL()),
        std::make_shared<ProgramDictionaryAccount>(), std::make_shared<ProgramDictionaryDesktop>(),
        std::make_shared<StoredPacks>() };
    SlotAudit::check(roles.slotInventory());
    return roles;
}
