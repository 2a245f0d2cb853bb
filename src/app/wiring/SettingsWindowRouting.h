#pragma once

#include "app/wiring/ForwardingWindowControllers.h"

#include <memory>

class SettingsWindowController;
class AdminDashboardWindowController;
struct DelegateServices;
class AppDelegate;

// The program's windows with the real settings window: showSettings opens it on the page asked for; the
// admin dashboard opens here too, for an administrator's account; every other window goes to the
// controllers it wraps.
class SettingsWindowRouting final : public ForwardingWindowControllers {
public:
    explicit SettingsWindowRouting(std::shared_ptr<WindowControllers> others);
    ~SettingsWindowRouting() override;

    [[nodiscard]] SettingsWindowController& settings() const { return *m_settings; }

    void showSettings(const QString& page) override;
    void showAdminDashboard() override;
    void hideWindowsForSignIn() override;

    // What the settings pages ask of the program: the delegate's global switch, the engines, the feedback
    // window, the desktop and agent mode.
    static void connectSettingsHost(AppDelegate& delegate);

    // The admin dashboard, made on its first opening; none before.
    [[nodiscard]] AdminDashboardWindowController* adminDashboard() const { return m_adminDashboard.get(); }

private:
    std::unique_ptr<SettingsWindowController> m_settings;
    std::unique_ptr<AdminDashboardWindowController> m_adminDashboard;
};
