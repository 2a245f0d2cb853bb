/*
 * Installs the hook script with its sender and the Codex launcher, registers the hook command in
 * the agents' JSON settings, and swaps the codex link for the launcher and back. The merge and
 * removal functions turn bytes into bytes without touching the disk; writeSettings reads a file,
 * merges, and hands old and new bytes to replaceFileKeepingBackup. Recognising its own commands
 * through isOwnCommand is what lets a merge be repeated without duplicates and a removal spare the
 * user's hooks. The settings name the script by path, so installHookScript must have been given
 * the same path for the hooks to run.
 */
#include "agent/bridge/AgentHooksInstaller.h"

#include "agent/bridge/AgentText.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/FileOpening.h"
#include "platform/JsonWriter.h"
#include "platform/Log.h"
#include "BuildPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <filesystem>
#include <system_error>

#ifndef QV_DEV_RESOURCES
#define QV_DEV_RESOURCES ""
#endif
#ifndef QV_HOOK_SENDER_BUILD_PATH
#define QV_HOOK_SENDER_BUILD_PATH ""
#endif

namespace fs = std::filesystem;

namespace {
// Absent, empty, malformed and non-object documents all come back as an empty object. A caller
// that writes the result over a file must therefore rule out malformed content first, as
// writeSettings does with isUnparsable; otherwise the user's text would be replaced by the hooks
// alone.
QJsonObject parseRoot(const AgentHooksInstaller::Bytes& document)
{
    if (!document || document->isEmpty())
        return {};
    // The user's numbers travel as their text, so a rewrite keeps them exactly as they were.
    const QJsonDocument parsed = parseJsonKeepingNumbers(*document);
    return parsed.isObject() ? parsed.object() : QJsonObject {};
}

// Bytes that hold something but are not a JSON object: a file the user may still need.
bool isUnparsable(const AgentHooksInstaller::Bytes& document)
{
    // A missing or blank file holds nothing to lose, so it counts as a fresh start and not as a
    // broken document.
    if (!document || document->trimmed().isEmpty())
        return false;
    QJsonParseError error {};
    const QJsonDocument parsed = QJsonDocument::fromJson(*document, &error);
    // A top-level array such as [] parses without error but has no place for a "hooks" key, so it
    // is refused as well.
    return error.error != QJsonParseError::NoError || !parsed.isObject();
}

// An empty array passes. The check tells lists that can be filtered element by element from shapes
// the code does not understand.
bool isArrayOfObjects(const QJsonValue& value)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue& element : value.toArray())
        if (!element.isObject())
            return false;
    return true;
}

std::optional<QByteArray> readResource(const QString& name)
{
    for (const QString& folder : { resourcesDirectory(), QStringLiteral(QV_DEV_RESOURCES) }) {
        // QDir takes an empty path as the working directory, so without this test a file of the
        // same name lying there could be picked up.
        if (folder.isEmpty())
            continue;
        if (auto bytes = readWholeFile(QDir(folder).filePath(name)))
            return bytes;
    }
    return std::nullopt;
}

