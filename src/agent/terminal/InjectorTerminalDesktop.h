#pragma once

#include "agent/terminal/TerminalDesktop.h"

#include <memory>

class DesktopApplications;
class FrontmostApplication;
class Injector;

// The desktop as the program sees it: the frontmost application's identity (the one the injector checks
// against), the applications of the window list, raising through the window manager, and typing through the
// injector.
class InjectorTerminalDesktop final : public TerminalDesktop {
public:
    InjectorTerminalDesktop(std::shared_ptr<FrontmostApplication> frontmost,
        std::shared_ptr<DesktopApplications> applications, std::shared_ptr<Injector> injector);

    bool isAvailable() const override;
    QString unavailableReason() const override;
    std::optional<Application> frontmostApplication() override;
    std::optional<Application> runningApplication(qint32 pid) override;
    // A macOS bundle identifier also finds the application by its Linux ids.
    std::optional<Application> runningApplication(const QString& bundleID) override;
    bool activate(const Application& application, bool allWindows) override;
    std::optional<QString> injectionBlock(const std::optional<QString>& expectedBundleID) override;
    std::optional<QString> typeText(const QString& line, const std::optional<QString>& expectedBundleID) override;
    std::optional<QString> postKeyStroke(Key key) override;

    [[nodiscard]] const std::shared_ptr<FrontmostApplication>& frontmost() const { return m_frontmost; }
    [[nodiscard]] const std::shared_ptr<DesktopApplications>& applications() const { return m_applications; }
    [[nodiscard]] const std::shared_ptr<Injector>& injector() const { return m_injector; }

private:
    std::shared_ptr<FrontmostApplication> m_frontmost;
    std::shared_ptr<DesktopApplications> m_applications;
    std::shared_ptr<Injector> m_injector;
};
