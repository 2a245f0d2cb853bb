#include "agent/bridge/NestedCommands.h"

#include "agent/bridge/CommandSegmentRules.h"
#include "agent/bridge/DestructiveVerdict.h"
#include "agent/bridge/ShellWords.h"
#include "agent/bridge/SqlStatements.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {
using CommandSegmentRules::lastPathPart;

const QString reasonTooLong = QStringLiteral("comando troppo lungo per controllarlo tutto");
const QString reasonTooDeep = QStringLiteral("comandi annidati troppo a fondo per controllarli");

// A word that may stand before the command it runs: the options that take the next word as their
// value, and how many plain words (a duration, a mask, a folder) come before the command.
struct Wrapper {
    QSet<QString> valueOptions;
    int positionals = 0;
};

// The words are lower-cased, so an upper-case option reads as its lower-case twin.
const QHash<QString, Wrapper>& wrappers()
{
    static const QHash<QString, Wrapper> table = {
        { "sudo", { { "-u", "-g", "-h", "-p", "-c", "-d", "-r", "-t", "--user", "--group", "--host", "--prompt",
                      "--chdir", "--close-from", "--role", "--type", "--other-user", "--command-timeout" } } },
        { "doas", { { "-u", "-c" } } },
        { "pkexec", { { "--user" } } },
        { "env", { { "-u", "-c", "--unset", "--chdir" } } },
        { "nice", { { "-n", "--adjustment" } } },
        { "nohup", {} },
        { "command", {} },
        { "builtin", {} },
        { "exec", { { "-a" } } },
        { "setsid", {} },
        { "busybox", {} },
        { "unbuffer", {} },
        { "timeout", { { "-s", "-k", "--signal", "--kill-after" }, 1 } },
        { "xargs", { { "-n", "-l", "-p", "-s", "-d", "-e", "-a", "--max-args", "--max-lines", "--max-procs",
                       "--max-chars", "--delimiter", "--eof", "--arg-file" } } },
        { "stdbuf", { { "-i", "-o", "-e", "--input", "--output", "--error" } } },
        { "time", { { "-f", "-o", "--format", "--output" } } },
        { "ionice", { { "-c", "-n", "-p", "-u", "--class", "--classdata", "--pid", "--pgid", "--uid" } } },
        { "taskset", { {}, 1 } },
        { "chroot", { { "--userspec", "--groups" }, 1 } },
    };
    return table;
}

const QSet<QString>& keywords()
{
    static const QSet<QString> words = { "if", "then", "else", "elif", "do", "while", "until", "!", "{", "}" };
    return words;
}

const QSet<QString>& shells()
{
    static const QSet<QString> names = { "sh", "bash", "zsh", "dash", "ksh", "mksh", "ash", "fish", "rbash" };
    return names;
}

const QSet<QString>& sqlClients()
{
    static const QSet<QString> names = { "psql", "mysql", "mariadb", "sqlite3", "duckdb" };
    return names;
}

bool isAssignment(const QString& word)
{
    return word.indexOf(QLatin1Char('=')) > 0 && (word.at(0).isLetter() || word.at(0) == QLatin1Char('_'));
}

bool isOption(const QString& word)
{
    return word.size() > 1 && word.startsWith(QLatin1Char('-'));
}

QString joined(const QStringList& words, qsizetype from)
{
    return words.mid(from).join(QLatin1Char(' '));
}

