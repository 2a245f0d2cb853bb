/*
 * Looks for dangerous commands hidden inside other commands and returns the first reason found, or
 * nullopt when no rule matched. A command text is lowered, tested as a whole, parsed, and then
 * judged command by command. Each command is stripped of wrappers such as sudo; if what remains
 * runs another command, as sh -c, ssh, eval or find -exec do, that inner command goes through the
 * same checks. This recursion shares a depth counter and a character budget, which keep it
 * bounded. Name tables are in lower case, so words must be lowered before they reach them.
 */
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

// These texts are handed back to the caller as they stand, and the first one returned ends the
// check.
const QString reasonTooLong = QStringLiteral("comando troppo lungo per controllarlo tutto");
const QString reasonTooDeep = QStringLiteral("comandi annidati troppo a fondo per controllarli");
const QString reasonDownload = QStringLiteral("scarica ed esegue uno script da internet (curl | sh)");
const QString reasonPipedCode = QStringLiteral("esegue codice che arriva da una pipe (… | sh, … | python3)");
const QString reasonUnknownCommand
    = QStringLiteral("il comando nasce da una variabile o da una sostituzione ($VAR, $(…)): non si sa cosa esegue");
const QString reasonXargs = QStringLiteral("agisce sui file che riceve da una pipe (… | xargs rm)");

// A word that may stand before the command it runs: the options that take the next word as their
// value, and how many plain words (a duration, a mask, a folder) come before the command.
struct Wrapper {
    // Only options whose value is a separate word belong here. A glued form such as --user=bob is
    // one word and is skipped as such.
    QSet<QString> valueOptions;
    int positionals = 0;
};

