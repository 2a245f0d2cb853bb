#pragma once

#include "app/wiring/ForwardingWindowControllers.h"

#include <memory>

struct AccountObjects;
class AnalyticsWindowController;
class AudiosSyncer;
class FeedbackWindowController;
class ImportedAudioSummarizer;
struct HistoryLearningObjects;
class MainWindowController;
class NotchedScreen;

// The program's windows with the real main window; the rest go to the windows given (the settings window's
// routing in production, the Null ones by default).
class MainWindowControllers final : public ForwardingWindowControllers {
public:
    // requests: where the window's switch turns the program's global dictation; syncer: the audios section's (none:
    // its imports stay empty); summarizer: its summaries' (none: offered disabled).
    MainWindowControllers(std::shared_ptr<WindowRequests> requests,
        std::shared_ptr<const HistoryLearningObjects> objects, std::shared_ptr<const AccountObjects> account,
        std::shared_ptr<AudiosSyncer> syncer, std::shared_ptr<ImportedAudioSummarizer> summarizer,
        std::shared_ptr<const NotchedScreen> screens,
        std::shared_ptr<WindowControllers> others = WindowControllers::makeNull());
    ~MainWindowControllers() override;

    // The main window, on the one navigator the start built for it.
    [[nodiscard]] MainWindowController& mainWindow() const { return *m_mainWindow; }
    // The insights window, made on its first show.
    [[nodiscard]] AnalyticsWindowController& analytics() const { return *m_analytics; }
    // The feedback window, made on its first show; it goes before the application object.
    [[nodiscard]] FeedbackWindowController& feedback() const { return *m_feedback; }
    // The history and learning objects the pages and the insights window were given.
    [[nodiscard]] const std::shared_ptr<const HistoryLearningObjects>& objects() const { return m_objects; }
    // The account objects the pages were given.
    [[nodiscard]] const std::shared_ptr<const AccountObjects>& account() const { return m_account; }
    // The audios syncer the pages were given.
    [[nodiscard]] const std::shared_ptr<AudiosSyncer>& audiosSyncer() const { return m_syncer; }
    // The summarizer of imported voice notes the pages were given.
    [[nodiscard]] const std::shared_ptr<ImportedAudioSummarizer>& audiosSummarizer() const { return m_summarizer; }

    void showMainWindow() override;
    void showFeedback() override;
    void showAnalytics() override;
    void hideWindowsForSignIn() override;
    void setAssistantOpen(bool open) override;

private:
    std::shared_ptr<const HistoryLearningObjects> m_objects;
    std::shared_ptr<const AccountObjects> m_account;
    std::shared_ptr<AudiosSyncer> m_syncer;
    std::shared_ptr<ImportedAudioSummarizer> m_summarizer;
    std::unique_ptr<MainWindowController> m_mainWindow;
    std::unique_ptr<AnalyticsWindowController> m_analytics;
    std::unique_ptr<FeedbackWindowController> m_feedback;
};
