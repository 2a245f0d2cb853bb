/*
 * Builds the audio sync with its intro and passes the application's calls on to them. The
 * constructor fills a config, moves it into one syncer and gives that same object to the shared
 * slot and to the intro. The providers are callbacks that look up token, settings and folder when
 * asked, so a later change is seen without a rebuild; the base URL is read just once.
 */
#include "app/AudiosServices.h"

#include "account/AuthTokenStore.h"
#include "audios/sync/AudiosSyncer.h"
#include "audios/views/AudiosSyncIntro.h"
#include "core/AppFolders.h"
#include "core/Endpoints.h"
#include "core/Settings.h"
#include "dictation/pipeline/PipelineServices.h"
#include "history/LifetimeSyncer.h"
#include "history/TranscriptionHistoryStore.h"
#include "platform/AudioTools.h"
#include "platform/Facility.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

namespace {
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

std::shared_ptr<AudiosServices> AudiosServices::makeProduction()
{
    return std::make_shared<ProductionAudiosServices>();
}

ProductionAudiosServices::ProductionAudiosServices()
{
    auto& defaults = UserDefaults::standard();
    AudiosSyncer::Config c;
    c.transport = std::make_shared<HttpAudiosTransport>(std::chrono::seconds(60));
    c.baseURL = apiBaseURL();
    c.tokenProvider = [] { return authToken(); };
    c.deviceProvider = [] { return LifetimeSyncer::lifetimeDeviceID(UserDefaults::standard()); };
    c.enabledProvider = [] { return defaultsBool(QStringLiteral("audioSyncEnabled"), true); };
    c.consentProvider = [] { return UserDefaults::standard().boolValue(QStringLiteral("audiosSyncIntroAnswered")); };
    // Writes the key that enabledProvider reads, so a switch made through the syncer shows at its
    // next check.
    c.setEnabled = [](bool on) { UserDefaults::standard().set(QStringLiteral("audioSyncEnabled"), on); };
    c.identityProvider = [] {
        // Lower-cased so that spellings differing only in case give one identity; with no stored
        // email it is an empty string.
        return UserDefaults::standard().stringValue(QStringLiteral("authEmail")).value_or(QString()).toLower();
    };
    c.storageDirProvider = [] { return userDataDirectory(); };
    // Plain addresses, not ownership: the history, the archive and the defaults must outlive the
    // syncer.
    c.history = &TranscriptionHistoryStore::shared();
    c.archive = &sharedAudioArchive();
    c.defaults = &defaults;
    c.convertToM4A = [](const QString& source, const QString& destination, QString* error) {
        const AudioTools::Result result = Facility<AudioTools>::get()->encodeAac(source, destination, 64000);
        // error may be null, and a successful conversion leaves it untouched.
        if (!result.ok && error)
            *error = result.message;
        return result.ok;
    };
    // The shared player decodes whatever ffmpeg reads: a file with a duration plays.
    c.isPlayable
        = [](const QString& path) { return Facility<AudioTools>::get()->durationSeconds(path).value_or(0) > 0; };
    // The config is moved away here, so each field has to be set above this line.
    m_syncer = std::make_shared<AudiosSyncer>(std::move(c));
    AudiosSyncer::setShared(m_syncer);
    // A missing token and an empty one both make the check passed here answer false.
    m_intro = std::make_unique<AudiosSyncIntro>(
        defaults, [] { return !authToken().value_or(QString()).isEmpty(); }, m_syncer, AudiosSyncIntro::dialog());
}

ProductionAudiosServices::~ProductionAudiosServices() = default;

void ProductionAudiosServices::startAudiosSync()
{
    // The identity is applied before anything is scheduled, so the sync asked for next already has
    // it.
    m_syncer->applySyncIdentity(false);
    m_syncer->scheduleSync(3);
}

void ProductionAudiosServices::showAudiosSyncIntro()
{
    m_intro->show();
}

void ProductionAudiosServices::applySyncIdentity()
{
    m_syncer->applySyncIdentity(true);
}
