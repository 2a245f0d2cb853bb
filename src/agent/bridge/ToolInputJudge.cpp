/*
 * Sorts a tool request by its folded name into shell, terminal, writing, reading or unknown, then
 * searches its input for a reason to ask for confirmation; finding none means harmless. Shell
 * commands and typed text end in commandProblem, while writing and reading tools go through the
 * recursive Walker, which ends in the write or read path rules. A tool on no list is searched for
 * a destructive rule too, but gets a reason in any case. Relative paths depend on the thread's
 * WriteTargets::Place, so it must be alive for the whole call.
 */
#include "agent/bridge/ToolInputJudge.h"

#include "agent/bridge/CommandContext.h"
#include "agent/bridge/NestedCommands.h"
#include "agent/bridge/ShellJudge.h"
#include "agent/bridge/SqlStatements.h"
#include "agent/bridge/WriteTargets.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace {
using Kind = ConfirmationReasons::Kind;

QString doubt(Kind kind)
{
    return ConfirmationReasons::text(kind);
}

// A key or tool name without case, "_" and "-": file_path, filePath and file-path read alike.
QString foldedKey(const QString& text)
{
    QString out = text.toLower();
    out.remove(QLatin1Char('_'));
    out.remove(QLatin1Char('-'));
    return out;
}

// The tool's own name: an MCP tool "mcp__server__write_file" is "writefile".
QString toolNameWord(const QString& toolName)
{
    // Cuts at the last "__", so the server part plays no role: "mcp__files__read_file" and
    // "read_file" both become "readfile" and are judged by the same list.
    const qsizetype cut = toolName.lastIndexOf(QLatin1String("__"));
    return foldedKey(cut >= 0 ? toolName.mid(cut + 2) : toolName);
}

// This list and the ones below hold folded words, since they are compared with the result of
// toolNameWord or foldedKey. An entry written "run_command" would never match.
bool isShellTool(const QString& word)
{
    static const QSet<QString> names = { "bash", "shell", "runcommand", "execcommand", "localshell", "runshellcommand",
        "runterminalcmd", "executecommand" };
    return names.contains(word);
}

// Tools that type their text into a terminal, where a shell runs it.
bool isTerminalTool(const QString& word)
{
    static const QSet<QString> names = { "sendkeys", "sendtext", "typetext", "typeinterminal", "terminalinput",
        "writetoterminal", "sendtoterminal", "tmuxsendkeys", "sendinput", "terminalsend", "writeterminal",
        "runinterminal", "terminaltype", "sendline", "writestdin" };
    return names.contains(word);
}

// A name here sends the input through the Walker in writing mode, where a key that is neither
// place, content nor prose is refused.
bool writesFiles(const QString& word)
{
    static const QSet<QString> names = { "write", "edit", "multiedit", "notebookedit", "createfile", "strreplace",
        "applypatch", "writefile", "editfile", "strreplacebasededittool", "strreplaceeditor", "editnotebook",
        "writenotebook", "appendfile", "appendtofile" };
    return names.contains(word);
}

// Tools that only read, look or keep the agent's own notes.
bool onlyReads(const QString& word)
{
    static const QSet<QString> names = { "read", "grep", "glob", "ls", "view", "notebookread", "webfetch", "websearch",
        "todowrite", "todoread", "exitplanmode", "askuserquestion", "listmcpresources", "readmcpresource", "bashoutput",
        "readfile", "readtextfile", "readmultiplefiles", "listdirectory", "directorytree", "searchfiles", "getfileinfo",
        "listalloweddirectories", "viewfile", "listfiles", "task", "agent", "killshell", "viewimage", "updateplan",
        "listmcpresourcestool", "readmcpresourcetool" };
    return names.contains(word);
}

// Tools that read every file under a folder they are given.
bool readsFolders(const QString& word)
{
    // Each name must also be in onlyReads: problem() asks this question after that list has
    // matched, so a name standing here alone has no effect.
    static const QSet<QString> names
        = { "grep", "glob", "ls", "listdirectory", "directorytree", "searchfiles", "listfiles" };
    return names.contains(word);
}

