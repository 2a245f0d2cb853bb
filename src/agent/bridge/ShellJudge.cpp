#include "agent/bridge/ShellJudge.h"

#include "agent/bridge/CommandArguments.h"
#include "agent/bridge/HarmlessForms.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {
using Kind = ConfirmationReasons::Kind;

QString reason(Kind kind)
{
    return ConfirmationReasons::text(kind);
}

// NAME=value before a command, or alone.
std::optional<QString> assignedName(const ShellWord& word)
{
    static const QRegularExpression assignment(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)\\+?="));
    const auto match = assignment.match(word.text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// Variables that only change how a tool reports or which settings it builds with.
bool isHarmlessVariable(const QString& name)
{
    static const QSet<QString> names = { "CI", "NODE_ENV", "RUST_BACKTRACE", "RUST_LOG", "DEBUG", "LANG", "LC_ALL",
        "LANGUAGE", "TZ", "FORCE_COLOR", "NO_COLOR", "CARGO_TERM_COLOR", "COLUMNS", "LINES", "VERBOSE", "CGO_ENABLED",
        "GOOS", "GOARCH", "PYTHONUNBUFFERED", "PYTHONDONTWRITEBYTECODE", "PYTHONHASHSEED", "NODE_NO_WARNINGS",
        "CMAKE_BUILD_TYPE", "BUILD_TYPE", "APP_ENV", "RAILS_ENV", "RACK_ENV", "MIX_ENV", "PORT", "LOG_LEVEL", "JOBS",
        "V", "Q", "GIT_TERMINAL_PROMPT", "NPM_CONFIG_LOGLEVEL", "CARGO_INCREMENTAL", "TSC_COMPILE_ON_ERROR",
        "BROWSERSLIST_IGNORE_OLD_DATA", "HUSKY", "SKIP_PREFLIGHT_CHECK", "DISABLE_ESLINT_PLUGIN",
        "GENERATE_SOURCEMAP" };
    return names.contains(name);
}

// NODE_OPTIONS that only size the heap or quiet warnings (no --require, no --import).
bool isHarmlessNodeOption(const ShellWord& word)
{
    static const QRegularExpression options(
        QStringLiteral("^NODE_OPTIONS=((--max-old-space-size=\\d+|--enable-source-maps|--no-warnings|--openssl-legacy-"
                       "provider|--no-deprecation)\\s*)+$"));
    return word.isFixed() && options.match(word.text).hasMatch();
}

// A command that prints only names of the project's files (git ls-files, find src -name '*.ts',
// grep -l), or passes on such names (grep, sort, head… after one in a pipe).
bool printsProjectNames(const ShellCommand& command, bool namesComeIn, const CommandContext& context)
{
    static const QSet<QString> listers = { "git", "find", "ls", "fd", "grep", "rg" };
    // Programs that print one path or name that holds nothing secret.
    static const QSet<QString> naming
        = { "which", "pwd", "realpath", "readlink", "dirname", "basename", "date", "whoami", "uname", "nproc" };
    static const QSet<QString> filters = { "grep", "sort", "head", "tail", "uniq" };
    if (command.words.isEmpty() || !command.substitutions.isEmpty() || !context.inProject())
        return false;
    const QString& name = command.words.first().text;
    const bool filters_ = command.piped && namesComeIn && filters.contains(name);
    bool namesOnly = name == QLatin1String("find") || name == QLatin1String("ls") || name == QLatin1String("fd")
        || name == QLatin1String("git") || naming.contains(name);
    for (const ShellWord& word : command.words.mid(1)) {
        const QString& text = word.text;
        namesOnly = namesOnly || text == QLatin1String("-l") || text == QLatin1String("--files-with-matches")
            || text == QLatin1String("--files")
            || (text.startsWith(QLatin1Char('-')) && !text.startsWith(QLatin1String("--"))
                && text.contains(QLatin1Char('l')));
        // Following links may leave the project (a link named like a folder of it leads home).
        const bool follows = text == QLatin1String("-L") || text == QLatin1String("-follow")
            || text == QLatin1String("--follow") || text == QLatin1String("-R")
            || text == QLatin1String("--dereference-recursive");
        const bool pathLike = text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1Char('~'))
            || text.contains(QLatin1String(".."));
        if (word.variable || word.substituted || follows || (pathLike && !context.withinProject(word)))
            return false;
    }
    return filters_ || ((listers.contains(name) || naming.contains(name)) && namesOnly);
}

// $(git ls-files), $(find src -name '*.ts'): the substitutions only print names of the project's
// files, so the words they make may be read.
bool listsProjectNames(const ShellCommand& command, const CommandContext& context)
{
    if (command.substitutions.isEmpty())
        return false;
    for (const auto& substitution : command.substitutions) {
        bool names = false;
        for (const ShellCommand& inner : substitution->commands)
            if (!(names = printsProjectNames(inner, names, context)))
                return false;
    }
    return true;
}

// Only a closed list of variables that change how a tool reports or which settings it builds with,
// given a literal value: any other assignment may change what later words mean or what runs.
bool isHarmlessAssignment(const ShellWord& word, const QString& name)
{
    if (!word.isFixed())
        return false;
    return isHarmlessVariable(name) || isHarmlessNodeOption(word);
}

// timeout, nice, ionice, stdbuf and nohup run the command that follows as it is, only bounded in time,
// priority or buffering: how many words they and their options take, or 0.
qsizetype boundingWrapperLength(const QList<ShellWord>& words)
{
    struct Bounding {
        QStringList valued; // options whose value is the next word when not glued
        int positionals;
    };
    static const QHash<QString, Bounding> wrappers = {
        { "timeout", { { "-s", "-k", "--signal", "--kill-after" }, 1 } },
        { "nice", { { "-n", "--adjustment" }, 0 } },
        { "ionice", { { "-c", "-n", "--class", "--classdata" }, 0 } },
        { "stdbuf", { { "-i", "-o", "-e", "--input", "--output", "--error" }, 0 } },
        { "nohup", { {}, 0 } },
    };
    if (words.isEmpty() || !words.first().isFixed() || !wrappers.contains(words.first().text))
        return 0;
    const Bounding& wrapper = wrappers[words.first().text];
    static const QSet<QString> flags = { "--preserve-status", "--foreground", "-v", "--verbose", "-t", "--ignore" };
    qsizetype i = 1;
    while (i < words.size() && isOptionWord(words.at(i))) {
        const QString& text = words.at(i).text;
        if (text == QLatin1String("--")) {
            ++i;
            break;
        }
        const QString name = text.startsWith(QLatin1String("--")) ? text.section(QLatin1Char('='), 0, 0) : text.left(2);
        if (wrapper.valued.contains(name))
            i += (text.contains(QLatin1Char('=')) || (!text.startsWith(QLatin1String("--")) && text.size() > 2)) ? 1
                                                                                                                 : 2;
        else if (flags.contains(text)
            || (words.first().text == QLatin1String("nice") && text.size() > 1 && text.at(1).isDigit()))
            ++i;
        else
            return 0;
    }
    for (int n = 0; n < wrapper.positionals; ++n, ++i)
        if (i >= words.size() || !words.at(i).isFixed())
            return 0;
    return i < words.size() ? i : 0;
}

bool isKeyword(const QString& word)
{
    static const QSet<QString> words = { "case", "esac", "select", "function", "[[", "]]", "coproc", "alias", "unalias",
        "declare", "typeset", "local", "readonly", "enable", "shopt", "hash", "trap", "let", "mapfile", "readarray",
        "bind", "complete", "compgen", "getopts", "fc", "disown", "suspend", "logout" };
    return words.contains(word);
}

// set -e, set -o pipefail, set -x: options that only stop early or print.
bool isHarmlessSet(const QList<ShellWord>& args)
{
    static const QSet<QString> options = { "-e", "-u", "-x", "-v", "-o", "+e", "+x", "+u", "pipefail", "errexit",
        "nounset", "xtrace", "-eu", "-ex", "-eux", "-euo", "-ue", "-xe", "+o", "-E", "-eE", "-euxo", "-exo", "-eo" };
    for (const ShellWord& word : args)
        if (!word.isFixed() || !options.contains(word.text))
            return false;
    return true;
}

QString shellQuoted(const QString& word)
{
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}
// for NAME in WORDS: the words are only listed; the loop's body is judged command by command.
// The loop's variable then stands for each listed word when a command reads it.
std::optional<QString> forProblem(const QList<ShellWord>& words, CommandContext& context)
{
    // The loop sets its variable: only a lower-case name, never one the shell or a tool reads.
    static const QRegularExpression plainName(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    if (words.isEmpty() || !words.first().isFixed() || !plainName.match(words.first().text).hasMatch())
        return reason(Kind::environment);
    if (words.size() > 1 && words.at(1).text != QLatin1String("in"))
        return reason(Kind::unreadable);
    context.noteLoop(words.first().text, words.mid(2));
    return std::nullopt;
}
// Drops the assignments, "!", "time", "env NAME=value" and the wrappers that only bound the time or
// the priority of the command they run, before the command word; a prefix that sets a variable is
// the problem.
std::optional<QString> dropPrefixes(QList<ShellWord>& words)
{
    bool prefixed = false;
    while (!words.isEmpty()) {
        const ShellWord& first = words.first();
        if (first.isFixed()
            && (first.text == QLatin1String("!") || first.text == QLatin1String("time")
                || (first.text == QLatin1String("-p") && prefixed))) {
            words.removeFirst();
            prefixed = true;
            continue;
        }
        if (first.isFixed() && first.text == QLatin1String("env") && words.size() > 1 && assignedName(words.at(1))) {
            words.removeFirst();
            continue;
        }
        if (const qsizetype wrapper = boundingWrapperLength(words); wrapper > 0) {
            words.remove(0, wrapper);
            continue;
        }
        const auto name = assignedName(first);
        if (!name)
            break;
        if (!isHarmlessAssignment(first, *name))
            return reason(Kind::environment);
        words.removeFirst();
    }
    return std::nullopt;
}

// ": > file", "> file": nothing is written, the file is only emptied.
std::optional<QString> emptyingProblem(const QList<ShellWord>& words, const ShellCommand& command)
{
    const bool nothing = words.isEmpty()
        || (words.size() == 1 && words.first().isFixed()
            && (words.first().text == QLatin1String(":") || words.first().text == QLatin1String("true")));
    if (nothing)
        for (const ShellRedirection& redirection : command.redirections)
            if ((redirection.op == QLatin1String(">") || redirection.op == QLatin1String(">|"))
                && redirection.target.text != QLatin1String("/dev/null"))
                return reason(Kind::unknownCommand);
    return std::nullopt;
}

// cd and pushd with their own options only: how links in the path are taken, and nothing else.
std::optional<QString> directoryChangeProblem(const QList<ShellWord>& args, CommandContext& context)
{
    static const QRegularExpression options(QStringLiteral("^-[LPe@]+$"));
    const ShellWord* folder = nullptr;
    for (const ShellWord& word : args) {
        if (!isOptionWord(word)) {
            folder = &word;
            break;
        }
        if (!options.match(word.text).hasMatch())
            return reason(Kind::unknownCommand);
    }
    // Going into a folder lets every later command read it: the same places as any read. cd
    // alone goes home.
    if (!folder)
        return reason(Kind::outsideProject);
    if (auto problem = context.readProblem(*folder))
        return problem;
    context.changeDirectory(folder);
    return std::nullopt;
}

// export, unset, read, printf -v, mapfile, declare…: every way of setting a variable but a literal
// prefix of a harmless one; and the shell's keywords, which no form here reads.
std::optional<QString> builtinProblem(const QString& name)
{
    if (name == QLatin1String("export") || name == QLatin1String("unset") || name == QLatin1String("read"))
        return reason(Kind::environment);
    if (isKeyword(name)) {
        static const QSet<QString> assigning
            = { "declare", "typeset", "local", "readonly", "let", "mapfile", "readarray", "getopts" };
        if (assigning.contains(name))
            return reason(Kind::environment);
        return reason(name == QLatin1String("alias") || name == QLatin1String("function") ? Kind::builtByShell
                                                                                          : Kind::unreadable);
    }
    return std::nullopt;
}
} // namespace

std::optional<QString> ShellJudge::text(const QString& command)
{
    CommandContext context;
    return script(ShellScript::read(command), context);
}

std::optional<QString> ShellJudge::arguments(const QStringList& argv)
{
    QStringList quoted;
    for (const QString& word : argv)
        quoted.append(shellQuoted(word));
    return text(quoted.join(QLatin1Char(' ')));
}

std::optional<QString> ShellJudge::script(const ShellScript& script, CommandContext& context)
{
    if (!script.readable)
        return reason(Kind::unreadable);
    bool names = false;
    for (const ShellCommand& each : script.commands) {
        context.setPipedNames(each.piped && names);
        names = printsProjectNames(each, each.piped && names, context);
        for (const auto& substitution : each.substitutions) {
            // A cd inside a substitution moves only its own subshell.
            CommandContext inner = context;
            if (auto problem = this->script(*substitution, inner))
                return problem;
        }
        if (auto problem = command(each, context))
            return problem;
    }
    return std::nullopt;
}

std::optional<QString> ShellJudge::redirections(const ShellCommand& command, CommandContext& context)
{
    for (const ShellRedirection& redirection : command.redirections) {
        if (redirection.duplicates() || redirection.op.startsWith(QLatin1String("<<")))
            continue;
        const QString& target = redirection.target.text;
        if (target.startsWith(QLatin1String("/dev/tcp/")) || target.startsWith(QLatin1String("/dev/udp/")))
            return reason(Kind::network);
        if (redirection.writes()) {
            if (auto problem = context.writeProblem(redirection.target))
                return problem;
            context.noteWritten(redirection.target);
        } else if (target != QLatin1String("/dev/null")) {
            if (auto problem = context.readProblem(redirection.target))
                return problem;
        }
    }
    return std::nullopt;
}

std::optional<QString> ShellJudge::command(const ShellCommand& command, CommandContext& context)
{
    if (auto problem = redirections(command, context))
        return problem;
    QList<ShellWord> words = command.words;
    if (auto problem = dropPrefixes(words))
        return problem;
    if (auto problem = emptyingProblem(words, command))
        return problem;
    // The words of if, while, until and for: what they run is judged as any command.
    static const QSet<QString> opening = { "if", "then", "elif", "else", "while", "until", "do", "{" };
    static const QSet<QString> closing = { "fi", "done", "}" };
    while (!words.isEmpty() && words.first().isFixed() && opening.contains(words.first().text))
        words.removeFirst();
    if (words.size() == 1 && words.first().isFixed() && closing.contains(words.first().text))
        return std::nullopt;
    if (!words.isEmpty() && words.first().isFixed() && words.first().text == QLatin1String("for"))
        return forProblem(words.mid(1), context);
    if (words.isEmpty())
        return std::nullopt;
    const ShellWord& head = words.first();
    if (!head.isFixed())
        return reason(Kind::builtByShell);
    const QString& name = head.text;
    const QList<ShellWord> args = words.mid(1);
    if (name == QLatin1String("cd") || name == QLatin1String("pushd"))
        return directoryChangeProblem(args, context);
    if (name == QLatin1String("popd")) {
        ShellWord unknown;
        unknown.variable = true;
        context.changeDirectory(&unknown);
        return std::nullopt;
    }
    if (name == QLatin1String("set") && isHarmlessSet(args))
        return std::nullopt;
    if (auto problem = builtinProblem(name))
        return problem;
    const QString base = name.contains(QLatin1Char('/')) ? name.section(QLatin1Char('/'), -1) : name;
    context.setNamesFromProject(listsProjectNames(command, context));
    static const QSet<QString> shells = { "sh", "bash", "zsh", "dash", "ksh" };
    if (shells.contains(base)
        && (!name.contains(QLatin1Char('/')) || name.startsWith(QLatin1String("/bin/"))
            || name.startsWith(QLatin1String("/usr/bin/"))))
        if (auto judged = shellScript(args, context))
            return *judged;
    const CommandForm form { base, args, &command };
    if (name.contains(QLatin1Char('/')))
        return HarmlessForms::programProblem(head, form, context);
    return HarmlessForms::problem(form, context);
}

std::optional<std::optional<QString>> ShellJudge::shellScript(const QList<ShellWord>& args, CommandContext& context)
{
    static const QSet<QString> plain = { "-c", "-l", "-e", "-u", "-x", "--login", "--norc", "--noprofile", "-o",
        "pipefail", "errexit", "nounset", "+o", "--" };
    static const QRegularExpression bundle(QStringLiteral("^-[lceuxv]+$"));
    bool command = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const ShellWord& word = args.at(i);
        if (!word.isFixed() && (word.variable || word.substituted))
            return std::nullopt;
        if (word.text.startsWith(QLatin1Char('-')) || word.text.startsWith(QLatin1Char('+'))
            || (i > 0 && args.at(i - 1).text == QLatin1String("-o"))) {
            if (!plain.contains(word.text) && !bundle.match(word.text).hasMatch())
                return std::nullopt;
            command = command
                || (word.text.startsWith(QLatin1Char('-')) && !word.text.startsWith(QLatin1String("--"))
                    && word.text.contains(QLatin1Char('c')));
            continue;
        }
        if (!command)
            return std::nullopt;
        // The words after the script are its $0, $1…: the script says what it does with them.
        for (const ShellWord& rest : args.mid(i + 1))
            if (!rest.isFixed())
                return std::optional<QString>(reason(Kind::builtByShell));
        if (m_depth >= ShellScript::maxDepth)
            return std::optional<QString>(reason(Kind::unreadable));
        ++m_depth;
        CommandContext inner = context;
        const auto problem = script(ShellScript::read(word.text), inner);
        --m_depth;
        return problem;
    }
    return std::nullopt;
}
