#include "app/wiring/ProductionAudiosServices.h"

#include "core/SettingsKeys.h"

#include "account/AccountAudiosSync.h"
#include "account/AuthTokenStore.h"
#include "audios/live/AudiosLive.h"
#include "audios/live/DispatchAudiosLiveScheduler.h"
#include "audios/live/QtAudiosSocketFactory.h"
#include "audios/summary/ImportedAudioSummarizer.h"
#include "audios/summary/ImportedAudioSummary.h"
#include "audios/sync/AudiosSyncer.h"
#include "audios/views/AudiosSyncIntro.h"
#include "core/AppFolders.h"
#include "core/Endpoints.h"
#include "core/Settings.h"
#include "core/SlotInventory.h"
#include "dictation/pipeline/SharedAudioArchive.h"
#include "history/LifetimeSyncer.h"
#include "history/TranscriptionHistoryStore.h"
#include "platform/AudioTools.h"
#include "platform/Facility.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "uikit/QVToastCenter.h"

namespace {
// The account's view of the audios syncer, for the sign-out and the switch of identity.
class SyncerForAccount final : public AccountAudiosSync {
public:
    explicit SyncerForAccount(std::shared_ptr<AudiosSyncer> syncer)
        : m_syncer(std::move(syncer))
    {
    }
    void beginIdentitySwitch() override { m_syncer->beginIdentitySwitch(); }
    void pushPendingChanges(double limitSeconds) override { m_syncer->pushPendingChanges(limitSeconds); }

private:
    std::shared_ptr<AudiosSyncer> m_syncer;
};

// The account the program signed in, on this device's lifetime identifier, with its data folder.
class SignedInAudiosSyncAccount final : public AudiosSyncAccount {
public:
    [[nodiscard]] std::optional<QString> token() const override { return authToken(); }
    [[nodiscard]] QString identity() const override { return readSetting(SettingsKeys::authEmail).toLower(); }
    [[nodiscard]] QString deviceID() const override
    {
        return LifetimeSyncer::lifetimeDeviceID(UserDefaults::standard());
    }
    [[nodiscard]] QString storageDir() const override { return userDataDirectory(); }
};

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

// Summaries come from the backend's cleanup endpoint and are stored on the import by the syncer.
std::shared_ptr<ImportedAudioSummarizer> ProductionAudiosServices::makeSummarizer(std::shared_ptr<AudiosSyncer> syncer)
{
    ImportedAudioSummarizer::Config c;
    c.cloudCleanupOn = [] { return readSetting(SettingsKeys::cleanupCloud); };
    c.token = [] { return authToken(); };
    c.dictationLanguage = [] { return dictationLanguage(); };
    c.request = [](const QString& prompt, const QString& token) {
        QUrl url = apiBaseURL();
        url.setPath(QStringLiteral("/api/clean"));
        return ImportedAudioSummary::requestCloudSummary(url, prompt, token);
    };
    c.store = [syncer](const QString& id, const QString& text, const QString& title) {
        syncer->setImportSummary(id, text, title);
    };
    c.toastSuccess = [](const QString& text) { QVToastCenter::shared().showToast(text, QVToastCenter::Kind::success); };
    return std::make_shared<ImportedAudioSummarizer>(std::move(c));
}

std::shared_ptr<AudiosSyncer> ProductionAudiosServices::makeSyncer(std::shared_ptr<TranscriptionHistoryStore> history)
{
    auto& defaults = UserDefaults::standard();
    AudiosSyncer::Config c;
    c.transport = std::make_shared<HttpAudiosTransport>(std::chrono::seconds(60));
    c.baseURL = apiBaseURL();
    c.account = std::make_shared<SignedInAudiosSyncAccount>();
    c.syncSwitch = std::make_shared<DefaultsAudiosSyncSwitch>(defaults);
    c.history = history.get();
    c.archive = &sharedAudioArchive();
    c.defaults = &defaults;
    c.audioTools = Facility<AudioTools>::get();
    SlotAudit::check(c.slotInventory(),
        { { "now", "the syncer's own clock, the system's" },
            { "armTimer", "the syncer's work queue arms its own timers" } });
    // The syncer follows the history by address: its deleter keeps the history until the syncer is gone.
    return std::shared_ptr<AudiosSyncer>(
        new AudiosSyncer(std::move(c)), [history = std::move(history)](AudiosSyncer* syncer) { delete syncer; });
}

ProductionAudiosServices::ProductionAudiosServices(
    std::shared_ptr<TranscriptionHistoryStore> history, std::shared_ptr<AudiosSyncer> syncer)
    : m_history(std::move(history))
    , m_syncer(std::move(syncer))
{
    auto& defaults = UserDefaults::standard();
    AccountAudiosSync::setShared(std::make_shared<SyncerForAccount>(m_syncer));
    m_summarizer = makeSummarizer(m_syncer);
    ImportedAudioSummarizer::setShared(m_summarizer);
    m_intro = std::make_unique<AudiosSyncIntro>(
        defaults, [] { return !authToken().value_or(QString()).isEmpty(); }, m_syncer, AudiosSyncIntro::dialog());
}

ProductionAudiosServices::~ProductionAudiosServices() = default;

void ProductionAudiosServices::startAudiosSync()
{
    m_syncer->applySyncIdentity(false);
    m_syncer->scheduleSync(3);
    m_live = makeLive(m_syncer);
    AudiosLive::setShared(m_live);
    // On the thread that changed the state, as the channel expects; one channel at a time hears it.
    QObject::disconnect(m_liveState);
    m_liveState = QObject::connect(
        m_syncer.get(), &AudiosSyncer::syncStateChanged, m_syncer.get(),
        [live = std::weak_ptr<AudiosLive>(m_live)] {
            if (const auto channel = live.lock())
                channel->syncStateChanged();
        },
        Qt::DirectConnection);
    m_live->connectLive();
}

// The live channel opens while the syncer could run, and asks it for a run when the backend announces a change.
std::shared_ptr<AudiosLive> ProductionAudiosServices::makeLive(std::shared_ptr<AudiosSyncer> syncer)
{
    AudiosLive::Config c;
    c.factory = std::make_shared<QtAudiosSocketFactory>();
    c.scheduler = std::make_shared<DispatchAudiosLiveScheduler>();
    c.url = audiosLiveURL();
    c.gate = [syncer]() -> std::optional<AudiosLiveGate> {
        const auto context = syncer->makeRunContext();
        if (const auto* run = std::get_if<AudiosSyncer::RunContext>(&context))
            return AudiosLiveGate { run->token, run->identity };
        return std::nullopt;
    };
    c.cursorEpoch = [syncer] { return syncer->cursorEpoch(); };
    c.device = [] { return LifetimeSyncer::lifetimeDeviceID(UserDefaults::standard()); };
    c.onPull = [syncer] { syncer->scheduleSync(0); };
    return AudiosLive::make(std::move(c));
}

void ProductionAudiosServices::showAudiosSyncIntro()
{
    m_intro->show();
}

void ProductionAudiosServices::applySyncIdentity()
{
    m_syncer->applySyncIdentity(true);
}

void ProductionAudiosServices::stopAudiosSync()
{
    // The live channel first: its events start sync runs.
    if (m_live)
        m_live->shutdown();
    m_syncer->shutdown();
}