bool installBytes(const QString& destination, const QByteArray& bytes, const QString& failureLine)
{
    QDir().mkpath(QFileInfo(destination).absolutePath());
    const auto current = readWholeFile(destination);
    // Rewriting is skipped when the content already matches, but the permissions below are set in
    // both cases, so an up-to-date file that has lost its execute bit gets it back.
    if (!current || *current != bytes) {
        QString error;
        if (!writeFileAtomically(destination, bytes, &error)) {
            qv::log(failureLine + error);
            return false;
        }
    }
    // The user's alone: a script another user could change would run their code in the user's next hook.
    QFile::setPermissions(destination, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

// Merges the hooks into one settings file. A missing file is an error unless createWhenMissing is
// set, and a malformed one is left as it is. The bytes read at the start serve both as the base of
// the merge and as the backup, so the backup matches what the merge was made from.
bool writeSettings(const QString& file, const QString& scriptPath, const QList<AgentHooksInstaller::HookSpec>& specs,
    const std::optional<QString>& argument, bool createWhenMissing)
{
    const auto current = readWholeFile(file);
    if (!current && !createWhenMissing)
        return false;
    if (isUnparsable(current)) {
        qv::log(QStringLiteral("AGENT hooks: ") + file + QStringLiteral(" non è JSON valido — non lo tocco"));
        return false;
    }
    const QByteArray merged = AgentHooksInstaller::mergeHooks(current, scriptPath, specs, argument);
    return AgentHooksInstaller::replaceFileKeepingBackup(file, current, merged);
}

// Makes link targets comparable as text. A relative target counts from the link's own folder:
// /home/u/.local/bin/codex pointing to ../lib/codex gives /home/u/.local/lib/codex. The work is
// purely lexical, so the target need not exist and further links along the path are not followed.
QString standardisedTarget(const fs::path& link, const fs::path& destination)
{
    const fs::path absolute = destination.is_absolute() ? destination : link.parent_path() / destination;
    QString text = QString::fromStdString(absolute.lexically_normal().string());
    // Normalising keeps a trailing slash, which would make equal targets differ; the size test
    // leaves the root "/" whole.
    while (text.size() > 1 && text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

fs::path toPath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

// A symbolic link made through the file layer, its failure as the error code of the steps around it.
void createSymlink(const fs::path& target, const fs::path& link, std::error_code& ec)
{
    FileError error;
    if (makeSymbolicLink(QFile::decodeName(target.c_str()), QFile::decodeName(link.c_str()), error))
        ec.clear();
    else
        ec = std::error_code(error.code, std::generic_category());
}
} // namespace

// Each row is event, matcher, timeout and status message. PermissionRequest gets 600 because its
// hook waits for the user; that is above the bridge's default wait of 540, so the bridge can reply
// before the agent gives up on the hook. Changing a row makes claudeHooksAligned report existing
// settings as out of date. Each event may appear once per list, for the reason given at
// mergeHooks.
const QList<AgentHooksInstaller::HookSpec>& AgentHooksInstaller::claudeHookSpecs()
{
    static const QList<HookSpec> specs = {
        { QStringLiteral("SessionStart"), std::nullopt, 10, std::nullopt },
        { QStringLiteral("SessionEnd"), std::nullopt, 5, std::nullopt },
        { QStringLiteral("UserPromptSubmit"), std::nullopt, 5, std::nullopt },
        { QStringLiteral("PermissionRequest"), std::nullopt, 600,
            QStringLiteral("In attesa della risposta in Quenvale") },
        { QStringLiteral("PreToolUse"), QStringLiteral("AskUserQuestion"), 5, std::nullopt },
        { QStringLiteral("PostToolUse"), QStringLiteral("AskUserQuestion"), 5, std::nullopt },
        { QStringLiteral("Stop"), std::nullopt, 10, std::nullopt },
        { QStringLiteral("Notification"), std::nullopt, 5, std::nullopt },
    };
    return specs;
}

const QList<AgentHooksInstaller::HookSpec>& AgentHooksInstaller::codexHookSpecs()
{
    // The matcher accepts either spelling of the tool name, and the same string serves the events
    // before and after the tool, so a question's start and its answer are both reported.
    static const QString matcher = QStringLiteral("request_user_input|requestUserInput");
    static const QList<HookSpec> specs = {
        { QStringLiteral("SessionStart"), std::nullopt, 10, std::nullopt },
        { QStringLiteral("SessionEnd"), std::nullopt, 3, std::nullopt },
        { QStringLiteral("UserPromptSubmit"), std::nullopt, 5, std::nullopt },
        { QStringLiteral("PermissionRequest"), std::nullopt, 600,
            QStringLiteral("In attesa della risposta in Quenvale") },
        { QStringLiteral("PreToolUse"), matcher, 5, std::nullopt },
        { QStringLiteral("PostToolUse"), matcher, 5, std::nullopt },
        { QStringLiteral("Stop"), std::nullopt, 10, std::nullopt },
    };
    return specs;
}

QString AgentHooksInstaller::claudeSettingsPath(const QString& home)
{
    return QDir(home).filePath(QStringLiteral(".claude/settings.json"));
}
QString AgentHooksInstaller::codexHooksPath(const QString& home)
{
    return QDir(home).filePath(QStringLiteral(".codex/hooks.json"));
}
QString AgentHooksInstaller::codexConfigPath(const QString& home)
{
    return QDir(home).filePath(QStringLiteral(".codex/config.toml"));
}
QString AgentHooksInstaller::codexLinkPath(const QString& home)
{
    return QDir(home).filePath(QStringLiteral(".local/bin/codex"));
}
QString AgentHooksInstaller::codexKeptLinkPath(const QString& home)
{
    return QDir(home).filePath(QStringLiteral(".local/bin/codex.quenvale-original"));
}
// The suffix goes after the full name, so settings.json is kept as settings.json.quenvale-backup
// in the same folder.
QString AgentHooksInstaller::backupPath(const QString& file)
{
    return file + QStringLiteral(".quenvale-backup");
}

std::optional<QByteArray> AgentHooksInstaller::hookScriptResource()
{
    return readResource(hookScriptName);
}

std::optional<QByteArray> AgentHooksInstaller::codexLauncherResource()
{
    return readResource(launcherName);
}

// Returns the first usable candidate: the resources folder, then the folder of the running
// program, then the build path. An empty result means there is none, which installHookScript
// treats as failure.
QString AgentHooksInstaller::hookSenderProgram()
{
    const QStringList candidates = {
        QDir(resourcesDirectory()).filePath(hookSenderName),
        QCoreApplication::instance() ? QDir(QCoreApplication::applicationDirPath()).filePath(hookSenderName)
                                     : QString(),
        QStringLiteral(QV_HOOK_SENDER_BUILD_PATH),
    };
    // Folders usually carry the execute bit too, so isExecutable alone would accept a directory of
    // that name.
    for (const QString& candidate : candidates)
        if (!candidate.isEmpty() && QFileInfo(candidate).isExecutable() && QFileInfo(candidate).isFile())
            return candidate;
    return {};
}

// Both sources are read before anything is written, and the sender goes in before the script. If
// the sender cannot be found or written, the script at the destination is left untouched, so a new
// script is not put in place without the program it runs.
bool AgentHooksInstaller::installHookScript(const QString& destination)
{
    const auto script = hookScriptResource();
    if (!script) {
        qv::log(QStringLiteral("AGENT hooks: qv-hook.sh non trovato nel bundle"));
        return false;
    }
    // The script cannot open a Unix-domain socket itself: it runs the sender installed beside it.
    const QString sender = hookSenderProgram();
    const auto senderBytes = sender.isEmpty() ? std::nullopt : readWholeFile(sender);
    if (!senderBytes) {
        qv::log(QStringLiteral("AGENT hooks: qv-hook-send non trovato nel bundle"));
        return false;
    }
    const QString senderDestination = QFileInfo(destination).absoluteDir().filePath(hookSenderName);
    if (!installBytes(
            senderDestination, *senderBytes, QStringLiteral("AGENT hooks: scrittura qv-hook-send fallita — ")))
        return false;
    return installBytes(destination, *script, QStringLiteral("AGENT hooks: scrittura qv-hook.sh fallita — "));
}

bool AgentHooksInstaller::installCodexLauncher(const QString& destination)
{
    const auto script = codexLauncherResource();
    if (!script) {
        qv::log(QStringLiteral("AGENT hooks: qv-codex-launcher.sh non trovato nel bundle"));
        return false;
    }
    return installBytes(destination, *script, QStringLiteral("AGENT hooks: scrittura launcher Codex fallita — "));
}

// Builds the shell command stored in the settings. A path made of plain characters is used bare;
// any other is put in single quotes, with an apostrophe written as '\'' (close, escaped quote,
// reopen). So /home/a b/h.sh becomes '/home/a b/h.sh', and it's becomes 'it'\''s'. The argument is
// appended unquoted and must be a plain shell word. isOwnCommand compares against this output, so
// a change in quoting also affects which stored commands match exactly.
QString AgentHooksInstaller::hookCommand(const QString& scriptPath, const std::optional<QString>& argument)
{
    static const QString safe = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./:");
    bool allSafe = true;
    for (const QChar c : scriptPath)
        if (!safe.contains(c)) {
            allSafe = false;
            break;
        }
    QString command = scriptPath;
    if (!allSafe) {
        QString escaped = scriptPath;
        escaped.replace(QLatin1String("'"), QLatin1String("'\\''"));
        command = QLatin1Char('\'') + escaped + QLatin1Char('\'');
    }
    if (argument)
        command += QLatin1Char(' ') + *argument;
    return command;
}

// Wraps one command in the nested shape of the settings: an entry holding a "hooks" array with a
// single hook. The status message and matcher keys are left out when unset, not written as null.
QJsonObject AgentHooksInstaller::hookEntry(const HookSpec& spec, const QString& command)
{
    QJsonObject hook { { QStringLiteral("type"), QStringLiteral("command") }, { QStringLiteral("command"), command },
        { QStringLiteral("timeout"), spec.timeout } };
    if (spec.statusMessage)
        hook.insert(QStringLiteral("statusMessage"), *spec.statusMessage);
    QJsonObject entry { { QStringLiteral("hooks"), QJsonArray { hook } } };
    if (spec.matcher)
        entry.insert(QStringLiteral("matcher"), *spec.matcher);
    return entry;
}

// Tells whether a stored command runs this program's hook script. After the exact comparison, it
// reduces the text to a path by stripping quotes and arguments, then accepts either the given path
// or a file name starting with hookScriptName in whatever folder. The second test catches entries
// written for an earlier location, so a merge replaces them instead of adding another beside them.
bool AgentHooksInstaller::isOwnCommand(const QString& command, const QString& scriptPath)
{
    QString text = command;
    qsizetype begin = 0, end = text.size();
    auto horizontal = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    while (begin < end && horizontal(text.at(begin)))
        ++begin;
    while (end > begin && horizontal(text.at(end - 1)))
        --end;
    text = text.mid(begin, end - begin);
    // The commands this program writes are its own whatever the path holds (an apostrophe would
    // defeat the quote rule below and leave a duplicate at every merge).
    if (text == hookCommand(scriptPath, std::nullopt) || text == hookCommand(scriptPath, codexArgument))
        return true;
    for (const QChar quote : { QLatin1Char('\''), QLatin1Char('"') }) {
        if (text.startsWith(quote)) {
            // Takes what lies between the opening quote and the next one, which also drops
            // arguments after it: "/x/h.sh" codex becomes /x/h.sh. With no closing quote the text
            // stays as it is.
            const qsizetype next = text.indexOf(quote, 1);
            if (next > 0)
                text = text.mid(1, next - 1);
        }
    }
    // Cuts the arguments off at the first space. A text starting with scriptPath is not cut, since
    // the path itself may contain spaces and would be broken in the middle.
    if (text.contains(QLatin1Char(' ')) && !text.startsWith(scriptPath))
        text = text.left(text.indexOf(QLatin1Char(' ')));
    if (text == scriptPath)
        return true;
    const QString last = text.mid(text.lastIndexOf(QLatin1Char('/')) + 1);
    return last.startsWith(hookScriptName);
}

// Filters single hooks, not whole entries, so an entry that mixes this program's hook with the
// user's keeps the user's. Nothing is returned when the value is missing or is not an array of
// objects, and the callers differ there: mergeHooks starts a new list, removeOwnHooks leaves the
// value alone.
std::optional<QJsonArray> AgentHooksInstaller::removeOwnEntries(const QJsonValue& list, const QString& scriptPath)
{
    if (!isArrayOfObjects(list))
        return std::nullopt;
    QJsonArray kept;
    for (const QJsonValue& value : list.toArray()) {
        QJsonObject entry = value.toObject();
        const QJsonValue hooks = entry.value(QStringLiteral("hooks"));
        // An entry whose hooks are missing or oddly shaped cannot be filtered, so it is carried
        // over whole.
        if (entry.isEmpty() || !entry.contains(QStringLiteral("hooks")) || !isArrayOfObjects(hooks)) {
            kept.append(entry);
            continue;
        }
        QJsonArray remaining;
        for (const QJsonValue& hook : hooks.toArray()) {
            const QJsonValue command = hook.toObject().value(QStringLiteral("command"));
            if (command.isString() && isOwnCommand(command.toString(), scriptPath))
                continue;
            remaining.append(hook);
        }
        // An entry left with no hooks is dropped together with its matcher, which would have
        // nothing to run.
        if (remaining.isEmpty())
            continue;
        entry.insert(QStringLiteral("hooks"), remaining);
        kept.append(entry);
    }
    return kept;
}

// The one output format for settings, ending in a newline and never empty. The alignment checks
// compare two results of this function, so both sides must go through it.
QByteArray AgentHooksInstaller::settingsJSONData(const QJsonObject& root)
{
    QByteArray bytes = writeJson(root, JsonStyle { true, true, false, true });
    if (bytes.isEmpty())
        return QByteArrayLiteral("{}\n");
    if (!bytes.endsWith('\n'))
        bytes.append('\n');
    return bytes;
}

// Takes out this program's entries for each event and appends a fresh one at the end, which makes
// merging its own output give the same bytes again. Events outside specs are untouched. An event
// must not occur twice in specs: both entries would carry the same command, so the second round
// would remove what the first had just added.
QByteArray AgentHooksInstaller::mergeHooks(const Bytes& document, const QString& scriptPath,
    const QList<HookSpec>& specs, const std::optional<QString>& argument)
{
    QJsonObject root = parseRoot(document);
    QJsonObject hooks = root.value(QStringLiteral("hooks")).toObject();
    const QString command = hookCommand(scriptPath, argument);
    for (const HookSpec& spec : specs) {
        QJsonArray list = removeOwnEntries(hooks.value(spec.event), scriptPath).value_or(QJsonArray {});
        list.append(hookEntry(spec, command));
        hooks.insert(spec.event, list);
    }
    root.insert(QStringLiteral("hooks"), hooks);
    return settingsJSONData(root);
}

// Goes through every event in the document, not just those in the current spec lists, so entries
// under an event no longer listed go as well. Events and a "hooks" object left empty are removed,
// so no empty shell stays behind.
QByteArray AgentHooksInstaller::removeOwnHooks(const Bytes& document, const QString& scriptPath)
{
    QJsonObject root = parseRoot(document);
    const QJsonValue hooksValue = root.value(QStringLiteral("hooks"));
    if (!hooksValue.isObject())
        return settingsJSONData(root);
    QJsonObject hooks = hooksValue.toObject();
    // keys() returns a separate list, which makes it possible to remove and insert in hooks while
    // looping.
    for (const QString& event : hooks.keys()) {
        const auto list = removeOwnEntries(hooks.value(event), scriptPath);
        if (!list)
            continue;
        if (list->isEmpty())
            hooks.remove(event);
        else
            hooks.insert(event, *list);
    }
    if (hooks.isEmpty())
        root.remove(QStringLiteral("hooks"));
    else
        root.insert(QStringLiteral("hooks"), hooks);
    return settingsJSONData(root);
}

// True when a merge would change nothing. The document is rewritten in the same format before
// comparing, so the user's spacing and key order do not matter. Order inside an event's list does:
// if the user's entry comes after this program's, the merge would move the latter to the end, and
// the result is false.
bool AgentHooksInstaller::claudeHooksAligned(const Bytes& document, const QString& scriptPath)
{
    if (!document)
        return false;
    return mergeHooks(document, scriptPath, claudeHookSpecs(), std::nullopt) == settingsJSONData(parseRoot(document));
}

bool AgentHooksInstaller::codexHooksAligned(const Bytes& document, const QString& scriptPath)
{
    if (!document)
        return false;
    // codexArgument is part of the comparison, so a Codex entry whose command lacks it counts as
    // not aligned.
    return mergeHooks(document, scriptPath, codexHookSpecs(), codexArgument) == settingsJSONData(parseRoot(document));
}

// Answers whether at least one hook of this program is present under whichever event, even with
// outdated timeouts or matchers, where the aligned checks ask for an exact match.
bool AgentHooksInstaller::hasOwnHooks(const Bytes& document, const QString& scriptPath)
{
    if (!document)
        return false;
    const QJsonObject hooks = parseRoot(document).value(QStringLiteral("hooks")).toObject();
    for (const QJsonValue& list : hooks) {
        if (!isArrayOfObjects(list))
            continue;
        for (const QJsonValue& entry : list.toArray()) {
            const QJsonValue entryHooks = entry.toObject().value(QStringLiteral("hooks"));
            if (!entryHooks.isArray())
                continue;
            for (const QJsonValue& hook : entryHooks.toArray()) {
                const QJsonValue command = hook.toObject().value(QStringLiteral("command"));
                if (command.isString() && isOwnCommand(command.toString(), scriptPath))
                    return true;
            }
        }
    }
    return false;
}

bool AgentHooksInstaller::writeClaudeHooks(
    const QString& settingsFile, const QString& scriptPath, bool createWhenMissing)
{
    return writeSettings(settingsFile, scriptPath, claudeHookSpecs(), std::nullopt, createWhenMissing);
}

bool AgentHooksInstaller::writeCodexHooks(const QString& hooksFile, const QString& scriptPath)
{
    // Unlike the Claude settings, where the caller decides, a missing Codex hooks file is created.
    return writeSettings(hooksFile, scriptPath, codexHookSpecs(), codexArgument, true);
}

// Writes newBytes in place of oldBytes, which must be what the file held when read. Equal content
// returns early, with neither a write nor a backup. The target's permissions are carried over to
// the new file and to the backup, so a private settings file does not become readable through
// either.
bool AgentHooksInstaller::replaceFileKeepingBackup(
    const QString& file, const Bytes& oldBytes, const QByteArray& newBytes)
{
    if (oldBytes && *oldBytes == newBytes)
        return true;
    // A settings file that is a link (dotfile managers) stays a link: write its target.
    QString target = file;
    const QFileInfo info(file);
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        // canonicalFilePath is empty when the link's target does not exist; the raw target is then
        // used, and the write creates the file the link points to.
        target = resolved.isEmpty() ? info.symLinkTarget() : resolved;
    }
    QDir().mkpath(QFileInfo(target).absolutePath());
    std::optional<QFileDevice::Permissions> mode;
    if (QFileInfo::exists(target))
        mode = QFile::permissions(target);
    if (oldBytes) {
        // The backup sits beside the path the caller gave, even when that is a link and the
        // content goes elsewhere. exists() follows links and is false for a dangling one, hence
        // the extra isSymLink test before writing there.
        const QString backup = backupPath(file);
        // The first backup holds the user's own file; a later one would only hold ours.
        if (!QFileInfo::exists(backup) && !QFileInfo(backup).isSymLink())
            (void)writeFileAtomically(backup, *oldBytes, nullptr, mode);
    }
    return writeFileAtomically(target, newBytes, nullptr, mode);
}

// Points the codex link at the launcher, keeping the original target in keptLink. It acts when the
// link leads to appCodex, returns true when it already leads to the launcher, and returns false
// without changes for a regular file, a missing link or another target, which belong to the user's
// own setup.
bool AgentHooksInstaller::activateCodexLauncher(
    const QString& link, const QString& keptLink, const QString& launcher, const QString& appCodex)
{
    const fs::path linkPath = toPath(link), keptPath = toPath(keptLink), launcherPath = toPath(launcher);
    std::error_code ec;
    // symlink_status looks at the link itself; following it would report the type of the program
    // behind it.
    if (!fs::is_symlink(fs::symlink_status(linkPath, ec)))
        return false;
    const fs::path destination = fs::read_symlink(linkPath, ec);
    if (ec)
        return false;
    const QString target = standardisedTarget(linkPath, destination);
    // The launcher is made absolute first, because standardisedTarget would take a relative path
    // as starting from the link's folder.
    const QString launcherTarget = standardisedTarget(linkPath, fs::absolute(launcherPath));
    if (target == launcherTarget)
        return true;
    if (target != standardisedTarget(linkPath, toPath(appCodex)))
        return false;
    // Checked before the link is touched, since a link to a launcher that cannot run would leave
    // the user without a working codex command.
    const QFileInfo launcherInfo(launcher);
    if (!launcherInfo.isFile() || !launcherInfo.isExecutable())
        return false;

    // Undoes a half-finished swap: if nothing stands at the link's path any more, the original
    // link is made again. It uses an error code of its own so that the logged message is the one
    // that caused the failure.
    auto fail = [&](const std::error_code& error) {
        std::error_code ignored;
        if (!fs::exists(fs::symlink_status(linkPath, ignored)))
            createSymlink(destination, linkPath, ignored);
        qv::log(
            QStringLiteral("AGENT hooks: launcher Codex non attivato — ") + QString::fromStdString(error.message()));
        return false;
    };
    fs::create_directories(linkPath.parent_path(), ec);
    if (ec)
        return fail(ec);
    // The original target is saved before the link is removed, and a kept link that already
    // resolves is not overwritten. The target is copied as read, so a relative one keeps its
    // meaning when both links share a folder, as codexLinkPath and codexKeptLinkPath do.
    if (!fs::exists(keptPath, ec)) {
        ec.clear();
        createSymlink(destination, keptPath, ec);
        if (ec)
            return fail(ec);
    }
    // The old link has to go before a new one can be made under the same name; from here until the
    // next step succeeds, fail is what brings it back.
    fs::remove(linkPath, ec);
    if (ec)
        return fail(ec);
    createSymlink(fs::absolute(launcherPath), linkPath, ec);
    if (ec)
        return fail(ec);
    return true;
}

// Reverses activateCodexLauncher. True also covers having nothing to undo: the path is not a link,
// cannot be read as one, or leads somewhere other than the launcher, so a link the user has since
// changed is respected.
bool AgentHooksInstaller::restoreCodexLauncher(const QString& link, const QString& keptLink, const QString& launcher)
{
    const fs::path linkPath = toPath(link), keptPath = toPath(keptLink), launcherPath = toPath(launcher);
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(linkPath, ec)))
        return true;
    const fs::path destination = fs::read_symlink(linkPath, ec);
    if (ec)
        return true;
    if (standardisedTarget(linkPath, destination) != standardisedTarget(linkPath, fs::absolute(launcherPath)))
        return true;
    // Read before anything is removed: without the original target there is nothing to restore,
    // and the launcher link stays in place.
    const fs::path kept = fs::read_symlink(keptPath, ec);
    if (ec)
        return false;
    auto fail = [&](const std::error_code& error) {
        qv::log(QStringLiteral("AGENT hooks: launcher Codex non ripristinato — ")
            + QString::fromStdString(error.message()));
        return false;
    };
    fs::remove(linkPath, ec);
    if (ec)
        return fail(ec);
    createSymlink(kept, linkPath, ec);
    if (ec)
        return fail(ec);
    // The kept link goes last, because until the codex link is back it is the record of where that
    // link used to lead.
    fs::remove(keptPath, ec);
    if (ec)
        return fail(ec);
    return true;
}