// The words are lower-cased, so an upper-case option reads as its lower-case twin.
const QHash<QString, Wrapper>& wrappers()
{
    // Looked up by the last part of the path, so /usr/bin/sudo is found too. In "timeout -s kill
    // 10 rm x", -s takes kill, the one plain word is 10, and rm is left as the command.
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
    // Words that may stand before a command in shell syntax: in "then rm x" the command to judge
    // is rm.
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

bool isOption(const QString& word)
{
    // A lone "-" is not an option, as it usually names the standard input; "--" does count, so
    // callers that must stop there test for it themselves.
    return word.size() > 1 && word.startsWith(QLatin1Char('-'));
}

// Programs that run code written on their command line (python3 -c, perl -e, node -e …) or read
// it from their input.
bool isInterpreter(const QString& head)
{
    static const QSet<QString> names = { "python", "python2", "python3", "pypy", "pypy3", "perl", "perl5", "node",
        "nodejs", "ruby", "php", "lua", "luajit", "tclsh", "wish", "rscript", "r", "deno", "bun", "osascript",
        "pwsh", "powershell", "julia", "awk", "gawk", "mawk", "nawk", "jshell", "groovy", "irb", "ts-node",
        "tsx", "node18", "node20", "node22", "guile", "racket", "sbcl", "clisp", "ghci", "runghc" };
    // Catches names with a version, such as python3.11 or php8.2, that the list above does not
    // spell out.
    static const QRegularExpression versioned(QStringLiteral("^(python|pypy|ruby|perl|php|lua)[0-9.]+$"));
    return names.contains(head) || versioned.match(head).hasMatch();
}

bool isAwk(const QString& head)
{
    return head.endsWith(QLatin1String("awk"));
}

// The code an interpreter is given on its command line: the words after -c, -e, -r, -p, --eval,
// --print, --command, deno's eval, awk's program. None when it runs a file or reads its input.
QStringList inlineCode(const QStringList& argv)
{
    // argv must not be empty, since its first word is read without a test.
    const QString head = lastPathPart(argv.first());
    // Matches grouped short options that end in a code option: -c, but also -ne and -pe.
    static const QRegularExpression combined(QStringLiteral("^-[a-z0-9]*[cerp]$"));
    static const QSet<QString> longOptions = { "--eval", "--print", "--command", "-command", "--execute", "--exec" };
    QStringList code;
    for (qsizetype i = 1; i < argv.size(); ++i) {
        const QString& word = argv.at(i);
        // What follows deno's eval is taken as one piece of code, its options included.
        if (head == QLatin1String("deno") && word == QLatin1String("eval"))
            return code << argv.mid(i + 1).join(QLatin1Char(' '));
        bool given = false;
        // The glued form --eval=code carries the code in the same word, after the equals sign.
        for (const QString& option : longOptions) {
            if (word.startsWith(option + QLatin1Char('='))) {
                code.append(word.mid(option.size() + 1));
                given = true;
            }
        }
        if (given)
            continue;
        // The scan goes on after taking the code, so "ruby -e a -e b" gives both pieces. A next
        // word that looks like an option is not taken as code.
        if ((combined.match(word).hasMatch() || longOptions.contains(word)) && i + 1 < argv.size()
            && !isOption(argv.at(i + 1))) {
            code.append(argv.at(++i));
            continue;
        }
        // With -f awk's program is in a file, so there is no further code to collect. The value of
        // -v is skipped, or it would be mistaken for the program.
        if (isAwk(head) && (word == QLatin1String("-v") || word == QLatin1String("-f"))) {
            if (word == QLatin1String("-f"))
                return code;
            ++i;
            continue;
        }
        // The first plain word ends the options. For awk it is the program; for the others it is a
        // file or a subcommand, and the words after it are its arguments.
        if (!isOption(word)) {
            if (isAwk(head) && code.isEmpty())
                code.append(word);
            return code;
        }
    }
    return code;
}

// Whether the interpreter reads its program from its input: no file and no code on its command line.
bool readsProgramFromInput(const QStringList& argv)
{
    if (!inlineCode(argv).isEmpty())
        return false;
    for (qsizetype i = 1; i < argv.size(); ++i) {
        // Both ask for the input by name, even when words follow: "bash -s x" reads its program
        // from the pipe, "bash x" does not.
        if (argv.at(i) == QLatin1String("-") || argv.at(i) == QLatin1String("-s"))
            return true;
        if (!isOption(argv.at(i)))
            return false;
    }
    // Only options, or nothing at all, came after the name, so the input is taken as the program's
    // source.
    return true;
}

// What in a program's text may delete, write, run other programs or fetch code: the names of the
// calls that do it in the usual languages.
std::optional<QString> riskyCodeReason(const QString& head, const QString& code)
{
    // The code is not parsed: one of these names in it is enough, whatever it is used for. They
    // are in lower case because the code is lowered before the search.
    static const QStringList risky = { "system", "popen", "subprocess", "exec", "execv", "execvp", "execsync",
        "execfile", "execfilesync", "spawn", "spawnsync", "eval", "fork", "remove", "unlink", "unlinksync", "rmtree",
        "remove_tree", "rmdir", "rmdirsync", "rename", "renamesync", "replace", "write", "writefile", "writefilesync",
        "appendfile", "appendfilesync", "write_text", "write_bytes", "truncate", "chmod", "chown", "kill", "shutil",
        "rm", "rmsync", "child_process", "fs", "fileutils", "delete", "socket", "urllib", "urlopen", "requests",
        "http", "https", "fetch", "base64", "b64decode", "decode", "__import__", "importlib", "ctypes", "pickle",
        "marshal", "compile", "open", "copy", "copyfile", "move", "symlink", "qx", "syscall", "getline",
        "sql", "drop", "sudo", "os.system", "sys.modules", "globals", "setattr",
        "getattr", "builtins", "__builtins__", "do shell script", "new-item", "remove-item", "set-content",
        "invoke-expression", "iex", "start-process" };
    const QString text = code.toLower();
    // Names the language for the message; a program without an entry is shown under its own name.
    auto language = [&head]() {
        if (head.startsWith(QLatin1String("python")) || head.startsWith(QLatin1String("pypy")))
            return QStringLiteral("Python");
        if (head.startsWith(QLatin1String("node")) || head == QLatin1String("deno") || head == QLatin1String("bun"))
            return QStringLiteral("JavaScript");
        if (head.startsWith(QLatin1String("perl")))
            return QStringLiteral("Perl");
        if (head.startsWith(QLatin1String("ruby")))
            return QStringLiteral("Ruby");
        return head;
    };
    // Backticks run a command in Perl, Ruby and PHP. In awk, > writes a file and | runs a command;
    // since > also compares, a program with $1 > 5 is reported as well.
    const bool found = text.contains(QLatin1Char('`'))
        || (isAwk(head) && (text.contains(QLatin1Char('>')) || text.contains(QLatin1Char('|'))))
        || std::any_of(risky.cbegin(), risky.cend(),
            [&text](const QString& word) { return CommandSegmentRules::findWholeWord(word, text, 0).has_value(); });
    if (!found)
        return std::nullopt;
    return QStringLiteral("esegue codice ") + language() + QStringLiteral(" che può cancellare, scrivere o lanciare comandi (")
        + head + QStringLiteral(" -c/-e)");
}

bool isAssignment(const QString& word)
{
    // An equals sign past the first position also proves that the word is not empty, which at(0)
    // needs. A=1 passes; --a=1 and =1 do not.
    return word.indexOf(QLatin1Char('=')) > 0 && (word.at(0).isLetter() || word.at(0) == QLatin1Char('_'));
}

QString joined(const QStringList& words, qsizetype from)
{
    // from may lie past the end, as it does for an ssh without a command; the result is then
    // empty.
    return words.mid(from).join(QLatin1Char(' '));
}

// The script of `sh -c script`, `bash -lc script`, `fish --command script`; nothing when the shell
// runs a file or reads its input.
std::optional<QString> shellScript(const QStringList& argv)
{
    // Remembers that -c was seen, because the script is the first plain word after the options and
    // not always the next word: in "bash -c -x 'rm a'" it is "rm a".
    bool commandMode = false;
    for (qsizetype i = 1; i < argv.size(); ++i) {
        const QString& word = argv.at(i);
        // These take the next word as their value. Without the skip, "bash -o pipefail -c ls"
        // would end at pipefail as if it were a script file.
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
            // The c may sit anywhere in a group of short options, as in -lc or -ce.
            if (word.startsWith(QLatin1Char('-')) && word.contains(QLatin1Char('c')))
                commandMode = true;
        } else {
            // Without -c the first plain word is a file to run, and its content is not known here.
            return commandMode ? std::optional<QString>(word) : std::nullopt;
        }
    }
    return std::nullopt;
}

