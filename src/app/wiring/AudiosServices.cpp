/*
 * Wires the audio sync for the signed-in account: static factories build the syncer, the
 * summarizer and the live channel, and the service object starts and stops the sync. Each factory
 * fills a set of roles, has SlotAudit check it, then moves it into the object it builds. The
 * syncer is the shared centre: summaries are written into it, the live channel is built around it
 * and hears its state changes, and the intro receives it too. The channel exists only from
 * startAudiosSync onwards, so stopping has to cope with its absence.
 */
#include "app/wiring/ProductionAudiosServices.h"

#include "core/SettingsKeys.h"

#include "account/AuthTokenStore.h"
#include "app/wiring/ProgramSummaryAccess.h"
#include "audios/live/AudiosLive.h"
#include "audios/live/DispatchAudiosLiveScheduler.h"
#include "audios/live/QtAudiosSocketFactory.h"
#include "audios/live/SyncerAudiosLiveSync.h"
#include "audios/summary/CloudSummaryModel.h"
#include "audios/summary/ImportedAudioSummarizer.h"
#include "audios/sync/AudiosSyncer.h"
#include "audios/views/AudiosSyncIntro.h"
#include "core/AppFolders.h"
#include "core/Endpoints.h"
#include "core/Settings.h"
#include "core/SlotInventory.h"
#include "dictation/AudioArchive.h"
#include "history/LifetimeSyncer.h"
#include "history/TranscriptionHistoryStore.h"
#include "platform/AudioTools.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "uikit/QVToastCenter.h"

namespace {
// The account the program signed in (its e-mail in the defaults given), on this device's lifetime identifier, with
// its data folder.
class SignedInAudiosSyncAccount final : public AudiosSyncAccount {
public:
    explicit SignedInAudiosSyncAccount(UserDefaults& defaults)
        : m_defaults(defaults)
    {
    }
    [[nodiscard]] std::optional<QString> token() const override { return authToken(); }
    [[nodiscard]] QString identity() const override
    {
        // Lower case, so that two spellings of one e-mail that differ only in letter case give the
        // same identity.
        return readSetting(m_defaults, SettingsKeys::authEmail).toLower();
    }
    [[nodiscard]] QString deviceID() const override { return LifetimeSyncer::lifetimeDeviceID(m_defaults); }
    [[nodiscard]] QString storageDir() const override { return userDataDirectory(m_defaults); }

private:
    UserDefaults& m_defaults;
};

// Only the two pure virtuals need a body; applySyncIdentity and stopAudiosSync already do nothing
// in the base.
class NullAudiosServices final : public AudiosServices {
public:
    void startAudiosSync() override { }
    void showAudiosSyncIntro() override { }
};

} // namespace

std::shared_ptr<AudiosServices> AudiosServices::makeNull()
{
    return std::make_shared<NullAudiosServices>();
}

// Summaries come from the backend's cleanup endpoint and are stored on the import by the syncer, with a toast.
std::shared_ptr<ImportedAudioSummarizer> ProductionAudiosServices::makeSummarizer(
    std::shared_ptr<AudiosSyncer> syncer, const UserDefaults& defaults)
{
    ImportedAudioSummarizer::Roles roles { std::make_shared<ProgramSummaryAccess>(defaults),
        std::make_shared<CloudSummaryModel>() };
    // Checked before the move below, which empties roles.
    SlotAudit::check(roles.slotInventory());
    auto summarizer = std::make_shared<ImportedAudioSummarizer>(std::move(roles));
    // The summarizer is also the context object, so the connection ends with it, and a signal
    // raised on another thread is queued to the summarizer's own. The captured syncer stays alive
    // as long as the connection does.
    QObject::connect(summarizer.get(), &ImportedAudioSummarizer::summaryReady, summarizer.get(),
        [syncer](const QString& id, const QString& text, const QString& title) {
            syncer->setImportSummary(id, text, title);
            QVToastCenter::shared().showToast(ImportedAudioSummarizer::readyNotice(), QVToastCenter::Kind::success);
        });
    return summarizer;
}

