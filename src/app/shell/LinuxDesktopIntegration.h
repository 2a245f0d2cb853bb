#pragma once

#include "app/shell/DesktopIntegration.h"

class LinuxDesktopIntegration final : public DesktopIntegration {
public:
    void openUrl(const QUrl& url) override;
    bool openSoundSettings() override;
    void explain(const QString& title, const QString& text) override;
    bool microphoneAccessible() override;
    bool accessibilityUsable() override;
};
