#pragma once

#include <QString>
#include <QUrl>

#include <memory>

// What the delegate asks of the desktop: opening links and settings, explaining, and the two launch checks.
class DesktopIntegration {
public:
    virtual ~DesktopIntegration() = default;
    virtual void openUrl(const QUrl& url) = 0;
    // False when the desktop has no sound settings program.
    virtual bool openSoundSettings() = 0;
    // A modal explanation with one button.
    virtual void explain(const QString& title, const QString& text) = 0;
    // Linux gates neither: these say whether the program can record and reach other applications here.
    // microphoneAccessible may wait for the sound server: call it off the main thread.
    [[nodiscard]] virtual bool microphoneAccessible() = 0;
    [[nodiscard]] virtual bool accessibilityUsable() = 0;

    [[nodiscard]] static std::shared_ptr<DesktopIntegration> makeNull();
};
