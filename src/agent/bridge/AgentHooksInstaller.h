#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Puts the hook script (with its socket sender) and the Codex launcher into the program's hooks
// folder, and registers the script in the agents' hook settings: parse, change only the program's
// own entries, write atomically with a backup. Static operations only; failures go to the log.
class AgentHooksInstaller final {
public:
    struct HookSpec {
        QString event;
        std::optional<QString> matcher;
        int timeout = 0;
        std::optional<QString> statusMessage;
    };
    using Bytes = std::optional<QByteArray>;

    static const QList<HookSpec>& claudeHookSpecs();
    static const QList<HookSpec>& codexHookSpecs();
    static inline const QString codexArgument = QStringLiteral("codex-hook");
    static inline const QString hookScriptName = QStringLiteral("qv-hook.sh");
    static inline const QString hookSenderName = QStringLiteral("qv-hook-send");
    static inline const QString launcherName = QStringLiteral("qv-codex-launcher.sh");
    static inline const QString appCodexExecutable
        = QStringLiteral("/Applications/ChatGPT.app/Contents/Resources/codex");

    // Locations under a home folder and a hooks folder.
    static QString claudeSettingsPath(const QString& home);
    static QString codexHooksPath(const QString& home);
    static QString codexConfigPath(const QString& home);
    static QString codexLinkPath(const QString& home);
    static QString codexKeptLinkPath(const QString& home);
    static QString backupPath(const QString& file);

    // Installs the script and, beside it, the socket sender it runs; true when both are in place.
    static bool installHookScript(const QString& destination);
    static bool installCodexLauncher(const QString& destination);
    static bool writeClaudeHooks(const QString& settingsFile, const QString& scriptPath, bool createWhenMissing);
    static bool writeCodexHooks(const QString& hooksFile, const QString& scriptPath);
    static QByteArray removeOwnHooks(const Bytes& document, const QString& scriptPath);
    static bool claudeHooksAligned(const Bytes& document, const QString& scriptPath);
    static bool codexHooksAligned(const Bytes& document, const QString& scriptPath);
    static bool hasOwnHooks(const Bytes& document, const QString& scriptPath);

    // Internal steps, public for tests.
    static QByteArray mergeHooks(const Bytes& document, const QString& scriptPath, const QList<HookSpec>& specs,
        const std::optional<QString>& argument);
    static QString hookCommand(const QString& scriptPath, const std::optional<QString>& argument);
    static QJsonObject hookEntry(const HookSpec& spec, const QString& command);
    static bool isOwnCommand(const QString& command, const QString& scriptPath);
    static std::optional<QJsonArray> removeOwnEntries(const QJsonValue& list, const QString& scriptPath);
    static QByteArray settingsJSONData(const QJsonObject& root);
    static std::optional<QByteArray> hookScriptResource();
    static std::optional<QByteArray> codexLauncherResource();
    static QString hookSenderProgram();

    // Writes newBytes over file unless they equal oldBytes: through a symbolic link to its target,
    // keeping the file's mode, keeping the previous bytes as the backup unless one already exists.
    static bool replaceFileKeepingBackup(const QString& file, const Bytes& oldBytes, const QByteArray& newBytes);

    // Codex launcher and the old notify line of ~/.codex/config.toml.
    static bool activateCodexLauncher(
        const QString& link, const QString& keptLink, const QString& launcher, const QString& appCodex);
    static bool restoreCodexLauncher(const QString& link, const QString& keptLink, const QString& launcher);
    static std::optional<int> notifyLineIndex(const QStringList& lines);
    static bool hasNotifyLine(const QString& configText, const QString& scriptPath);
    static QString removeNotifyLine(const QString& configText, const QString& scriptPath);
    // Whether the value after "=" ends on its own line (a multi-line array or string does not).
    static bool isSingleLineValue(const QString& line);
};
