#pragma once

#include "app/shell/UpdaterControl.h"

#include <functional>
#include <memory>

class EngineControl;
class Updater;
class UserDefaults;

// The real updater behind the delegate's seam: the update checks and install, the what's-new note and
// the feedback prompt. The engine servers are stopped through the delegate's engine control before a
// relaunch. The updater's preferences, the note and the prompt read the store given.
class UpdateServices final : public UpdaterControl {
public:
    UpdateServices(UserDefaults& defaults, std::shared_ptr<EngineControl> engines, std::function<void()> openFeedback);
    ~UpdateServices() override;

    void start(std::function<bool()> isBusy) override;
    [[nodiscard]] std::optional<QString> availableVersion() const override;
    [[nodiscard]] std::optional<Download> download() const override;
    void offerAvailableUpdate() override;
    void checkForUpdates() override;
    void showWhatsNew() override;
    void showFeedbackPromptIfDue() override;

    [[nodiscard]] Updater& updater() const { return *m_updater; }

private:
    UserDefaults& m_defaults;
    std::unique_ptr<Updater> m_updater;
    std::function<void()> m_openFeedback;
};
