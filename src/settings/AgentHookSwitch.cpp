/*
 * Connects or disconnects two coding agents by editing their configuration files, and reports
 * whether the result is in place. Both directions run a sequence of installer steps whose
 * individual results are dropped; a fresh read of the files at the end gives the answer instead.
 * The removal helpers read a file, compute the changed content, and write only when it differs.
 */
#include "settings/AgentHookSwitch.h"

#include "agent/bridge/AgentHooksInstaller.h"
#include "platform/Log.h"
#include "platform/FileOpening.h"

#include <QFile>
#include <QStringDecoder>

namespace AgentHookSwitch {

namespace {

// Nothing comes back when the file can't be opened, while an empty file gives present but empty
// bytes. The helpers below use that difference to leave an unopened file alone.
AgentHooksInstaller::Bytes readBytes(const QString& path)
{
    const std::unique_ptr<QFile> file = openFileForReading(path);
    if (!file)
        return std::nullopt;
    return file->readAll();
}

// The old top-level notify line of Codex's configuration, when it points at the hook script.
void removeNotifyLine(const Locations& locations)
{
    const auto bytes = readBytes(locations.codexConfig());
    if (!bytes)
        return;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(*bytes);
    // Text with invalid UTF-8 is left untouched: the decoder puts replacement characters where the
    // bad bytes were, and writing the text back would make that loss permanent.
    if (decoder.hasError())
        return;
    const QString changed = AgentHooksInstaller::removeNotifyLine(text, locations.hookScript());
    if (changed != text)
        (void)AgentHooksInstaller::replaceFileKeepingBackup(locations.codexConfig(), bytes, changed.toUtf8());
}

// Works on the raw bytes, without the decoding step above. Equal bytes mean there was nothing to
// remove, so the file is not rewritten.
void removeOwnHooks(const QString& file, const QString& script)
{
    const auto bytes = readBytes(file);
    if (!bytes)
        return;
    const QByteArray changed = AgentHooksInstaller::removeOwnHooks(bytes, script);
    if (changed != *bytes)
        (void)AgentHooksInstaller::replaceFileKeepingBackup(file, bytes, changed);
}

} // namespace

// Both checks must pass: with one agent connected and the other not, the answer is false and the
// switch shows off.
bool agentHooksInPlace(const Locations& locations)
{
    const auto claude = readBytes(locations.claudeSettings());
    const auto codex = readBytes(locations.codexHooks());
    const QString script = locations.hookScript();
    return AgentHooksInstaller::claudeHooksAligned(claude, script)
        && AgentHooksInstaller::codexHooksAligned(codex, script);
}

bool setAgentHooks(bool on, const Locations& locations)
{
    const QString script = locations.hookScript();
    QString word;
    if (on) {
        (void)AgentHooksInstaller::installHookScript(script);
        (void)AgentHooksInstaller::installCodexLauncher(locations.codexLauncher());
        (void)AgentHooksInstaller::writeClaudeHooks(locations.claudeSettings(), script, true);
        (void)AgentHooksInstaller::writeCodexHooks(locations.codexHooks(), script);
        (void)AgentHooksInstaller::activateCodexLauncher(locations.codexLink(), locations.codexKeptLink(),
            locations.codexLauncher(), AgentHooksInstaller::appCodexExecutable);
        // The old line goes when connecting as well as when disconnecting, so it does not stay
        // beside the hooks just written.
        removeNotifyLine(locations);
        word = QStringLiteral("installati");
    } else {
        removeOwnHooks(locations.claudeSettings(), script);
        removeOwnHooks(locations.codexHooks(), script);
        removeNotifyLine(locations);
        (void)AgentHooksInstaller::restoreCodexLauncher(
            locations.codexLink(), locations.codexKeptLink(), locations.codexLauncher());
        word = QStringLiteral("rimossi");
    }
    // Decides the answer whatever was asked for. If a removal could not be written and both files
    // still match, the log reads "rimossi → collegato" and the function answers true.
    const bool installed = agentHooksInPlace(locations);
    qv::log(QStringLiteral("AGENT hook: ") + word + QStringLiteral(" → ")
        + (installed ? QStringLiteral("collegato") : QStringLiteral("scollegato")));
    return installed;
}

} // namespace AgentHookSwitch