std::shared_ptr<AudiosSyncer> ProductionAudiosServices::makeSyncer(UserDefaults& defaults,
    std::shared_ptr<TranscriptionHistoryStore> history, std::shared_ptr<AudioArchive> archive,
    std::shared_ptr<AudioTools> audioTools)
{
    AudiosSyncer::Config c;
    c.transport = std::make_shared<HttpAudiosTransport>(std::chrono::seconds(60));
    c.baseURL = apiBaseURL();
    c.account = std::make_shared<SignedInAudiosSyncAccount>(defaults);
    c.syncSwitch = std::make_shared<DefaultsAudiosSyncSwitch>(defaults);
    // Plain addresses, taken before the moves into the deleter below leave history and archive
    // null. Nothing here extends the life of the defaults, which must outlast the syncer.
    c.history = history.get();
    c.archive = archive.get();
    c.defaults = &defaults;
    c.audioTools = std::move(audioTools);
    c.clock = &Clock::system();
    c.scheduler = &Scheduler::main();
    SlotAudit::check(c.slotInventory());
    // The syncer follows the history and the archive by address: its deleter keeps them until the syncer is gone.
    return std::shared_ptr<AudiosSyncer>(new AudiosSyncer(std::move(c)),
        [history = std::move(history), archive = std::move(archive)](AudiosSyncer* syncer) { delete syncer; });
}

ProductionAudiosServices::ProductionAudiosServices(
    UserDefaults& defaults, std::shared_ptr<TranscriptionHistoryStore> history, std::shared_ptr<AudiosSyncer> syncer)
    : m_defaults(defaults)
    , m_history(std::move(history))
    , m_syncer(std::move(syncer))
{
    // A missing token and an empty one both count as signed out. The token is read at each call,
    // so a later sign-in is noticed.
    m_intro = std::make_unique<AudiosSyncIntro>(
        defaults, [] { return !authToken().value_or(QString()).isEmpty(); }, m_syncer, AudiosSyncIntro::dialog());
}

// Defined where AudiosSyncIntro is a complete type, which the unique_ptr needs to delete it.
ProductionAudiosServices::~ProductionAudiosServices() = default;

void ProductionAudiosServices::startAudiosSync()
{
    m_syncer->applySyncIdentity(false);
    m_syncer->scheduleSync(3);
    m_live = makeLive(m_defaults, m_syncer);
    // On the thread that changed the state, as the channel expects; one channel at a time hears it.
    QObject::disconnect(m_liveState);
    // Held weakly, because a strong capture would let the syncer's connection keep the channel
    // alive after this object drops it.
    m_liveState = QObject::connect(
        m_syncer.get(), &AudiosSyncer::syncStateChanged, m_syncer.get(),
        [live = std::weak_ptr<AudiosLive>(m_live)] {
            if (const auto channel = live.lock())
                channel->syncStateChanged();
        },
        Qt::DirectConnection);
    // Last, so that a state change raised while connecting already reaches the channel.
    m_live->connectLive();
}

// The live channel opens while the syncer could run, and asks it for a run when the backend announces a change.
std::shared_ptr<AudiosLive> ProductionAudiosServices::makeLive(
    UserDefaults& defaults, std::shared_ptr<AudiosSyncer> syncer)
{
    AudiosLive::Config c;
    c.factory = std::make_shared<QtAudiosSocketFactory>();
    c.scheduler = std::make_shared<DispatchAudiosLiveScheduler>();
    c.url = audiosLiveURL();
    c.sync = std::make_shared<SyncerAudiosLiveSync>(std::move(syncer));
    // The same identifier that SignedInAudiosSyncAccount gives the syncer, so both name this
    // device alike.
    c.device = LifetimeSyncer::lifetimeDeviceID(defaults);
    // No clock is set above; the second argument names that slot with the reason.
    SlotAudit::check(c.slotInventory(), { { "clock", "the channel's own clock, the system's" } });
    return AudiosLive::make(std::move(c));
}

void ProductionAudiosServices::showAudiosSyncIntro()
{
    m_intro->show();
}

void ProductionAudiosServices::applySyncIdentity()
{
    // True here, but false in startAudiosSync, which schedules its own run.
    m_syncer->applySyncIdentity(true);
}

void ProductionAudiosServices::stopAudiosSync()
{
    // The live channel first: its events start sync runs.
    if (m_live)
        m_live->shutdown();
    // Runs even if startAudiosSync never did, when there is no channel to close.
    m_syncer->shutdown();
}
