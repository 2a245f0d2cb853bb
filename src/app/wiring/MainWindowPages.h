#pragma once

#include "audios/views/AudiosSectionServices.h"
#include "dictation/pipeline/DictationReprocessor.h"
#include "mainwindow/home/DictationHomeServices.h"
#include "personalization/sections/DictionaryModel.h"

#include <memory>

class AudioArchive;
class AudioRecorder;
class MainSectionRouting;
struct AccountObjects;
class AudiosSyncer;
class ImportedAudioSummarizer;
class EngineEnvironment;
struct HistoryLearningObjects;

// The services the main window's section pages are built on (ProgramMainWindowParts makes the pages).
namespace MainWindowPages {

// The services of the home page, of the audios section and of the dictionary section, as the program gives
// them (checked for empty slots as they are built). The account objects outlive what is built on them.
[[nodiscard]] DictationHomeServices homeServices(const HistoryLearningObjects& objects, const AccountObjects& account,
    std::shared_ptr<MainSectionRouting> sections);
[[nodiscard]] AudiosSectionServices audiosServices(const HistoryLearningObjects& objects, const AccountObjects& account,
    std::shared_ptr<AudiosSyncer> syncer, std::shared_ptr<ImportedAudioSummarizer> summarizer = nullptr);
[[nodiscard]] DictionaryModel::Roles dictionaryRoles();
// What the home page's retry of a stored dictation runs on: the dictation road's recognizer and transforms over
// the start's records, in the start's engines' environment, and the program's audio archive (checked for empty
// slots as they are built). The recorder converts the clips; it must outlive the parts.
[[nodiscard]] DictationReprocessor::Parts reprocessParts(AudioRecorder& recorder,
    std::shared_ptr<DictationRecords> records, std::shared_ptr<AudioArchive> archive,
    std::shared_ptr<const EngineEnvironment> engines);

} // namespace MainWindowPages