// The script of `sh -c script`, `bash -lc script`, `fish --command script`; nothing when the shell
// runs a file or reads its input.
std::optional<QString> shellScript(const QStringList& argv)
{
    bool commandMode = false;
    for (qsizetype i = 1; i < argv.size(); ++i) {
        const QString& word = argv.at(i);
        if (word == QLatin1String("-o") || word == QLatin1String("+o") || word == QLatin1String("--rcfile")
            || word == QLatin1String("--init-file")) {
            ++i;
        } else if (word.startsWith(QLatin1String("--command="))) {
            return word.mid(10);
        } else if (word == QLatin1String("--command")) {
            commandMode = true;
        } else if (word == QLatin1String("--")) {
            continue;
        } else if (word.startsWith(QLatin1String("--"))) {
            continue;
        } else if (isOption(word) || (word.size() > 1 && word.startsWith(QLatin1Char('+')))) {
            if (word.startsWith(QLatin1Char('-')) && word.contains(QLatin1Char('c')))
                commandMode = true;
        } else {
            return commandMode ? std::optional<QString>(word) : std::nullopt;
        }
    }
    return std::nullopt;
}

// The value of su's -c / --command.
std::optional<QString> suCommand(const QStringList& argv)
{
    for (qsizetype i = 1; i < argv.size(); ++i) {
        const QString& word = argv.at(i);
        if (word.startsWith(QLatin1String("--command=")))
            return word.mid(10);
        if ((word == QLatin1String("-c") || word == QLatin1String("--command")) && i + 1 < argv.size())
            return argv.at(i + 1);
    }
    return std::nullopt;
}

// ssh's words after its options: the host, then the remote command.
qsizetype sshHostIndex(const QStringList& argv)
{
    static const QSet<QString> valueOptions = { "-b", "-c", "-d", "-e", "-i", "-j", "-l", "-m", "-o", "-p", "-r",
        "-w" };
    for (qsizetype i = 1; i < argv.size(); ++i) {
        const QString& word = argv.at(i);
        if (!isOption(word))
            return i;
        if (valueOptions.contains(word))
            ++i;
    }
    return argv.size();
}

// `sh -c "$(curl …)"`, `eval "$(wget -O- …)"`: a shell runs what it downloaded, as curl | sh does.
std::optional<QString> downloadedScriptReason(const ShellWords::Command& command)
{
    static const QRegularExpression download(QStringLiteral("\\b(curl|wget)\\b"));
    const bool downloads = std::any_of(command.substitutions.cbegin(), command.substitutions.cend(),
        [](const QString& text) { return download.match(text).hasMatch(); });
    if (!downloads)
        return std::nullopt;
    for (const QString& word : command.words) {
        const QString head = lastPathPart(word);
        if (shells().contains(head) || head == QLatin1String("eval") || head == QLatin1String("source")
            || head == QLatin1String("."))
            return QStringLiteral("scarica ed esegue uno script da internet (curl | sh)");
    }
    return std::nullopt;
}
} // namespace

bool NestedCommands::spend(qsizetype characters)
{
    m_budget -= characters;
    return m_budget >= 0;
}

std::optional<QString> NestedCommands::text(const QString& command)
{
    if (command.size() > maxCommandLength)
        return reasonTooLong;
    const QString lowered = unescapeLetters(command.toLower());
    if (auto reason = flatCommandReason(lowered))
        return reason;
    const ShellWords words = ShellWords::parse(lowered);
    for (const QString& substitution : words.substitutions)
        if (auto reason = nestedText(substitution))
            return reason;
    for (const ShellWords::Command& command : words.commands) {
        if (auto reason = downloadedScriptReason(command))
            return reason;
        if (auto reason = unwrapped(command.words))
            return reason;
    }
    return std::nullopt;
}

std::optional<QString> NestedCommands::arguments(const QStringList& argv)
{
    qsizetype length = 0;
    QStringList lowered;
    for (const QString& word : argv) {
        length += word.size() + 1;
        if (length > maxCommandLength)
            return reasonTooLong;
        lowered.append(word.toLower());
    }
    return unwrapped(lowered);
}

std::optional<QString> NestedCommands::nestedText(const QString& command)
{
    if (m_depth >= maxDepth || !spend(command.size()))
        return reasonTooDeep;
    ++m_depth;
    auto reason = text(command);
    --m_depth;
    return reason;
}