// The value of su's -c / --command.
std::optional<QString> suCommand(const QStringList& argv)
{
    // The options may stand on either side of the user's name, so the scan does not stop at a
    // plain word: "su bob -c ls" gives ls.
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
    // Returns argv.size() when no host is found, so callers must check any index they build on it.
    // A glued option such as -p22 skips only itself.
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
    // A download in a substitution is not enough by itself: echo "$(curl …)" only prints it. One
    // of the words must also be something that runs text.
    if (!downloads)
        return std::nullopt;
    // Looks at each word and not just the first, so that the shell in "sudo bash -c …" is found as
    // well.
    for (const QString& word : command.words) {
        const QString head = lastPathPart(word);
        if (shells().contains(head) || head == QLatin1String("eval") || head == QLatin1String("source")
            || head == QLatin1String("."))
            return QStringLiteral("scarica ed esegue uno script da internet (curl | sh)");
    }
    return std::nullopt;
}
// Where the command word stands: after keywords, assignments and wrappers with their options.
qsizetype commandIndex(const QStringList& words)
{
    // Walks the same words that unwrapped removes, but only counts them: "sudo -u bob rm x" gives
    // 3. When nothing follows the wrappers the result may go past the end, so callers must bound
    // it.
    qsizetype i = 0;
    while (i < words.size()) {
        const QString& word = words.at(i);
        if (keywords().contains(word) || isAssignment(word)) {
            ++i;
            continue;
        }
        const auto wrapper = wrappers().constFind(lastPathPart(word));
        if (wrapper == wrappers().constEnd())
            return i;
        ++i;
        while (i < words.size() && isOption(words.at(i))) {
            const QString& option = words.at(i++);
            if (option == QLatin1String("--"))
                break;
            if (wrapper->valueOptions.contains(option))
                ++i;
        }
        i += wrapper->positionals;
    }
    return i;
}

