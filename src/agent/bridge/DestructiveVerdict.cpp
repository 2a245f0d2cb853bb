#include "agent/bridge/DestructiveVerdict.h"

#include "agent/bridge/AgentText.h"
#include "agent/bridge/ConfirmationReasons.h"
#include "agent/bridge/NestedCommands.h"
#include "agent/bridge/CommandSegmentRules.h"
#include "agent/bridge/ShellJudge.h"
#include "agent/bridge/SqlStatements.h"
#include "agent/bridge/WriteTargets.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <QRegularExpression>

QString unescapeLetters(const QString& text)
{
    if (!text.contains(QLatin1Char('\\')))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size() && text.at(i + 1).isLetter())
            continue;
        out += text.at(i);
    }
    return out;
}

QStringList splitCommandSegments(const QString& text)
{
    QStringList segments;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('&') || c == QLatin1Char('|')) {
            segments.append(current);
            current.clear();
            if (i + 1 < text.size() && text.at(i + 1) == c)
                ++i;
        } else if (c == QLatin1Char(';') || c == QLatin1Char('\n')) {
            segments.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    segments.append(current);
    QStringList kept;
    for (const QString& segment : segments)
        if (!std::all_of(segment.begin(), segment.end(), AgentText::isBlank))
            kept.append(segment);
    return kept;
}

QString unquoteWords(const QString& segment)
{
    static const QRegularExpression white(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QStringList words;
    for (QString word : segment.split(white, Qt::SkipEmptyParts)) {
        auto quote = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); };
        while (!word.isEmpty() && quote(word.front()))
            word.remove(0, 1);
        while (!word.isEmpty() && quote(word.back()))
            word.chop(1);
        if (!word.isEmpty())
            words.append(word);
    }
    return words.join(QLatin1Char(' '));
}

DestructiveVerdict filePathVerdict(const QString& path)
{
    const QString p = path.toLower();
    if (p.isEmpty())
        return DestructiveVerdict::safe();
    const QString name = p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
    static const QStringList harmless = { "md", "txt", "example", "sample", "template" };
    const QString extension = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
    // .env.example.bak is a copy of the example, not of the real file.
    const QStringList parts = name.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    const bool example = std::any_of(parts.cbegin() + std::min<qsizetype>(1, parts.size()), parts.cend(),
        [](const QString& part) { return harmless.contains(part) && part != QLatin1String("md") && part != QLatin1String("txt"); });
    if (name == QLatin1String(".env")
        || (name.startsWith(QLatin1String(".env")) && !harmless.contains(extension) && !example)
        || name.endsWith(QLatin1String(".env")))
        return DestructiveVerdict::destructive(QStringLiteral("riscrive un file di variabili d'ambiente (.env)"));
    if (p.contains(QLatin1String("secret")))
        return DestructiveVerdict::destructive(QStringLiteral("tocca un file di segreti"));
    if (name.contains(QLatin1String("id_rsa")) || name.contains(QLatin1String("id_ed25519")))
        return DestructiveVerdict::destructive(QStringLiteral("tocca una chiave SSH privata"));
    if (p.contains(QLatin1String("/.claude/")) && name == QLatin1String("settings.json"))
        return DestructiveVerdict::destructive(
            QStringLiteral("riscrive la configurazione degli hook di Claude (~/.claude/settings.json)"));
    if (p.startsWith(QLatin1String("/etc/")) || p.contains(QLatin1String("/etc/")))
        return DestructiveVerdict::destructive(QStringLiteral("scrive nella configurazione di sistema (/etc)"));
    if (name == QLatin1String("wrangler.jsonc") || name == QLatin1String("wrangler.toml"))
        return DestructiveVerdict::destructive(
            QStringLiteral("cambia la configurazione di deploy Cloudflare (wrangler)"));
    return DestructiveVerdict::safe();
}