// Finds the top-level notify key. In TOML, keys after a table header belong to that table, so the
// search ends at the first line starting with a bracket.
std::optional<int> AgentHooksInstaller::notifyLineIndex(const QStringList& lines)
{
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = AgentText::trimBlanks(lines.at(i));
        if (line.startsWith(QLatin1Char('[')))
            return std::nullopt;
        if (!line.startsWith(QLatin1String("notify")))
            continue;
        // Six is the length of "notify". Requiring the equals sign right after it, blanks aside,
        // rejects longer keys: notifyAll = 1 leaves "All = 1" and is passed over.
        const QString rest = AgentText::trimBlanks(line.mid(6));
        if (rest.startsWith(QLatin1Char('=')))
            return i;
    }
    return std::nullopt;
}

bool AgentHooksInstaller::hasNotifyLine(const QString& configText, const QString& scriptPath)
{
    const QStringList lines = configText.split(QLatin1Char('\n'));
    const auto index = notifyLineIndex(lines);
    return index && lines.at(*index).contains(scriptPath);
}

// Tells whether the value after the equals sign also ends on this line, by tracking open brackets
// and strings. For notify = ["/x/h.sh", "a"] the depth goes to 1 and back to 0, which gives true;
// for notify = [ it stays at 1, which gives false.
bool AgentHooksInstaller::isSingleLineValue(const QString& line)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return false;
    const QString value = AgentText::trimBlanks(line.mid(equals + 1));
    if (value.startsWith(QLatin1String("\"\"\"")) || value.startsWith(QLatin1String("'''"))) {
        const QString quote = value.left(3);
        // A triple-quoted string needs both delimiters here, hence at least six characters and a
        // closing one searched for after the first three.
        return value.size() >= 6 && value.indexOf(quote, 3) >= 0;
    }
    int depth = 0;
    QChar inString;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (!inString.isNull()) {
            // The backslash escapes the next character in double-quoted TOML strings but is plain
            // text in single-quoted ones, so an escaped quote is skipped in the former alone.
            if (inString == QLatin1Char('"') && c == QLatin1Char('\\'))
                ++i;
            else if (c == inString)
                inString = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            inString = c;
        else if (c == QLatin1Char('[') || c == QLatin1Char('{'))
            ++depth;
        else if (c == QLatin1Char(']') || c == QLatin1Char('}'))
            --depth;
        else if (c == QLatin1Char('#'))
            break;
    }
    return depth == 0 && inString.isNull();
}

// Removes the notify line when it names scriptPath and returns the text unchanged in every other
// case, so a notify command of the user's own survives.
QString AgentHooksInstaller::removeNotifyLine(const QString& configText, const QString& scriptPath)
{
    QStringList lines = configText.split(QLatin1Char('\n'));
    const auto index = notifyLineIndex(lines);
    // A value that goes on over further lines is left alone: removing one line would break the file.
    if (!index || !lines.at(*index).contains(scriptPath) || !isSingleLineValue(lines.at(*index)))
        return configText;
    lines.removeAt(*index);
    // After the removal the same index holds the line that followed; if it is blank it goes too,
    // so no gap is left where the setting was.
    if (*index < lines.size() && AgentText::trimBlanks(lines.at(*index)).isEmpty())
        lines.removeAt(*index);
    return lines.join(QLatin1Char('\n'));
}