// A command word made by the shell at run time: a variable, ${IFS} glued in, a substitution.
bool isUnknownWord(const QString& word)
{
    return word.contains(QLatin1Char('$')) || word.contains(QLatin1Char('`'));
}
} // namespace

bool NestedCommands::spend(qsizetype characters)
{
    // What is spent is not given back when a nested check ends. Once the budget is below zero,
    // each later call fails too.
    m_budget -= characters;
    return m_budget >= 0;
}

// Checks a whole command line in order: length, rules on the flat text, substitutions, then each
// command. nullopt says only that none of these found a reason.
std::optional<QString> NestedCommands::text(const QString& command)
{
    // Comes first so that no lowering or parsing is done on an oversized text.
    if (command.size() > maxCommandLength)
        return reasonTooLong;
    const QString lowered = unescapeLetters(command.toLower());
    if (auto reason = flatCommandReason(lowered))
        return reason;
    const ShellWords words = ShellWords::parse(lowered);
    // The shell runs a substitution wherever it stands, so in "echo $(rm a)" the text "rm a" is
    // judged as a command of its own.
    for (const QString& substitution : words.substitutions)
        if (auto reason = nestedText(substitution))
            return reason;
    // Both flags carry over from one command to the next, so order matters: a shell is reported
    // when it comes after the download, not before it.
    bool downloaded = false;
    bool databaseClient = false;
    for (const ShellWords::Command& command : words.commands) {
        if (auto reason = downloadedScriptReason(command))
            return reason;
        const qsizetype at = commandIndex(command.rawWords);
        // Only the command's own place is tested: "$x -rf a" is reported here, while a variable
        // among the arguments, as in "ls $dir", is not.
        if (at < command.rawWords.size() && isUnknownWord(command.rawWords.at(at)))
            return reasonUnknownCommand;
        // The minimum is needed because commandIndex can return an index past the end. An empty
        // argv gives an empty head, which matches none of the names below.
        const QStringList argv = command.words.mid(std::min(commandIndex(command.words), command.words.size()));
        const QString head = argv.isEmpty() ? QString() : lastPathPart(argv.first());
        // Being at the end of a pipe is not enough: "cat a | sh" runs what arrives, while "cat a |
        // sh b.sh" runs a file.
        if (command.piped && (shells().contains(head) || isInterpreter(head)) && readsProgramFromInput(argv))
            return reasonPipedCode;
        // A script saved by curl -o or wget and then run is curl | sh in two steps.
        if (downloaded && (shells().contains(head) || isInterpreter(head) || head == QLatin1String("source")
                              || head == QLatin1String(".") || argv.value(0).startsWith(QLatin1String("./"))
                              || argv.value(0).startsWith(QLatin1Char('/'))))
            return reasonDownload;
        // Set after the test above, so a download affects only the commands that follow it.
        if (head == QLatin1String("curl") || head == QLatin1String("wget")) {
            static const QSet<QString> saving = { "--remote-name", "--output-document" };
            // wget saves to a file by default, while curl needs an option for it. In lowered words
            // curl's -O and -o look the same, and the prefix tests also accept glued values such
            // as -ofile or --output=file.
            downloaded = downloaded || head == QLatin1String("wget")
                || std::any_of(argv.cbegin(), argv.cend(), [](const QString& word) {
                       return saving.contains(word) || word.startsWith(QLatin1String("--output"))
                           || (word.startsWith(QLatin1String("-o")) && !word.startsWith(QLatin1String("--")));
                   });
        }
        databaseClient = databaseClient || sqlClients().contains(head);
        // Gets the words with their wrappers still on, because unwrapped must see for itself
        // whether it removed any and whether xargs was among them.
        if (auto reason = unwrapped(command.words))
            return reason;
    }
    // SQL handed to a database client through a pipe or a here-document: every word and line is
    // judged as SQL.
    if (databaseClient) {
        // Runs after the loop because the SQL may sit in another command: in "echo 'drop table t'
        // | psql" it is an argument of echo.
        for (const ShellWords::Command& command : words.commands)
            for (const QString& word : command.words)
                if (auto reason = sqlStatementsReason(word))
                    return reason;
        // The lines of the raw text cover the body of a here-document, whose statements may not be
        // among the words of a command.
        for (const QString& line : lowered.split(QLatin1Char('\n')))
            if (auto reason = sqlStatementsReason(line))
                return reason;
    }
    return std::nullopt;
}

