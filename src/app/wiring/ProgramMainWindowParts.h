#pragma once

#include "mainwindow/MainWindowParts.h"

struct AccountObjects;
class AudiosSyncer;
class ImportedAudioSummarizer;
class NotchedScreen;
class StylePackView;
struct HistoryLearningObjects;

// The main window's parts as this build has them: the section pages over the history, learning and account
// objects and the audios syncer and summarizer the program's start built (no syncer: the audios section has no
// sync, its imports stay empty; no summarizer: summaries are offered disabled), the assistant and the model downloads'
// notice. A section whose page is not part of the build shows the page that says so. The notes about the notch follow
// the screens given (none: no notch, logged).
class ProgramMainWindowParts final : public MainWindowParts {
public:
    ProgramMainWindowParts(std::shared_ptr<const HistoryLearningObjects> objects,
        std::shared_ptr<const AccountObjects> account, std::shared_ptr<AudiosSyncer> syncer,
        std::shared_ptr<ImportedAudioSummarizer> summarizer = nullptr,
        std::shared_ptr<const NotchedScreen> screens = nullptr);

    [[nodiscard]] QWidget* page(MainSection section, std::shared_ptr<MainSectionRouting> sections, QWidget* parent)
        override;
    [[nodiscard]] QWidget* assistant(std::shared_ptr<MainNavigator> navigator, QWidget* parent) override;
    [[nodiscard]] QWidget* modelDownloadNotice(QWidget* parent) override;
    [[nodiscard]] std::shared_ptr<const NotchedScreen> notchedScreen() const override { return m_screens; }

private:
    std::shared_ptr<const HistoryLearningObjects> m_objects;
    std::shared_ptr<const AccountObjects> m_account;
    std::shared_ptr<AudiosSyncer> m_syncer;
    std::shared_ptr<ImportedAudioSummarizer> m_summarizer;
    std::shared_ptr<const NotchedScreen> m_screens;
    // The installed style pack, which the style section's imported tone resolves against.
    std::shared_ptr<const StylePackView> m_stylePack;
};
