#pragma once

#include "audios/views/AudiosSectionServices.h"
#include "mainwindow/MainWindowHooks.h"
#include "mainwindow/home/DictationHomeServices.h"
#include "personalization/sections/DictionaryModel.h"

#include <memory>

struct AccountObjects;
class AudiosSyncer;
class ImportedAudioSummarizer;
struct HistoryLearningObjects;

// The main window's section pages as this build has them. A section whose page is not part of the
// build shows the page that says so.
namespace MainWindowPages {

// The pages over the history, learning and account objects and the audios syncer and summarizer the program's start
// built (no syncer: the audios section has no sync, its imports stay empty; no summarizer: summaries are offered
// disabled); each page opens other sections through the sections of the window that makes it.
[[nodiscard]] MainPageFactory factory(std::shared_ptr<const HistoryLearningObjects> objects,
    std::shared_ptr<const AccountObjects> account, std::shared_ptr<AudiosSyncer> syncer,
    std::shared_ptr<ImportedAudioSummarizer> summarizer = nullptr);
// The services of the home page, of the audios section and of the dictionary section, as the program gives
// them (checked for empty slots as they are built). The account objects outlive what is built on them.
[[nodiscard]] DictationHomeServices homeServices(const HistoryLearningObjects& objects, const AccountObjects& account,
    std::shared_ptr<MainSectionRouting> sections);
[[nodiscard]] AudiosSectionServices audiosServices(const HistoryLearningObjects& objects, const AccountObjects& account,
    std::shared_ptr<AudiosSyncer> syncer, std::shared_ptr<ImportedAudioSummarizer> summarizer = nullptr);
[[nodiscard]] DictionaryModel::Roles dictionaryRoles();

} // namespace MainWindowPages