// For a command already split into words, with no shell in between: nothing is parsed again, and a
// $ or a backtick in a word has no special meaning here.
std::optional<QString> NestedCommands::arguments(const QStringList& argv)
{
    qsizetype length = 0;
    QStringList lowered;
    for (const QString& word : argv) {
        // Counts one more for each word, as if they were joined by blanks, and stops as soon as
        // the limit is passed.
        length += word.size() + 1;
        if (length > maxCommandLength)
            return reasonTooLong;
        lowered.append(word.toLower());
    }
    return unwrapped(lowered);
}

// The way back into text() for a command found inside another. Passing either limit gives a
// reason, not nullopt: what could not be examined is reported.
std::optional<QString> NestedCommands::nestedText(const QString& command)
{
    if (m_depth >= maxDepth || !spend(command.size()))
        return reasonTooDeep;
    ++m_depth;
    auto reason = text(command);
    // The depth is restored so that the next command at this level starts from the same count. The
    // budget is not, so it limits the total over many nested commands side by side.
    --m_depth;
    return reason;
}

// For inner commands that are already separate words, as after find -exec. Joining and parsing
// them again could split a word that contains blanks. It counts towards the depth but spends no
// budget.
std::optional<QString> NestedCommands::nestedArguments(QStringList argv)
{
    if (m_depth >= maxDepth)
        return reasonTooDeep;
    ++m_depth;
    auto reason = unwrapped(std::move(argv));
    --m_depth;
    return reason;
}

