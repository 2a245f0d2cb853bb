/*
 * Decides whether agents can reach the program and carries that decision from disk to the main
 * thread. refreshAgentMode reads the switch and queues applyAgentMode, which checks the
 * registrations, refreshes the scripts and starts or stops the bridge in the background; its
 * result returns to applyAgentConnection, which emits the signals. Hook entries are recognised by
 * the script path, so each step must be given the same one. The bridge is used through a plain
 * pointer on the queue and has to outlive the work queued there.
 */
#include "agent/bridge/AgentModeActivation.h"

#include "core/SettingsKeys.h"

#include "agent/bridge/AgentBridgeServer.h"
#include "agent/bridge/AgentHooksInstaller.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "core/AppFolders.h"
#include "core/Settings.h"

#include <QDir>
#include <QPointer>

namespace {
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A file that cannot be read gives empty text, which the callers treat as having no notify line.
QString readConfigText(const QString& path)
{
    const auto bytes = readWholeFile(path);
    return bytes ? QString::fromUtf8(*bytes) : QString();
}
} // namespace

// The agents' settings and the Codex links are looked up under home, the script and launcher under
// hooksFolder, so replacing these two folders redirects all the paths.
QString AgentModeActivation::Locations::claudeSettings() const
{
    return AgentHooksInstaller::claudeSettingsPath(home);
}
QString AgentModeActivation::Locations::codexHooks() const
{
    return AgentHooksInstaller::codexHooksPath(home);
}
QString AgentModeActivation::Locations::codexConfig() const
{
    return AgentHooksInstaller::codexConfigPath(home);
}
QString AgentModeActivation::Locations::hookScript() const
{
    return QDir(hooksFolder).filePath(AgentHooksInstaller::hookScriptName);
}
QString AgentModeActivation::Locations::codexLauncher() const
{
    return QDir(hooksFolder).filePath(AgentHooksInstaller::launcherName);
}
QString AgentModeActivation::Locations::codexLink() const
{
    return AgentHooksInstaller::codexLinkPath(home);
}
QString AgentModeActivation::Locations::codexKeptLink() const
{
    return AgentHooksInstaller::codexKeptLinkPath(home);
}

AgentModeActivation::AgentModeActivation(AgentBridgeServer& bridge, const UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_bridge(bridge)
    , m_defaults(defaults)
    , m_queue(std::make_unique<DispatchQueue>(QStringLiteral("quenvale.agentmode")))
{
}

// Defined here because the header only forward-declares DispatchQueue, and destroying the
// unique_ptr needs the complete type.
AgentModeActivation::~AgentModeActivation() = default;

AgentModeActivation::Locations AgentModeActivation::defaultLocations()
{
    return { homeDirectory(), QDir(appSupportDirectory()).filePath(QStringLiteral("hooks")) };
}

bool AgentModeActivation::agentBridgeSetting(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::agentBridge);
}

// One registration is enough: Claude's hooks, Codex's hooks or the old notify line. Without the
// last, a setup that has only that line would count as not installed and would never reach the
// step that converts it.
bool AgentModeActivation::agentHooksInstalled(const Locations& locations)
{
    const QString script = locations.hookScript();
    if (AgentHooksInstaller::hasOwnHooks(readWholeFile(locations.claudeSettings()), script)
        || AgentHooksInstaller::hasOwnHooks(readWholeFile(locations.codexHooks()), script))
        return true;
    return AgentHooksInstaller::hasNotifyLine(readConfigText(locations.codexConfig()), script);
}

// Touches only agents that already have an entry of the program, so it never registers one the
// user has not connected. The flags say what was found before the rewriting, not whether a write
// succeeded.
AgentModeActivation::AlignFlags AgentModeActivation::alignInstalledHooks(
    const QString& claudeSettings, const QString& codexHooks, const QString& codexConfig, const QString& scriptPath)
{
    AlignFlags flags;
    const auto claude = readWholeFile(claudeSettings);
    flags.claude = AgentHooksInstaller::hasOwnHooks(claude, scriptPath);
    if (flags.claude && !AgentHooksInstaller::claudeHooksAligned(claude, scriptPath))
        AgentHooksInstaller::writeClaudeHooks(claudeSettings, scriptPath, true);

    const auto codex = readWholeFile(codexHooks);
    const bool codexHas = AgentHooksInstaller::hasOwnHooks(codex, scriptPath);
    const bool notify = AgentHooksInstaller::hasNotifyLine(readConfigText(codexConfig), scriptPath);
    if (codexHas) {
        // Entries that already match are left alone, which spares the user's file a needless
        // rewrite.
        if (!AgentHooksInstaller::codexHooksAligned(codex, scriptPath))
            AgentHooksInstaller::writeCodexHooks(codexHooks, scriptPath);
    } else if (notify) {
        // Codex is registered by the old notify line alone, so its entries are added to the hooks
        // file before that line is taken out below.
        AgentHooksInstaller::writeCodexHooks(codexHooks, scriptPath);
    }
    if (notify) {
        if (const auto bytes = readWholeFile(codexConfig)) {
            const QString oldText = QString::fromUtf8(*bytes);
            // Goes on only if the text converts back to the very same bytes. Invalid UTF-8 would
            // not: a stray 0xFF decodes to U+FFFD and would be written back as three other bytes,
            // changing parts of the file that have nothing to do with the notify line.
            if (oldText.toUtf8() == *bytes) {
                const QString newText = AgentHooksInstaller::removeNotifyLine(oldText, scriptPath);
                if (newText != oldText)
                    AgentHooksInstaller::replaceFileKeepingBackup(codexConfig, bytes, newText.toUtf8());
            }
        }
    }
    // Uses the values read at the start, so a setup just moved off the notify line still counts as
    // Codex and gets its launcher activated by applyAgentMode.
    flags.codex = codexHas || notify;
    return flags;
}

