#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <memory>

// The updater and the what's-new notice.
// Its owner's subsystem provides the real implementation; makeNull() does nothing and answers no.
class UpdaterControl {
public:
    virtual ~UpdaterControl() = default;
    virtual void start(std::function<bool()> isBusy) = 0;
    [[nodiscard]] virtual std::optional<QString> availableVersion() const = 0;
    // The update being downloaded and installed: its version and the percent received so far.
    struct Download {
        QString version;
        int percent = 0;
    };
    [[nodiscard]] virtual std::optional<Download> download() const { return std::nullopt; }
    virtual void offerAvailableUpdate() = 0;
    virtual void checkForUpdates() = 0;
    virtual void showWhatsNew() = 0;
    // After each delivered dictation, its count already added.
    virtual void showFeedbackPromptIfDue() { }

    [[nodiscard]] static std::shared_ptr<UpdaterControl> makeNull();
};