// First removes what stands before the real command, then opens it if it runs another one, and
// last applies the rules to what is left. In "sudo env A=1 nice -n 5 rm x" the loop takes off
// sudo, env, A=1 and nice with its -n 5, and leaves "rm x". Words must come in lower case.
std::optional<QString> NestedCommands::unwrapped(QStringList argv)
{
    bool stripped = false;
    bool viaXargs = false;
    while (!argv.isEmpty()) {
        const QString head = lastPathPart(argv.first());
        // Stays set once xargs is seen, even if more wrappers follow it.
        viaXargs = viaXargs || head == QLatin1String("xargs");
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
            // The option is already off the list, so its value is now the first word. Joining and
            // parsing again splits that value as env would. -s is -S after lowering.
            if (head == QLatin1String("env") && (option == QLatin1String("-s") || option == QLatin1String("--split-string")))
                return nestedText(argv.join(QLatin1Char(' ')));
            // xargs -I takes the replacement string, which is not a command.
            const bool replacement = head == QLatin1String("xargs") && option == QLatin1String("-i")
                && !argv.isEmpty() && !argv.first().isEmpty() && !argv.first().front().isLetter();
            // -I and -i read the same once lowered, but -i takes no separate value. So "xargs -I
            // {} rm {}" must lose its first {}, while "xargs -i rm {}" must keep rm.
            if ((wrapper->valueOptions.contains(option) || replacement) && !argv.isEmpty())
                argv.removeFirst();
        }
        // Drops the plain words the wrapper needs for itself: in "chroot /mnt rm x" that is /mnt.
        for (int i = 0; i < wrapper->positionals && !argv.isEmpty(); ++i)
            argv.removeFirst();
    }
    // Nothing is left to run, as with a lone A=1.
    if (argv.isEmpty())
        return std::nullopt;

    const QString head = lastPathPart(argv.first());
    if (shells().contains(head)) {
        // Without a script on its command line the shell goes on to the general rules below.
        if (const auto script = shellScript(argv))
            return nestedText(*script);
    } else if (head == QLatin1String("ssh")) {
        // In "ssh -p 22 box rm -r x" the host is at index 3, and "rm -r x" is checked as a command
        // of its own.
        const qsizetype host = sshHostIndex(argv);
        if (auto reason = nestedText(joined(argv, host + 1)))
            return reason;
        // An option that took no value shifts the host into the command's first word.
        if (host + 2 < argv.size())
            return nestedText(joined(argv, host + 2));
        // ssh's own words are not judged by the general rules, since what follows the host runs on
        // the other machine.
        return std::nullopt;
    } else if (head == QLatin1String("eval")) {
        // eval joins its words with blanks and runs the result, so they are checked as one text.
        return nestedText(joined(argv, 1));
    } else if (head == QLatin1String("watch")) {
        // -n and --interval take the next word: in "watch -n 5 rm x" the command starts at index
        // 3.
        qsizetype from = 1;
        while (from < argv.size() && isOption(argv.at(from)))
            from += argv.at(from) == QLatin1String("-n") || argv.at(from) == QLatin1String("--interval") ? 2 : 1;
        return nestedText(joined(argv, from));
    } else if (head == QLatin1String("su") || head == QLatin1String("runuser")) {
        if (const auto command = suCommand(argv))
            return nestedText(*command);
    } else if (head == QLatin1String("find")) {
        // One find may hold several of these clauses, so the loop goes on after each. find itself
        // then still passes through the general rules with its full list of words.
        static const QSet<QString> runners = { "-exec", "-execdir", "-ok", "-okdir" };
        for (qsizetype i = 1; i < argv.size(); ++i) {
            if (!runners.contains(argv.at(i)))
                continue;
            QStringList inner;
            // Collects the words up to the closing ; or +, so "-exec rm {} ;" gives "rm {}". The
            // outer loop then goes on from that closing word.
            for (++i; i < argv.size() && argv.at(i) != QLatin1String(";") && argv.at(i) != QLatin1String("+"); ++i)
                inner.append(argv.at(i));
            if (auto reason = nestedArguments(inner))
                return reason;
        }
    } else if (sqlClients().contains(head)) {
        // Options are tested too, because the statement may follow an option or be glued to it.
        for (qsizetype i = 1; i < argv.size(); ++i)
            if (auto reason = sqlStatementsReason(argv.at(i)))
                return reason;
    } else if (isInterpreter(head)) {
        // Each piece is judged twice: as shell text, for commands written out in it, and then by
        // the names of the calls it uses, which the shell rules do not look for.
        for (const QString& code : inlineCode(argv)) {
            if (auto reason = nestedText(code))
                return reason;
            if (auto reason = riskyCodeReason(head, code))
                return reason;
        }
    }
    // After a wrapper the command may follow options the wrapper was not known to take: every rm
    // in it is judged.
    if (auto reason = CommandSegmentRules::commandRuleVerdict(argv.join(QLatin1Char(' ')), stripped))
        return reason;
    // What xargs hands a command comes from its input: nobody can tell which files those are.
    static const QSet<QString> acting = { "rm", "rmdir", "unlink", "shred", "mv", "cp", "chmod", "chown", "chgrp",
        "truncate", "dd", "kill", "tee", "ln", "install", "rsync" };
    // "find . | xargs rm" is reported even though rm has no visible target; a command outside the
    // list, such as grep, is not reported by this rule.
    if (viaXargs && (acting.contains(head) || shells().contains(head) || isInterpreter(head)))
        return reasonXargs;
    return std::nullopt;
}