AgentModeActivation::Result AgentModeActivation::applyAgentMode(
    bool enabled, bool realign, const Locations& locations, AgentBridgeServer& bridge, QString* failure)
{
    const bool installed = agentHooksInstalled(locations);
    // Scripts are written only with the switch on and an agent registered. In the other cases the
    // files stay as they are, registrations included, and just the bridge stops.
    if (enabled && installed) {
        AgentHooksInstaller::installHookScript(locations.hookScript());
        AgentHooksInstaller::installCodexLauncher(locations.codexLauncher());
        if (realign) {
            const AlignFlags flags = alignInstalledHooks(
                locations.claudeSettings(), locations.codexHooks(), locations.codexConfig(), locations.hookScript());
            if (flags.codex)
                AgentHooksInstaller::activateCodexLauncher(locations.codexLink(), locations.codexKeptLink(),
                    locations.codexLauncher(), AgentHooksInstaller::appCodexExecutable);
            qv::log(QStringLiteral("AGENT hooks: allineati (Claude=") + boolText(flags.claude)
                + QStringLiteral(" Codex=") + boolText(flags.codex) + QStringLiteral(")"));
        }
        // Comes after the file work, so the scripts have been refreshed before the bridge starts.
        // This runs at each successful refresh, also when an earlier one has already started the
        // bridge.
        if (const auto error = bridge.startBridge()) {
            const QString description = error->description();
            qv::log(QStringLiteral("AGENT bridge: avvio fallito — ") + description);
            if (failure)
                *failure = description;
            return Result::bridgeFailed;
        }
        return Result::connected;
    }
    bridge.stopBridge();
    qv::log(QStringLiteral("AGENT modalità: ")
        + (enabled ? QStringLiteral("in attesa di collegamento") : QStringLiteral("spenta")));
    // Waiting means the switch is on but no agent is registered yet; a later refresh, once one is,
    // can move on to connected.
    return enabled ? Result::waiting : Result::off;
}

void AgentModeActivation::applyAgentConnection(Result result, const QString& failure)
{
    requireMainThread("AgentModeActivation::applyAgentConnection");
    // A bridge that did not start leaves agents unreachable: not shown as connected.
    const bool connected = result == Result::connected;
    // Told at each failed attempt, unlike the two signals below, which fire only on a change.
    // Going from connected to a failed start emits bridgeFailed, agentModeDisconnected and
    // applied, in that order.
    if (result == Result::bridgeFailed)
        Q_EMIT bridgeFailed(failure);
    if (connected != m_connectedApplied) {
        // Stored before emitting, so a slot that asks connectedApplied() sees the new state.
        m_connectedApplied = connected;
        if (connected)
            Q_EMIT agentModeConnected();
        else
            Q_EMIT agentModeDisconnected();
    }
    Q_EMIT applied(result);
}

void AgentModeActivation::refreshAgentMode(bool realign)
{
    const bool enabled = agentBridgeSetting(m_defaults);
    // The switch and the paths are read here and captured by value, so the queued work does not
    // touch this object's members.
    const Locations where = locations.value_or(defaultLocations());
    AgentBridgeServer* server = &m_bridge;
    QPointer<AgentModeActivation> self(this);
    m_queue->async([self, enabled, realign, where, server] {
        QString failure;
        const Result result = applyAgentMode(enabled, realign, where, *server, &failure);
        onMain(self.data(), [self, result, failure] {
            // The object may have been destroyed while the file work ran; the result is then
            // dropped.
            if (self)
                self->applyAgentConnection(result, failure);
        });
    });
}
