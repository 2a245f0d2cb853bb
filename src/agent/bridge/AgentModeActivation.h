#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class AgentBridgeServer;
class DispatchQueue;
class UserDefaults;

// Brings agent mode in line with the user's switch and with what is on disk: refreshes the
// installed scripts, repairs drifted hook registrations at launch, starts or stops the bridge, and
// on the main thread starts or stops what shows agents (the card and the voice shortcut).
class AgentModeActivation final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentModeActivation)
public:
    enum class Result { off, waiting, connected, bridgeFailed };

    struct Locations {
        QString home;
        QString hooksFolder;
        [[nodiscard]] QString claudeSettings() const;
        [[nodiscard]] QString codexHooks() const;
        [[nodiscard]] QString codexConfig() const;
        [[nodiscard]] QString hookScript() const;
        [[nodiscard]] QString codexLauncher() const;
        [[nodiscard]] QString codexLink() const;
        [[nodiscard]] QString codexKeptLink() const;
    };
    struct AlignFlags {
        bool claude = false;
        bool codex = false;
    };

    // bridge: the server agent mode starts and stops; defaults: the settings store its switch is read from.
    AgentModeActivation(AgentBridgeServer& bridge, const UserDefaults& defaults, QObject* parent = nullptr);
    ~AgentModeActivation() override;

    // The one call for the application's launch (realign true) and for the settings window after it
    // connected or disconnected an agent (realign false). Reads the switch, does the file work and the
    // bridge on a background queue, then applies the result on the main thread. Returns at once.
    void refreshAgentMode(bool realign);

    // Where the files are: the user's home and the "hooks" folder of the application's data folder.
    static Locations defaultLocations();
    // The "agentBridge" switch of the store (default on).
    static bool agentBridgeSetting(const UserDefaults& defaults);

    static bool agentHooksInstalled(const Locations& locations);
    static AlignFlags alignInstalledHooks(const QString& claudeSettings, const QString& codexHooks,
        const QString& codexConfig, const QString& scriptPath);
    // The background step; the bridge description of a failed start lands in failure.
    static Result applyAgentMode(
        bool enabled, bool realign, const Locations& locations, AgentBridgeServer& bridge, QString* failure = nullptr);
    // The main-thread step.
    void applyAgentConnection(Result result, const QString& failure = {});

    [[nodiscard]] bool connectedApplied() const { return m_connectedApplied; }
    [[nodiscard]] AgentBridgeServer& bridge() const { return m_bridge; }

    // Override for tests.
    std::optional<Locations> locations;

Q_SIGNALS:
    // Agent mode came on with a running bridge, or went off: what shows agents (the card, the voice-to-agent
    // shortcut) starts or stops with it. Told on the main thread, once per change.
    void agentModeConnected();
    void agentModeDisconnected();
    // The bridge could not start: agents cannot reach the program; the description says why.
    void bridgeFailed(const QString& description);
    // A refresh finished its main-thread step.
    void applied(AgentModeActivation::Result result);

private:
    AgentBridgeServer& m_bridge;
    const UserDefaults& m_defaults;
    bool m_connectedApplied = false;
    std::unique_ptr<DispatchQueue> m_queue;
};
