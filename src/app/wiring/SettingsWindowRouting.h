#pragma once

#include "app/wiring/ForwardingWindowControllers.h"

#include <functional>
#include <memory>

struct AccountObjects;
struct AdminServices;
struct AgentObjects;
class AdminDashboardWindowController;
class AuthSession;
class DesktopIntegration;
class EngineControl;
class MCPGuidePresenter;
class NotchedScreen;
class SettingsHost;
class SettingsNavigator;
class SettingsPrivacyData;
class SettingsWindowController;
class UserDefaults;
struct DesktopFacilities;

// The program's windows with the real settings window: showSettings opens it on the page asked for; the
// admin dashboard opens here too, for an administrator's account; every other window goes to the
// controllers it wraps.
class SettingsWindowRouting final : public ForwardingWindowControllers {
public:
    // defaults: the settings store the window, its pages and the admin dashboard read and write; desktop: what the
    // pages open links, folders and the sound settings with; account: the session they show and
    // what they open the sign-in with; privacyData: what the data page clears, sends and switches (the program's one
    // history, session sync and audios sync); screens: whether the notch can be the home, which the appearance and
    // agents' pages follow; engines: the local servers the pages stop; agent: the agent mode their agents' files
    // refresh (none: said in the log); facilities: the desktop's clipboard, compositor bindings, input devices and
    // input monitor the pages and the connect guide use. What the pages ask of the program as a whole (the global
    // switch, the engines' restart, the onboarding's replay, the shortcut, the feedback window, the bar's hint card)
    // goes to requests.
    SettingsWindowRouting(UserDefaults& defaults, std::shared_ptr<WindowRequests> requests,
        std::shared_ptr<DesktopIntegration> desktop, std::shared_ptr<const AccountObjects> account,
        std::shared_ptr<SettingsPrivacyData> privacyData, std::shared_ptr<const NotchedScreen> screens,
        std::shared_ptr<EngineControl> engines, std::shared_ptr<const AgentObjects> agent,
        std::shared_ptr<WindowControllers> others, const DesktopFacilities& facilities);
    ~SettingsWindowRouting() override;

    [[nodiscard]] SettingsWindowController& settings() const { return *m_settings; }
    // Which page the window shows: the program's one, which the window and its view follow.
    [[nodiscard]] SettingsNavigator& navigator() const { return *m_navigator; }
    // The program's one connect guide, which the MCP page opens.
    [[nodiscard]] MCPGuidePresenter& guide() const { return *m_guide; }
    // What the pages ask of the program and tell it.
    [[nodiscard]] SettingsHost& host() const { return *m_host; }

    void showSettings(const QString& page) override;
    void showAdminDashboard() override;
    void hideWindowsForSignIn() override;
    void connectorReturned() override;

    // What the admin dashboard is made with: the program's, its developer section's hint cards asked of the program.
    [[nodiscard]] AdminServices adminServices() const;
    // The admin dashboard, made on its first opening; none before.
    [[nodiscard]] AdminDashboardWindowController* adminDashboard() const { return m_adminDashboard.get(); }

private:
    AuthSession& m_session;
    std::shared_ptr<MCPGuidePresenter> m_guide;
    std::unique_ptr<SettingsNavigator> m_navigator;
    std::unique_ptr<SettingsHost> m_host;
    std::unique_ptr<SettingsWindowController> m_settings;
    std::unique_ptr<AdminDashboardWindowController> m_adminDashboard;
    // The bar's hint card that the dashboard's developer section brings out, asked of the program.
    std::function<void(const QString& word)> m_showHintCard;
};
