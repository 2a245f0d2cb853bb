#pragma once

#include "core/SlotInventory.h"

#include <QObject>
#include <QString>

#include <memory>

class AudioDeviceList;
class CompositorBindings;
class InputMonitor;
class ModelsFolderMover;
class NotchedScreen;
class SettingsAccount;
class SettingsConnectors;
class SettingsDesktop;
class SettingsDialogs;
class SettingsMCP;
class SettingsMCPGuide;
class SettingsNotices;
class SettingsPrivacyData;
class Scheduler;
class UserDefaults;

// What the settings pages ask of the program around them, and what they tell it. The window's owner builds
// one and hands it to the window; the pages ask its roles and emit its signals. Main thread only.
class SettingsHost final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsHost)
public:
    // An empty role gets its Null implementation (logged once).
    struct Roles {
        std::shared_ptr<SettingsDesktop> desktop;
        std::shared_ptr<SettingsDialogs> dialogs;
        std::shared_ptr<SettingsNotices> notices;
        std::shared_ptr<SettingsAccount> account;
        std::shared_ptr<SettingsPrivacyData> privacyData;
        std::shared_ptr<SettingsConnectors> connectors;
        std::shared_ptr<SettingsMCP> mcp;
        std::shared_ptr<SettingsMCPGuide> mcpGuide;
        // Whether a screen has a notch: the appearance page offers the notch home, the agents' explainer names it.
        std::shared_ptr<const NotchedScreen> notchedScreen;
        // The window's one move of the models folder, which outlives the page that starts it (an object, not a
        // role: empty, the host makes its own).
        std::shared_ptr<ModelsFolderMover> modelsMover;
        // The desktop's facilities the pages read: the compositor's key bindings (the General page's lines for
        // them), the input devices (the microphone picker) and the keys the shortcut recorder hears (empty: the
        // platform's Null one, which answers that it is not available).
        std::shared_ptr<CompositorBindings> compositorBindings;
        std::shared_ptr<AudioDeviceList> inputDevices;
        std::shared_ptr<InputMonitor> inputMonitor;

        // The roles the settings window fills itself: its dialogs, the kit's cues and toasts, the account
        // service, the connectors' and the MCP server's requests (copying to no clipboard). The desktop, the privacy
        // data, the connect guide, the screens and the desktop's facilities stay empty.
        [[nodiscard]] static Roles ownRoles();
    };

    // The pages read and write the settings in defaults and keep their pictures' time on scheduler; both outlive
    // the host.
    SettingsHost(
        UserDefaults& defaults, Scheduler& scheduler, Roles roles = Roles::ownRoles(), QObject* parent = nullptr);
    ~SettingsHost() override;

    [[nodiscard]] const Roles& roles() const { return m_roles; }
    [[nodiscard]] UserDefaults& defaults() const { return m_defaults; }
    [[nodiscard]] Scheduler& scheduler() const { return m_scheduler; }
    [[nodiscard]] SettingsDesktop& desktop() const { return *m_roles.desktop; }
    [[nodiscard]] SettingsDialogs& dialogs() const { return *m_roles.dialogs; }
    [[nodiscard]] SettingsNotices& notices() const { return *m_roles.notices; }
    [[nodiscard]] SettingsAccount& account() const { return *m_roles.account; }
    [[nodiscard]] SettingsPrivacyData& privacyData() const { return *m_roles.privacyData; }
    [[nodiscard]] SettingsMCPGuide& mcpGuide() const { return *m_roles.mcpGuide; }
    [[nodiscard]] const std::shared_ptr<const NotchedScreen>& notchedScreen() const { return m_roles.notchedScreen; }
    [[nodiscard]] ModelsFolderMover& modelsMover() const { return *m_roles.modelsMover; }

    // Every role (a Null one counts as empty) and whether each signal has a listener, for the
    // production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const;

Q_SIGNALS:
    // The global dictation switch was flipped (the listener stores the key, posts, applies its effects).
    void globalDictationSwitched(bool on);
    // The dictation shortcut changed: the hot key is registered again from the stored keys.
    void hotkeyChanged();
    void feedbackRequested();
    // The developer page asks for the bar's hint card of a word ("benvenuto", "disconnesso").
    void hintCardRequested(const QString& word);
    // The models folder moved: both local servers stop, and the next transcription and cleanup start them again.
    void localEnginesStopRequested();
    // The agents' files changed: the agent bridge starts or stops accordingly.
    void agentFilesChanged();
    // darkMode was written: the application's look follows at once.
    void appearanceChanged(bool dark);
    // The developer page's tools: the onboarding shown again now, and the local engines restarted.
    void onboardingReplayRequested();
    void enginesRestartRequested();
    // Told by the program to the pages: the browser came back from a connector's page.
    void connectorReturned();

private:
    UserDefaults& m_defaults;
    Scheduler& m_scheduler;
    Roles m_roles;
};
