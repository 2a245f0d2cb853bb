/*
 * Builds the widgets that the main window is put together from: the section pages, the assistant
 * and the notice of model downloads. A page request is compared with the known sections in turn
 * and returns at the match, so the placeholder at the end serves only the remaining ones. Each
 * page request makes a new widget under the parent given, over the objects shared through the
 * members.
 */
#include "app/wiring/ProgramMainWindowParts.h"

#include "platform/Clock.h"

#include "app/wiring/HistoryLearningObjects.h"
#include "app/wiring/MainWindowPages.h"
#include "assistant/AssistantChatPanel.h"
#include "engines/Cleaner.h"
#include "audios/views/AudiosSectionView.h"
#include "insights/InsightsView.h"
#include "mainwindow/SectionPlaceholderPage.h"
#include "mainwindow/home/DictationHomeView.h"
#include "onboarding/ModelDownloadNotice.h"
#include "onboarding/OnboardingModels.h"
#include "personalization/StoredStylePack.h"
#include "personalization/sections/DictionarySectionView.h"
#include "personalization/sections/SnippetsSectionView.h"
#include "personalization/sections/StyleSectionView.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

// A missing screens becomes a NullNotchedScreen, so notchedScreen() does not return null. The
// condition is read before the chosen branch moves the pointer.
ProgramMainWindowParts::ProgramMainWindowParts(std::shared_ptr<const HistoryLearningObjects> objects,
    std::shared_ptr<const AccountObjects> account, std::shared_ptr<AudiosSyncer> syncer,
    std::shared_ptr<ImportedAudioSummarizer> summarizer, std::shared_ptr<const NotchedScreen> screens)
    : m_objects(std::move(objects))
    , m_account(std::move(account))
    , m_syncer(std::move(syncer))
    , m_summarizer(std::move(summarizer))
    , m_screens(screens ? std::move(screens) : std::make_shared<NullNotchedScreen>())
    , m_stylePack(std::make_shared<StoredStylePack>())
{
}

// The history and learning objects are dereferenced for each real page, and the account for the
// dictation and audios pages, so neither may be null. The syncer and the summarizer are passed on
// unchecked, as they may be missing. The routing in sections is used by the dictation page alone.
QWidget* ProgramMainWindowParts::page(MainSection section, std::shared_ptr<MainSectionRouting> sections, QWidget* parent)
{
    // Each section's page joins here when its subsystem lands.
    if (section == MainSection::dictation)
        return new DictationHomeView(
            MainWindowPages::homeServices(*m_objects, *m_account, std::move(sections)), std::nullopt, parent);
    if (section == MainSection::insights)
        return new InsightsView(std::nullopt, true,
            InsightsView::Services::program(
                InsightsLoader::of(m_objects->stores), *m_objects->defaults, Scheduler::main()),
            parent);
    if (section == MainSection::audios)
        return new AudiosSectionView(MainWindowPages::audiosServices(*m_objects, *m_account, m_syncer, m_summarizer), parent);
    if (section == MainSection::dictionary)
        return new DictionarySectionView(
            *m_objects->defaults, Scheduler::main(), MainWindowPages::dictionaryRoles(), std::nullopt, parent);
    if (section == MainSection::snippets)
        return new SnippetsSectionView(*m_objects->defaults, std::nullopt, parent);
    // The style pages made here share one pack view, while each gets a StoredPacks of its own.
    if (section == MainSection::style)
        return new StyleSectionView(
            m_stylePack, std::make_shared<StoredPacks>(), *m_objects->defaults, Scheduler::main(),
            [engines = m_objects->engines](const QString& text, const QString& instruction) {
                // The lambda holds its own copy of engines, so the page can call it without
                // reaching back into this object.
                return Cleaner::transform(*engines, text, instruction);
            },
            parent);
    return new SectionPlaceholderPage(section, parent);
}

QWidget* ProgramMainWindowParts::assistant(std::shared_ptr<MainNavigator> navigator, QWidget* parent)
{
    return AssistantOverlay::overMainWindow(std::move(navigator), parent, *m_objects->defaults, Scheduler::main());
}

QWidget* ProgramMainWindowParts::modelDownloadNotice(QWidget* parent)
{
    auto* notice = new ModelDownloadNotice(BackgroundModelDownloads::current(), parent);
    // The order is left, top, right, bottom: 24 at each side, nothing above and 12 below.
    notice->setContentsMargins(24, 0, 24, 12);
    return notice;
}