std::optional<QString> NestedCommands::nestedArguments(QStringList argv)
{
    if (m_depth >= maxDepth)
        return reasonTooDeep;
    ++m_depth;
    auto reason = unwrapped(std::move(argv));
    --m_depth;
    return reason;
}

std::optional<QString> NestedCommands::unwrapped(QStringList argv)
{
    bool stripped = false;
    while (!argv.isEmpty()) {
        const QString head = lastPathPart(argv.first());
        if (keywords().contains(argv.first()) || isAssignment(argv.first())) {
            argv.removeFirst();
            stripped = true;
            continue;
        }
        const auto wrapper = wrappers().constFind(head);
        if (wrapper == wrappers().constEnd())
            break;
        argv.removeFirst();
        stripped = true;
        while (!argv.isEmpty() && isOption(argv.first())) {
            const QString option = argv.takeFirst();
            if (option == QLatin1String("--"))
                break;
            // env -S splits its value into the command and its words.
            if (head == QLatin1String("env") && option.startsWith(QLatin1String("--split-string=")))
                return nestedText(option.mid(15) + QLatin1Char(' ') + argv.join(QLatin1Char(' ')));
            if (head == QLatin1String("env") && (option == QLatin1String("-s") || option == QLatin1String("--split-string")))
                return nestedText(argv.join(QLatin1Char(' ')));
            // xargs -I takes the replacement string, which is not a command.
            const bool replacement = head == QLatin1String("xargs") && option == QLatin1String("-i")
                && !argv.isEmpty() && !argv.first().isEmpty() && !argv.first().front().isLetter();
            if ((wrapper->valueOptions.contains(option) || replacement) && !argv.isEmpty())
                argv.removeFirst();
        }
        for (int i = 0; i < wrapper->positionals && !argv.isEmpty(); ++i)
            argv.removeFirst();
    }
    if (argv.isEmpty())
        return std::nullopt;

    const QString head = lastPathPart(argv.first());
    if (shells().contains(head)) {
        if (const auto script = shellScript(argv))
            return nestedText(*script);
    } else if (head == QLatin1String("ssh")) {
        const qsizetype host = sshHostIndex(argv);
        if (auto reason = nestedText(joined(argv, host + 1)))
            return reason;
        // An option that took no value shifts the host into the command's first word.
        if (host + 2 < argv.size())
            return nestedText(joined(argv, host + 2));
        return std::nullopt;
    } else if (head == QLatin1String("eval")) {
        return nestedText(joined(argv, 1));
    } else if (head == QLatin1String("watch")) {
        qsizetype from = 1;
        while (from < argv.size() && isOption(argv.at(from)))
            from += argv.at(from) == QLatin1String("-n") || argv.at(from) == QLatin1String("--interval") ? 2 : 1;
        return nestedText(joined(argv, from));
    } else if (head == QLatin1String("su") || head == QLatin1String("runuser")) {
        if (const auto command = suCommand(argv))
            return nestedText(*command);
    } else if (head == QLatin1String("find")) {
        static const QSet<QString> runners = { "-exec", "-execdir", "-ok", "-okdir" };
        for (qsizetype i = 1; i < argv.size(); ++i) {
            if (!runners.contains(argv.at(i)))
                continue;
            QStringList inner;
            for (++i; i < argv.size() && argv.at(i) != QLatin1String(";") && argv.at(i) != QLatin1String("+"); ++i)
                inner.append(argv.at(i));
            if (auto reason = nestedArguments(inner))
                return reason;
        }
    } else if (sqlClients().contains(head)) {
        for (qsizetype i = 1; i < argv.size(); ++i)
            if (auto reason = sqlStatementsReason(argv.at(i)))
                return reason;
    }
    // After a wrapper the command may follow options the wrapper was not known to take: every rm
    // in it is judged.
    return CommandSegmentRules::commandRuleVerdict(argv.join(QLatin1Char(' ')), stripped);
}