// What the agent says about its request, never run nor opened.
bool isProse(const QString& key)
{
    // Walker::text skips strings under these keys unread, and in writing mode the keys count as
    // known. A key that some listed tool opens or runs must not be added.
    static const QSet<QString> names
        = { "description", "prompt", "title", "summary", "explanation", "justification", "reason", "activeform",
              "status", "subagenttype", "model", "question", "header", "label", "plan", "step", "explanationtext" };
    return names.contains(key);
}

// What a file tool writes into the file: data, never a path.
bool isContentKey(const QString& key)
{
    // A string under these keys passes in writing mode unless it looks like a patch, and a number
    // or flag passes too. "patch", "input" and "command" are therefore still judged when they
    // carry a diff. A key that names a file belongs in isPlaceKey instead, or its path would go
    // unjudged.
    static const QSet<QString> names = { "content", "contents", "oldstring", "newstring", "newsource", "filetext",
        "oldstr", "newstr", "text", "edits", "replaceall", "insertline", "viewrange", "cellid", "celltype", "editmode",
        "input", "patch", "command", "newtext", "oldtext", "dryrun" };
    return names.contains(key);
}

// Knows the "*** Begin Patch" form anywhere in the text, and git or unified diffs by their first
// line. A diff with text before it is recognised when both a "--- " and a "+++ " line follow.
bool isPatch(const QString& text)
{
    return text.contains(QLatin1String("*** Begin Patch"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("diff --git")) || text.startsWith(QLatin1String("--- "))
        || (text.contains(QLatin1String("\n--- ")) && text.contains(QLatin1String("\n+++ ")));
}

// Every file a patch adds, changes, moves or deletes is a write target.
std::optional<QString> patchTargetsProblem(const QString& patch)
{
    // Takes the path from lines such as "*** Update File: src/a.cpp", "*** Move to: src/b.cpp" or
    // "+++ b/src/a.cpp"; the a/ or b/ prefix is dropped, so the last gives "src/a.cpp". The
    // multiline option lets ^ match at each line, not just at the start of the patch.
    static const QRegularExpression named(
        QStringLiteral(
            "^(?:\\*\\*\\* (?:add|update|delete) file:|\\*\\*\\* move to:|\\+\\+\\+|---)\\s+(?:[ab]/)?(.+?)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    // A pure rename or a mode change in a git diff has no "---" and "+++" lines, so its paths must
    // come from the header line.
    static const QRegularExpression git(
        QStringLiteral("^diff --git a/(\\S+) b/(\\S+)"), QRegularExpression::MultilineOption);
    for (auto it = named.globalMatch(patch); it.hasNext();) {
        const QString path = it.next().captured(1);
        // Diffs put /dev/null on the missing side of an added or deleted file; as a write target
        // it would be refused as a system path.
        if (path == QLatin1String("/dev/null"))
            continue;
        if (auto problem = WriteTargets::writeReason(path))
            return problem;
    }
    for (auto it = git.globalMatch(patch); it.hasNext();) {
        const auto match = it.next();
        // Both names count: in a rename the first file disappears and the second appears.
        for (int i = 1; i <= 2; ++i)
            if (auto problem = WriteTargets::writeReason(match.captured(i)))
                return problem;
    }
    return std::nullopt;
}

// Makes one shell word of any text. A quote inside closes the string, adds an escaped quote and
// opens it again: it's becomes 'it'\''s'.
QString singleQuoted(const QString& word)
{
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Judges one string of a reading tool as a URL or a path; tree is true for tools that go through
// whole folders. The order of the checks matters, since each later one relies on the earlier forms
// being gone.
std::optional<QString> readProblem(const QString& text, bool tree)
{
    QString path = text.trimmed();
    const QString lowered = path.toLower();
    // Must come before the web check below, which lets http and https addresses pass without a
    // further look.
    if (isMetadataUrl(path))
        return doubt(Kind::keyRead);
    if (lowered.startsWith(QLatin1String("http://")) || lowered.startsWith(QLatin1String("https://")))
        return std::nullopt;
    if (lowered.startsWith(QLatin1String("file:")))
        path = path.mid(lowered.startsWith(QLatin1String("file://")) ? 7 : 5);
    else if (lowered.contains(QLatin1String("://")))
        return doubt(Kind::networkSend);
    const CommandContext context;
    ShellWord word;
    word.text = path;
    // $HOME and ${HOME} stay as written for the path rules; any other variable is unknown.
    word.variable = path.startsWith(QLatin1Char('$')) && !path.startsWith(QLatin1String("$HOME"))
        && !path.startsWith(QLatin1String("${HOME}"));
    // Asked for folder tools alone, because they read what lies beneath the folder and not just
    // the path they name. Other tools are judged by the path itself.
    if (tree && context.holdsSecrets(word))
        return doubt(Kind::keyRead);
    return context.readProblem(word);
}

// The keys under which the file tools name the files they write.
bool isPlaceKey(const QString& key)
{
    // Being listed only makes a key acceptable to the Walker; the string under it still goes to
    // WriteTargets::writeReason. Sources count like destinations, so both ends of a move are
    // judged.
    static const QSet<QString> names = { "filepath", "path", "notebookpath", "uri", "file", "filename", "target",
        "destination", "dest", "source", "src", "from", "to", "output", "location", "dst", "name", "old", "new",
        "directory", "dir", "paths", "files", "oldpath", "newpath", "sourcepath", "destinationpath", "targetpath" };
    return names.contains(key);
}

// Keys whose text something runs.
bool isCommandKey(const QString& key)
{
    // Matched as parts of the folded key, so "shell_command" and "postRunScript" count as well as
    // the bare words. Used in reading mode, where such a key makes the whole request unreadable.
    static const QStringList parts = { "command", "cmd", "script", "shell", "exec", "code", "run", "eval" };
    // shell_id, command_id name something, they hold nothing to run.
    return !key.endsWith(QLatin1String("id"))
        && std::any_of(parts.cbegin(), parts.cend(), [&](const QString& part) { return key.contains(part); });
}

// Goes through a tool's input depth first and returns the first problem it meets. In writing mode
// the keys form a closed list and an unknown one is refused; in reading mode a key is accepted
// unless it looks like a command, and the strings are judged as paths. The two modes share the
// recursion and differ in the key test and in text().
class Walker final {
public:
    enum class Mode { reading, writing };
    explicit Walker(Mode mode, bool trees)
        : m_mode(mode)
        , m_trees(trees)
    {
    }

    // key is the folded name of the nearest enclosing object member, empty at the top. It decides
    // how the strings below it are read.
    std::optional<QString> value(const QJsonValue& item, const QString& key, int depth)
    {
        // Bounds the recursion. Too much nesting counts as a problem, since returning nothing here
        // would pass the unread rest as harmless.
        if (depth > 64)
            return QStringLiteral("richiesta annidata troppo a fondo per controllarla");
        if (item.isString())
            return text(item.toString(), key);
        // A number or a flag stands only where no path does.
        if (m_mode == Mode::writing && !item.isArray() && !item.isObject() && !isContentKey(key))
            return doubt(Kind::unreadable);
        // Elements keep the key of their array: in {"paths": ["a", "b"]} both strings are judged
        // as "paths". An empty array has no problem.
        if (item.isArray()) {
            for (const QJsonValue& element : item.toArray())
                if (auto problem = value(element, key, depth + 1))
                    return problem;
            return std::nullopt;
        }
        // Objects are entered even under a content key such as "edits", so a "file_path" inside
        // one edit is judged like one at the top.
        if (item.isObject()) {
            const QJsonObject object = item.toObject();
            for (auto it = object.begin(); it != object.end(); ++it) {
                const QString inner = foldedKey(it.key());
                // A key the tool does not take may be one another program runs.
                if (m_mode == Mode::writing ? !(isPlaceKey(inner) || isContentKey(inner) || isProse(inner))
                                            : isCommandKey(inner))
                    return doubt(Kind::unreadable);
                if (auto problem = value(it.value(), inner, depth + 1))
                    return problem;
            }
        }
        return std::nullopt;
    }

private:
    std::optional<QString> text(const QString& string, const QString& key)
    {
        if (string.trimmed().isEmpty() || isProse(key))
            return std::nullopt;
        if (m_mode == Mode::writing) {
            // Must stand before the content test: "patch" is itself a content key, and the diff
            // would pass without its targets being looked at.
            if (isPatch(string))
                return patchTargetsProblem(string);
            if (isContentKey(key))
                return std::nullopt;
            return WriteTargets::writeReason(string);
        }
        // Any word may name a file: "shared" may be a link of the project's to the home.
        return readProblem(string, m_trees);
    }

    Mode m_mode;
    bool m_trees;
};

// The keys a shell tool's input may hold beside its command.
bool isShellSettingKey(const QString& key)
{
    // Accepted with a plain value only; shellProblem refuses an array or object under these keys.
    static const QSet<QString> names = { "timeout", "timeoutms", "runinbackground", "withescalatedpermissions",
        "sandboxpermissions", "shell", "login", "yieldtimems", "maxoutputtokens", "isbackground" };
    return names.contains(key) || isProse(key);
}

// Rebuilds one command line from the input and gives it to commandProblem. Any key outside the
// known set makes the request unreadable, because it might change what runs in a way not judged
// here.
std::optional<QString> shellProblem(const QString& word, const QJsonObject& input)
{
    QString command;
    QString folder;
    bool found = false;
    for (auto it = input.begin(); it != input.end(); ++it) {
        const QString key = foldedKey(it.key());
        const QJsonValue& item = it.value();
        if (key == QLatin1String("command") || key == QLatin1String("cmd")) {
            // "command" and "cmd" together, or two spellings that fold alike, leave open which one
            // the tool runs.
            if (found)
                return doubt(Kind::unreadable);
            found = true;
            if (item.isString()) {
                command = item.toString();
                continue;
            }
            // An argument vector is how some agents give a command; Bash takes only a text.
            if (!item.isArray() || word == QLatin1String("bash"))
                return doubt(Kind::unreadable);
            // Each argument is quoted before joining, so ["echo", "a; b"] becomes 'echo' 'a; b'
            // and the semicolon stays text instead of starting a second command.
            QStringList quoted;
            for (const QJsonValue& element : item.toArray()) {
                if (!element.isString())
                    return doubt(Kind::unreadable);
                quoted.append(singleQuoted(element.toString()));
            }
            command = quoted.join(QLatin1Char(' '));
        } else if (key == QLatin1String("workdir") || key == QLatin1String("cwd")
            || key == QLatin1String("directory")) {
            if (!item.isString())
                return doubt(Kind::unreadable);
            folder = item.toString();
        } else if (!isShellSettingKey(key) || item.isArray() || item.isObject()) {
            return doubt(Kind::unreadable);
        }
    }
    if (!found)
        return doubt(Kind::unreadable);
    // The command runs in the folder it is given: judged as if it went there first.
    if (!folder.isEmpty())
        command = QStringLiteral("cd ") + singleQuoted(folder) + QStringLiteral(" && ") + command;
    return ToolInputJudge::commandProblem(command);
}

// Judges each typed text as a shell command of its own. Keys that choose the pane or press Enter
// must hold plain values; any other key is unreadable. Input with no text at all has no problem.
std::optional<QString> terminalProblem(const QJsonObject& input)
{
    static const QSet<QString> texts = { "text", "keys", "input", "command", "cmd", "data", "line", "chars" };
    static const QSet<QString> places = { "target", "session", "sessionid", "pane", "paneid", "window", "terminal",
        "terminalid", "id", "enter", "submit", "literal", "pressenter", "shellid" };
    for (auto it = input.begin(); it != input.end(); ++it) {
        const QString key = foldedKey(it.key());
        if (texts.contains(key)) {
            if (!it.value().isString())
                return doubt(Kind::unreadable);
            if (auto problem = ToolInputJudge::commandProblem(it.value().toString()))
                return problem;
        } else if (!(places.contains(key) || isProse(key)) || it.value().isArray() || it.value().isObject()) {
            return doubt(Kind::unreadable);
        }
    }
    return std::nullopt;
}
// The reason of a destructive rule that some string of an unknown tool's input matches (a command,
// an argument vector, SQL, a patch), so that the card says what the request would do.
std::optional<QString> ruleProblem(const QJsonValue& item, int depth)
{
    // Giving up without a reason is harmless in this search, unlike in Walker::value: problem()
    // falls back to the unknown-tool reason whenever nothing is found.
    if (depth > 64)
        return std::nullopt;
    if (item.isString()) {
        const QString text = item.toString();
        if (isPatch(text))
            return patchTargetsProblem(text);
        // Very long strings are left out of the rule search, again with the unknown-tool reason as
        // the fallback.
        if (text.size() > 16 * NestedCommands::maxCommandLength)
            return std::nullopt;
        if (auto rule = NestedCommands().text(text))
            return rule;
        return sqlStatementsReason(text);
    }
    // An array made up of strings alone, two or more, is first tried as one argument vector,
    // because ["rm", "-rf", "build"] shows its meaning only as a whole. The elements are then
    // searched one by one, which also covers a list of separate commands.
    if (item.isArray()) {
        const QJsonArray array = item.toArray();
        QStringList words;
        for (const QJsonValue& element : array)
            if (element.isString())
                words.append(element.toString());
        if (words.size() == array.size() && words.size() > 1)
            if (auto rule = NestedCommands().arguments(words))
                return rule;
        for (const QJsonValue& element : array)
            if (auto rule = ruleProblem(element, depth + 1))
                return rule;
    }
    if (item.isObject()) {
        const QJsonObject object = item.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (auto rule = ruleProblem(it.value(), depth + 1))
                return rule;
    }
    return std::nullopt;
}
} // namespace

// Two judges in a fixed order: ShellJudge decides whether there is a problem, and NestedCommands
// may then replace the reason with a more telling one. It cannot add a problem where ShellJudge
// found none.
std::optional<QString> ToolInputJudge::commandProblem(const QString& command)
{
    // Above this length ShellJudge is not asked and the answer of NestedCommands stands alone.
    if (command.size() > NestedCommands::maxCommandLength)
        return NestedCommands().text(command);
    const auto problem = ShellJudge().text(command);
    if (!problem)
        return std::nullopt;
    if (auto rule = NestedCommands().text(command))
        return rule;
    return problem;
}

// The lists are tried from shell to reading and the first match decides, so a name put on two
// lists follows the earlier one. Input that is not an object is unreadable for every tool, listed
// or not.
std::optional<QString> ToolInputJudge::problem(const QString& toolName, const QJsonValue& input)
{
    const QString word = toolNameWord(toolName);
    if (!input.isObject())
        return doubt(Kind::unreadable);
    const QJsonObject object = input.toObject();
    if (isShellTool(word))
        return shellProblem(word, object);
    if (isTerminalTool(word))
        return terminalProblem(object);
    if (writesFiles(word))
        return Walker(Walker::Mode::writing, false).value(input, QString(), 0);
    if (onlyReads(word))
        return Walker(Walker::Mode::reading, readsFolders(word)).value(input, QString(), 0);
    // A matching rule improves the explanation and never clears the tool: without one the general
    // reason below is returned.
    if (auto rule = ruleProblem(input, 0))
        return rule;
    return doubt(Kind::unknownCommand);
}
