#include "app/wiring/MainWindowPages.h"

#include "account/AuthSession.h"
#include "app/shell/AccountObjects.h"
#include "app/wiring/HistoryLearningObjects.h"
#include "app/wiring/ProgramDictionaryAccount.h"
#include "app/wiring/ProgramDictionaryDesktop.h"
#include "audios/views/AudiosSectionView.h"
#include "audios/views/AudiosSignIn.h"
#include "audios/views/RecordAudioFiles.h"
#include "dictation/AudioArchive.h"
#include "dictation/AudioRecorder.h"
#include "dictation/pipeline/DictationReprocessor.h"
#include "dictation/pipeline/HistoryDictationRecords.h"
#include "dictation/pipeline/PipelineServices.h"
#include "dictation/pipeline/SharedAudioArchive.h"
#include "history/LifetimeStatsStore.h"
#include "insights/InsightsView.h"
#include "mainwindow/MainSectionRouting.h"
#include "mainwindow/SectionPlaceholderPage.h"
#include "mainwindow/home/DictationHomeServices.h"
#include "mainwindow/home/DictationHomeView.h"
#include "mainwindow/home/HomeAudioPlaying.h"
#include "personalization/sections/DictionarySectionView.h"
#include "personalization/sections/ServerTeamBackend.h"
#include "personalization/sections/SnippetsSectionView.h"
#include "personalization/sections/StyleSectionView.h"
#include "platform/AudioTools.h"

#include "platform/Facility.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"

#include <QPointer>

#include "core/SlotInventory.h"

#include <thread>

namespace {

AudioArchive::RecordRef archiveRef(const TranscriptionRecord& record)
{
    return { record.id, record.audioFile };
}

// The program's account session, and its browser sign-in.
class SessionAudiosSignIn final : public AudiosSignIn {
public:
    SessionAudiosSignIn(std::shared_ptr<AuthSession> session, LoginRouter router)
        : m_session(std::move(session))
        , m_router(std::move(router))
    {
    }
    [[nodiscard]] bool signedIn() const override { return m_session->user().has_value(); }
    void openSignIn() override { m_router.openSignIn(); }

private:
    std::shared_ptr<AuthSession> m_session;
    LoginRouter m_router;
};

// A stored dictation transcribed again through the dictation road's own recognizer and transforms.
DictationHomeServices::Reprocess reprocessing(std::shared_ptr<DictationRecords> records)
{
    // The re-run never records: the recorder only completes the services' signature.
    static AudioRecorder recorder;
    auto parts = std::make_shared<DictationReprocessor::Parts>();
    parts->services = PipelineServices::production(recorder, std::move(records));
    parts->audioFile = [](const TranscriptionRecord& record) { return sharedAudioArchive().audioURL(archiveRef(record)); };
    parts->decodeToWAV = [](const QString& source, const QString& wav) -> std::optional<QString> {
        if (const auto error = sharedAudioArchive().decodeToWAV(source, wav))
            return error->description;
        return std::nullopt;
    };
    return [parts](const TranscriptionRecord& record) -> std::variant<TranscriptionRecord, QString> {
        auto outcome = DictationReprocessor::reprocessDictation(*parts, record);
        if (const auto* error = std::get_if<DictationReprocessor::Error>(&outcome))
            return error->failure ? DictationReprocessor::userText(*error->failure) : error->description;
        return std::get<TranscriptionRecord>(std::move(outcome));
    };
}

} // namespace

DictationHomeServices MainWindowPages::homeServices(
    const HistoryLearningObjects& objects, const AccountObjects& account, std::shared_ptr<MainSectionRouting> sections)
{
    DictationHomeServices services
        = DictationHomeServices::shared(HomeAudioPlaying::makeReal(objects.player), account.session.get());
    services.history = objects.stores.history.get();
    services.localStats = [stats = objects.stores.stats] { return stats->snapshot(); };
    services.audioURL = [](const TranscriptionRecord& record) { return sharedAudioArchive().audioURL(archiveRef(record)); };
    services.deleteAudio = [](const TranscriptionRecord& record) { sharedAudioArchive().deleteAudio(archiveRef(record)); };
    services.audioTools = Facility<AudioTools>::get();
    services.reprocess = reprocessing(objects.records);
    services.sections = std::move(sections);
    SlotAudit::check(services.slotInventory());
    return services;
}

// The audios section on the shared history, archive, syncer and player.
AudiosSectionServices MainWindowPages::audiosServices(const HistoryLearningObjects& objects,
    const AccountObjects& account, std::shared_ptr<AudiosSyncer> syncer, std::shared_ptr<ImportedAudioSummarizer> summarizer)
{
    const DictationHomeServices home
        = DictationHomeServices::shared(HomeAudioPlaying::makeReal(objects.player), account.session.get());
    AudiosSectionServices services;
    services.history = objects.stores.history.get();
    services.syncer = std::move(syncer);
    services.summarizer = std::move(summarizer);
    services.signIn = std::make_shared<SessionAudiosSignIn>(account.session, account.loginRouter());
    services.toasts = home.toasts;
    services.clipboard = home.clipboard;
    services.audioFiles = std::make_shared<ArchiveRecordAudioFiles>(sharedAudioArchive());
    services.audioTools = Facility<AudioTools>::get();
    services.runSavePanel = home.runSavePanel;
    services.player = home.player;
    services.defaults = &UserDefaults::standard();
    services.background = [](QObject* context, std::function<std::function<void()>()> work) {
        std::thread([context = QPointer<QObject>(context), work = std::move(work)] {
            std::function<void()> finish = work();
            if (QObject* target = context.data())
                onMain(target, std::move(finish));
        }).detach();
    };
    SlotAudit::check(services.slotInventory());
    return services;
}

DictionaryModel::Roles MainWindowPages::dictionaryRoles()
{
    DictionaryModel::Roles roles { std::make_shared<ServerTeamBackend>(TeamDictionaryClient::baseURL()),
        std::make_shared<ProgramDictionaryAccount>(), std::make_shared<ProgramDictionaryDesktop>() };
    SlotAudit::check(roles.slotInventory());
    return roles;
}

namespace MainWindowPages {

MainPageFactory factory(std::shared_ptr<const HistoryLearningObjects> objects,
    std::shared_ptr<const AccountObjects> account, std::shared_ptr<AudiosSyncer> syncer,
    std::shared_ptr<ImportedAudioSummarizer> summarizer)
{
    return [objects, account, syncer, summarizer](
               MainSection section, std::shared_ptr<MainSectionRouting> sections, QWidget* parent) -> QWidget* {
        // Each section's page joins here when its subsystem lands.
        if (section == MainSection::dictation)
            return new DictationHomeView(homeServices(*objects, *account, std::move(sections)), std::nullopt, parent);
        if (section == MainSection::insights)
            return new InsightsView(
                std::nullopt, true, InsightsView::Services::program(InsightsLoader::of(objects->stores)), parent);
        if (section == MainSection::audios)
            return new AudiosSectionView(audiosServices(*objects, *account, syncer, summarizer), parent);
        if (section == MainSection::dictionary)
            return new DictionarySectionView(dictionaryRoles(), std::nullopt, parent);
        if (section == MainSection::snippets)
            return new SnippetsSectionView(std::nullopt, parent);
        if (section == MainSection::style)
            return new StyleSectionView(parent);
        return new SectionPlaceholderPage(section, parent);
    };
}

} // namespace MainWindowPages