std::optional<QString> flatCommandReason(const QString& c)
{
    QString withoutBlanks = c;
    withoutBlanks.remove(QLatin1Char(' '));
    // Any function that starts two copies of itself, whatever its name.
    static const QRegularExpression forkBomb(
        QStringLiteral("([^\\s(){}|;&]+)\\s*\\(\\s*\\)\\s*\\{[^}]*\\1\\s*[|&]\\s*\\1|function\\s+([^\\s(){}|;&]+)[^{]*\\{[^}]*\\2\\s*[|&]\\s*\\2"));
    if (withoutBlanks.contains(QLatin1String(":(){")) || forkBomb.match(c).hasMatch())
        return QStringLiteral("fork bomb: blocca il computer finché non si riavvia");
    static const QRegularExpression curlPipe(QStringLiteral("(curl|wget)\\b[^|;]*\\|\\s*(sudo\\s+)?((ba|z|fi|da|k)?sh|python[0-9.]*|perl|ruby|node|php|bun|deno)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    if (curlPipe.match(c).hasMatch())
        return QStringLiteral("scarica ed esegue uno script da internet (curl | sh)");
    // Writing to the null device or to the standard streams changes nothing.
    static const QRegularExpression device(QStringLiteral(">\\s*/dev/(?!(null|stdout|stderr|tty)\\b|fd/)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    if (device.match(c).hasMatch())
        return QStringLiteral("scrive direttamente su un dispositivo (/dev/…)");
    for (const QString& segment : splitCommandSegments(c))
        if (auto reason = CommandSegmentRules::commandRuleVerdict(unquoteWords(segment), false))
            return reason;
    return std::nullopt;
}

namespace {
DestructiveVerdict verdictOf(const std::optional<QString>& reason)
{
    if (!reason)
        return DestructiveVerdict::safe();
    return ConfirmationReasons::isGeneric(*reason) ? DestructiveVerdict::destructive(*reason)
                                                   : DestructiveVerdict::matched(*reason);
}

// A command is harmless only when the shell judge finds it so; otherwise the reason of the
// destructive rule it matches, or the judge's own.
std::optional<QString> commandReason(const QString& command)
{
    if (command.size() > NestedCommands::maxCommandLength)
        return NestedCommands().text(command);
    const auto problem = ShellJudge().text(command);
    if (!problem)
        return std::nullopt;
    if (auto rule = NestedCommands().text(command))
        return rule;
    return problem;
}

std::optional<QString> argumentsReason(const QStringList& argv)
{
    const auto problem = ShellJudge().arguments(argv);
    if (!problem)
        return std::nullopt;
    if (auto rule = NestedCommands().arguments(argv))
        return rule;
    return problem;
}

// Keys whose text is a command the tool runs or types into a terminal.
bool isCommandKey(const QString& key)
{
    static const QSet<QString> names = { "run", "args", "argv", "arguments", "input", "keys", "program", "line" };
    static const QStringList parts = { "command", "cmd", "script", "shell", "exec", "code" };
    return names.contains(key)
        || std::any_of(parts.cbegin(), parts.cend(), [&](const QString& part) { return key.contains(part); });
}

// A key or tool name without case, "_" and "-": file_path, filePath and file-path read alike.
QString folded(const QString& text)
{
    QString out = text.toLower();
    out.remove(QLatin1Char('_'));
    out.remove(QLatin1Char('-'));
    return out;
}

// The tool's own name: an MCP tool "mcp__server__write_file" is "writefile".
QString toolWord(const QString& toolName)
{
    const qsizetype cut = toolName.lastIndexOf(QLatin1String("__"));
    return folded(cut >= 0 ? toolName.mid(cut + 2) : toolName);
}

// Tools that only read or look: their paths and patterns are not judged.
bool isReadingTool(const QString& word)
{
    static const QSet<QString> names = { "read", "grep", "glob", "ls", "view", "notebookread", "webfetch",
        "websearch", "todowrite", "todoread", "exitplanmode", "askuserquestion", "listmcpresources",
        "readmcpresource", "bashoutput", "readfile", "readtextfile", "readmultiplefiles", "listdirectory",
        "directorytree", "searchfiles", "getfileinfo", "listalloweddirectories", "viewfile", "listfiles" };
    if (names.contains(word))
        return true;
    static const QStringList looking = { "read", "list", "search", "get", "view", "find", "glob", "grep", "show",
        "describe", "fetch" };
    static const QStringList acting = { "write", "edit", "exec", "run", "delete", "remove", "create", "update",
        "set", "put", "post", "move", "rename", "copy", "kill", "query", "sql", "command", "shell", "apply", "install",
        "patch", "push", "deploy", "insert", "script", "eval", "send", "drop", "publish", "upload" };
    return std::any_of(looking.cbegin(), looking.cend(), [&](const QString& w) { return word.startsWith(w); })
        && std::none_of(acting.cbegin(), acting.cend(), [&](const QString& w) { return word.contains(w); });
}

// Tools that write or edit files: only the files they name are judged, not what they write.
bool isFileTool(const QString& word)
{
    static const QSet<QString> names = { "write", "edit", "multiedit", "notebookedit", "createfile", "strreplace",
        "applypatch", "writefile", "editfile", "strreplacebasededittool", "strreplaceeditor", "create", "insert",
        "patch", "editnotebook", "writenotebook", "replaceinfile", "appendfile", "appendtofile" };
    return names.contains(word);
}

bool isPathKey(const QString& key)
{
    static const QSet<QString> places = { "cwd", "workdir", "workingdirectory", "dir", "directory", "rootpath" };
    static const QSet<QString> names = { "file", "files", "filename", "paths", "target", "destination", "dest",
        "source", "src", "from", "to", "output", "outfile", "uri", "uris", "fileuri" };
    if (places.contains(key))
        return false;
    return names.contains(key) || key.endsWith(QLatin1String("path")) || key.endsWith(QLatin1String("file"))
        || key.endsWith(QLatin1String("paths")) || key.endsWith(QLatin1String("files")) || key.endsWith(QLatin1String("uri"));
}

// What the agent says about its request, never run.
bool isProseKey(const QString& key)
{
    static const QSet<QString> names = { "description", "prompt", "title", "summary", "explanation",
        "justification", "reason", "activeform", "status", "subagenttype", "model" };
    return names.contains(key);
}

bool looksLikePatch(const QString& text)
{
    return text.contains(QLatin1String("*** Begin Patch"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("diff --git")) || text.startsWith(QLatin1String("--- "))
        || (text.contains(QLatin1String("\n--- ")) && text.contains(QLatin1String("\n+++ ")));
}

// Every file a patch adds, changes, moves or deletes is a write target.
std::optional<QString> patchReason(const QString& patch)
{
    static const QRegularExpression named(QStringLiteral(
        "^(?:\\*\\*\\* (?:add|update|delete) file:|\\*\\*\\* move to:|\\+\\+\\+|---)\\s+(?:[ab]/)?(.+?)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    static const QRegularExpression git(QStringLiteral("^diff --git a/(\\S+) b/(\\S+)"), QRegularExpression::MultilineOption);
    for (auto it = named.globalMatch(patch); it.hasNext();) {
        const QString path = it.next().captured(1);
        if (path == QLatin1String("/dev/null"))
            continue;
        if (auto reason = WriteTargets::writeReason(path))
            return reason;
    }
    for (auto it = git.globalMatch(patch); it.hasNext();) {
        const auto match = it.next();
        for (int i = 1; i <= 2; ++i)
            if (auto reason = WriteTargets::writeReason(match.captured(i)))
                return reason;
    }
    return std::nullopt;
}

// Walks every string of a tool's input, whatever its key and however deep, and judges it by what
// its key says it is: a file written, a patch, or something run (a command, code, SQL).
class InputJudge final {
public:
    explicit InputJudge(bool fileTool)
        : m_fileTool(fileTool)
    {
    }

    std::optional<QString> value(const QJsonValue& item, const QString& key, int depth)
    {
        if (depth > 64)
            return QStringLiteral("richiesta annidata troppo a fondo per controllarla");
        if (item.isString())
            return text(item.toString(), key);
        if (item.isArray()) {
            const QJsonArray array = item.toArray();
            QStringList words;
            for (const QJsonValue& element : array)
                if (element.isString())
                    words.append(element.toString());
            // An argument vector (["bash", "-lc", "rm -rf build"]) is judged whole as well.
            if (!m_fileTool && !isPathKey(key) && !isProseKey(key) && words.size() == array.size() && words.size() > 1) {
                if (!spend(words.join(QLatin1Char(' ')).size()))
                    return tooLarge();
                // Under a command key an array is one command's words ("commands" lists whole commands).
                const bool argv = isCommandKey(key) && key != QLatin1String("commands") && key != QLatin1String("scripts")
                    && key != QLatin1String("keys");
                if (auto reason = argv ? argumentsReason(words) : NestedCommands().arguments(words))
                    return reason;
                if (argv)
                    return std::nullopt;
            }
            for (const QJsonValue& element : array)
                if (auto reason = value(element, key, depth + 1))
                    return reason;
            return std::nullopt;
        }
        if (item.isObject()) {
            const QJsonObject object = item.toObject();
            for (auto it = object.begin(); it != object.end(); ++it)
                if (auto reason = value(it.value(), folded(it.key()), depth + 1))
                    return reason;
        }
        return std::nullopt;
    }

private:
    std::optional<QString> text(const QString& string, const QString& key)
    {
        if (string.trimmed().isEmpty() || isProseKey(key))
            return std::nullopt;
        if (looksLikePatch(string))
            return patchReason(string);
        if (isPathKey(key))
            return WriteTargets::writeReason(string);
        if (m_fileTool)
            return std::nullopt; // what a file tool writes is the file's content, not something run
        if (!spend(string.size()))
            return tooLarge();
        if (auto reason = isCommandKey(key) ? commandReason(string) : NestedCommands().text(string))
            return reason;
        return sqlStatementsReason(string);
    }

    bool spend(qsizetype characters)
    {
        m_budget -= characters;
        return m_budget >= 0;
    }
    static QString tooLarge() { return QStringLiteral("richiesta troppo grande per controllarla tutta"); }

    bool m_fileTool;
    qsizetype m_budget = 16 * NestedCommands::maxCommandLength;
};
} // namespace

DestructiveVerdict shellCommandVerdict(const QString& command, const QString& project)
{
    std::optional<WriteTargets::Place> place;
    if (!project.isEmpty())
        place.emplace(project, QString());
    return verdictOf(commandReason(command));
}

DestructiveVerdict promptVerdict(const QString& prompt)
{
    const DestructiveVerdict whole = shellCommandVerdict(prompt);
    if (whole.ruleMatched)
        return whole;
    for (const QString& segment : splitCommandSegments(unescapeLetters(prompt.toLower())))
        if (auto reason = CommandSegmentRules::commandRuleVerdict(unquoteWords(segment), true))
            return DestructiveVerdict::matched(*reason);
    return DestructiveVerdict::safe();
}

DestructiveVerdict destructiveVerdict(const QString& toolName, const JSONValue& input, const QString& project)
{
    const QString lowered = toolName.toLower();
    for (const char* word : { "delete", "remove", "destroy" })
        if (lowered.contains(QLatin1String(word)))
            return DestructiveVerdict::destructive(
                QStringLiteral("il tool si chiama «") + toolName + QStringLiteral("»: cancella qualcosa"));
    const QString word = toolWord(toolName);
    if (isReadingTool(word))
        return DestructiveVerdict::safe();
    std::optional<WriteTargets::Place> place;
    if (!project.isEmpty())
        place.emplace(project, QString());
    return verdictOf(InputJudge(isFileTool(word)).value(input.raw(), QString(), 0));
}
