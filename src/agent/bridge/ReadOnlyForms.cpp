#include "agent/bridge/ReadOnlyForms.h"

#include "agent/bridge/CommandArguments.h"
#include "agent/bridge/ReadOnlyOptions.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace ReadOnlyForms {
namespace {
using Kind = ConfirmationReasons::Kind;

// Commands whose operands are not files: nothing of theirs is read from disk.
const QSet<QString>& wordCommands()
{
    static const QSet<QString> names = { "echo", "printf", "pwd", "which", "whereis", "type", "uname", "whoami", "id",
        "groups", "ps", "pgrep", "uptime", "free", "nproc", "lscpu", "lsblk", "printenv", "seq", "expr", "sleep",
        "true", "false", "test", "[", ":", "locale", "tty", "arch", "cal", "factor", "numfmt", "basename", "dirname",
        "getconf", "logname", "users", "who", "w", "vmstat", "iostat", "lsusb", "lspci", "lsmod", "findmnt", "wait",
        "jobs", "dirs", "hostname", "date", "df", "ss", "netstat", "env", "mount", "ulimit", "umask", "top", "tput",
        "stty", "help", "lsb_release", "hostnamectl", "timedatectl", "getent", "fc-list", "xdg-user-dir", "exit",
        "return", "history", "break", "continue", "shift", "clear", "reset" };
    return names;
}

// Commands whose operands are files they read.
const QSet<QString>& fileCommands()
{
    static const QSet<QString> names = { "ls", "ll", "dir", "vdir", "cat", "tac", "head", "tail", "wc", "grep", "egrep",
        "fgrep", "rg", "find", "fd", "fdfind", "tree", "stat", "file", "du", "diff", "cmp", "comm", "sort",
        "uniq", "cut", "tr", "paste", "join", "column", "nl", "fold", "fmt", "rev", "expand", "unexpand", "realpath",
        "readlink", "md5sum", "sha1sum", "sha224sum", "sha256sum", "sha384sum", "sha512sum", "b2sum", "cksum", "sum",
        "base32", "base64", "basenc", "od", "hexdump", "xxd", "strings", "jq", "yq", "nm", "objdump", "readelf", "size",
        "less", "more", "zcat", "zgrep", "xzcat", "bzcat", "zstdcat", "iconv", "lsof", "ldd" };
    return names;
}

// Commands that use their first operand as a pattern or a program, not a file.
const QSet<QString>& patternFirst()
{
    static const QSet<QString> names = { "grep", "egrep", "fgrep", "rg", "zgrep", "jq", "yq" };
    return names;
}

bool hasAnyOption(const QStringList& texts, const QStringList& options)
{
    for (const QString& text : texts)
        for (const QString& option : options)
            if (text == option || text.startsWith(option + QLatin1Char('=')))
                return true;
    return false;
}

// What find is told to test, print or how to walk: none deletes, writes or runs anything.
const QSet<QString>& findPrimaries()
{
    static const QSet<QString> names = { "-name", "-iname", "-path", "-ipath", "-wholename", "-iwholename", "-regex",
        "-iregex", "-type", "-xtype", "-size", "-mtime", "-mmin", "-atime", "-amin", "-ctime", "-cmin", "-used",
        "-perm", "-user", "-group", "-uid", "-gid", "-nouser", "-nogroup", "-empty", "-executable", "-readable",
        "-writable", "-links", "-inum", "-samefile", "-lname", "-ilname", "-fstype", "-maxdepth", "-mindepth", "-depth",
        "-prune", "-print", "-print0", "-printf", "-ls", "-quit", "-not", "-a", "-and", "-o", "-or", "-true", "-false",
        "-xdev", "-mount", "-noleaf", "-ignore_readdir_race", "-regextype", "-daystart", "-H", "-P", "-D", "-O",
        "-fprint", "-fprint0", "-fprintf", "-fls" };
    return names;
}

// Primaries whose value is the next word (a pattern or a number, never an expression).
const QSet<QString>& findValued()
{
    static const QSet<QString> names = { "-name", "-iname", "-path", "-ipath", "-wholename", "-iwholename", "-regex",
        "-iregex", "-type", "-xtype", "-size", "-mtime", "-mmin", "-atime", "-amin", "-ctime", "-cmin", "-used",
        "-perm", "-user", "-group", "-uid", "-gid", "-links", "-inum", "-lname", "-ilname", "-fstype", "-maxdepth",
        "-mindepth", "-printf", "-regextype", "-D", "-O" };
    return names;
}

FormProblem findProblem(const CommandForm& form, CommandContext& context)
{
    static const QSet<QString> running = { "-exec", "-execdir", "-ok", "-okdir" };
    static const QSet<QString> writing = { "-fprint", "-fprint0", "-fprintf", "-fls" };
    QList<ShellWord> roots;
    bool expression = false;
    for (qsizetype i = 0; i < form.args.size(); ++i) {
        const QString& text = form.args.at(i).text;
        if (running.contains(text))
            return reasonOf(Kind::wrapper);
        if (text == QLatin1String("-delete"))
            return reasonOf(Kind::unknownCommand);
        // -newer, -samefile: a file compared with, read from where it lies.
        if ((text.startsWith(QLatin1String("-newer")) || text == QLatin1String("-anewer")
                || text == QLatin1String("-cnewer") || text == QLatin1String("-samefile"))
            && i + 1 < form.args.size()) {
            if (auto problem = context.readProblem(form.args.at(i + 1)))
                return problem;
            ++i;
            expression = true;
            continue;
        }
        if (writing.contains(text)) {
            if (i + 1 >= form.args.size())
                return reasonOf(Kind::unreadable);
            if (auto problem = writeProblems({ form.args.at(i + 1) }, context))
                return problem;
            ++i;
            continue;
        }
        const bool primary
            = text.startsWith(QLatin1Char('-')) || text == QLatin1String("(") || text == QLatin1String("!");
        if (text.startsWith(QLatin1Char('-')) && !findPrimaries().contains(text)
            && !text.startsWith(QLatin1String("-newer")))
            return reasonOf(Kind::unknownCommand);
        if (findValued().contains(text) && i + 1 < form.args.size()) {
            ++i;
            expression = true;
            continue;
        }
        expression = expression || primary;
        if (!expression && !(text.startsWith(QLatin1Char('-')) && roots.isEmpty() && text.size() == 2))
            roots.append(form.args.at(i));
    }
    return readProblems(roots, context);
}

// Readers that read every file under a folder they are given.
bool readsTrees(const CommandForm& form)
{
    static const QSet<QString> always = { "rg" };
    if (always.contains(form.name))
        return true;
    if (form.name != QLatin1String("grep") && form.name != QLatin1String("egrep")
        && form.name != QLatin1String("fgrep"))
        return false;
    for (const ShellWord& word : form.args)
        if (word.text == QLatin1String("--recursive") || word.text == QLatin1String("--dereference-recursive")
            || (isOptionWord(word) && !word.text.startsWith(QLatin1String("--"))
                && (word.text.contains(QLatin1Char('r')) || word.text.contains(QLatin1Char('R')))))
            return true;
    return false;
}

// Options that make a reader write a file or run something.
FormProblem optionProblem(const CommandForm& form, CommandContext& context)
{
    const QStringList texts = form.texts();
    const QString& name = form.name;
    // A pager, a preprocessor or a command a reader is told to run.
    for (const QString& text : texts)
        for (const char* option : { "--pager", "--pre", "--exec", "--command", "--filter", "--open" })
            if (text.startsWith(QLatin1String(option)))
                return reasonOf(Kind::wrapper);
    if (name == QLatin1String("sort")) {
        for (const QString& text : texts)
            if (abbreviates(text, QStringLiteral("--compress-program")))
                return reasonOf(Kind::wrapper);
        OptionSpec spec { {}, QStringLiteral("okSTt"), {},
            { "--output", "--key", "--field-separator", "--temporary-directory", "--buffer-size", "--parallel",
                "--files0-from", "--sort", "--batch-size" },
            true };
        const CommandArguments arguments = CommandArguments::read(form.args, spec);
        for (const QString& text : texts)
            if (text.startsWith(QLatin1String("--")) && abbreviates(text, QStringLiteral("--output"))
                && text.section(QLatin1Char('='), 0, 0) != QLatin1String("--output"))
                return reasonOf(Kind::unknownCommand);
        return writeProblems(arguments.valuesOf({ "-o", "--output", "-T", "--temporary-directory" }), context);
    }
    if (name == QLatin1String("uniq") || name == QLatin1String("xxd")) {
        QList<ShellWord> operands;
        for (const ShellWord& word : form.args)
            if (!isOptionWord(word))
                operands.append(word);
        if (operands.size() >= 2)
            return writeProblems(operands.mid(1, 1), context);
        return std::nullopt;
    }
    if (name == QLatin1String("tree") || name == QLatin1String("iconv")) {
        const CommandArguments arguments
            = CommandArguments::read(form.args, OptionSpec { {}, QStringLiteral("oLPIHT"), {}, { "--output" }, true });
        return writeProblems(arguments.valuesOf({ "-o", "--output" }), context);
    }
    if (name == QLatin1String("date") && hasAnyOption(texts, { "-s", "--set" }))
        return reasonOf(Kind::unknownCommand);
    if ((name == QLatin1String("fd") || name == QLatin1String("fdfind"))
        && hasAnyOption(texts, { "-x", "-X", "--exec", "--exec-batch" }))
        return reasonOf(Kind::wrapper);
    if (name == QLatin1String("rg")) {
        for (const QString& text : texts)
            if (abbreviates(text, QStringLiteral("--pre")) || text == QLatin1String("--search-zip")
                || text == QLatin1String("-z"))
                return reasonOf(Kind::wrapper);
    }
    if ((name == QLatin1String("yq") && hasAnyOption(texts, { "-i", "--inplace" })))
        return writeProblems(QList<ShellWord>(form.args.cbegin() + 1, form.args.cend()), context);
    if ((name == QLatin1String("less") || name == QLatin1String("more")) && !form.args.isEmpty())
        for (const QString& text : texts)
            if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1String("-o"))
                || text.startsWith(QLatin1String("--log")))
                return reasonOf(Kind::unknownCommand);
    if (name == QLatin1String("mount") && !form.args.isEmpty())
        return reasonOf(Kind::unknownCommand);
    if (name == QLatin1String("hostname") || name == QLatin1String("hostnamectl")
        || name == QLatin1String("timedatectl")) {
        static const QSet<QString> looking = { "status", "show", "list-timezones", "-f", "-s", "-i", "-I", "-d", "-a",
            "--fqdn", "--short", "--all-ip-addresses", "--ip-address", "-A" };
        for (const QString& text : texts)
            if (!looking.contains(text))
                return reasonOf(Kind::unknownCommand);
    }
    if (name == QLatin1String("env") && !form.args.isEmpty())
        return reasonOf(Kind::wrapper);
    if ((name == QLatin1String("ulimit") || name == QLatin1String("umask") || name == QLatin1String("stty")
            || name == QLatin1String("tput"))
        && !form.args.isEmpty()
        && !(form.args.size() == 1
            && (texts.first() == QLatin1String("-a") || texts.first() == QLatin1String("-S")
                || texts.first() == QLatin1String("cols") || texts.first() == QLatin1String("lines"))))
        return reasonOf(Kind::unknownCommand);
    if (name == QLatin1String("ldd"))
        return reasonOf(Kind::interpreterCode); // it may run the program it looks at
    return std::nullopt;
}
} // namespace

namespace {
// The commands whose words are not files (echo prints every word, options included): the options
// that set a variable, read or write a file, or change the system are not theirs to take.
FormProblem wordProblem(const CommandForm& form)
{
    const QStringList texts = form.texts();
    const QString& name = form.name;
    if (name == QLatin1String("printf")) {
        // printf -v NAME sets a variable.
        if (!texts.isEmpty() && texts.first().startsWith(QLatin1Char('-')) && texts.first() != QLatin1String("--"))
            return reasonOf(Kind::environment);
        return std::nullopt;
    }
    if (name == QLatin1String("history")) {
        // -r, -w, -a, -n read or write a history file; -s, -d, -c change the list.
        if (texts.size() > 1
            || (texts.size() == 1
                && !std::all_of(texts.first().cbegin(), texts.first().cend(), [](QChar c) { return c.isDigit(); })))
            return reasonOf(Kind::environment);
        return std::nullopt;
    }
    // The options of these that read a file and print what it holds (date -f prints each line it
    // cannot read as a date), or read a file named as their operand.
    static const QHash<QString, QStringList> readingOptions = {
        { "date", { "-f", "--file" } },
        { "pgrep", { "-F", "--pidfile" } },
        { "findmnt", { "-F", "--tab-file" } },
        { "lspci", { "-F", "-i" } },
        { "lsusb", { "-D" } },
        { "getconf", { "-f" } },
        { "lscpu", { "-s", "--sysroot" } },
        { "whereis", { "-B", "-M", "-S", "-f" } },
    };
    // jobs -x runs the command that follows; wait -p sets a variable.
    if ((name == QLatin1String("jobs") && texts.contains(QStringLiteral("-x")))
        || (name == QLatin1String("wait") && std::any_of(texts.cbegin(), texts.cend(), [](const QString& t) {
               return t.startsWith(QLatin1Char('-')) && t.contains(QLatin1Char('p'));
           })))
        return reasonOf(Kind::wrapper);
    for (const QString& option : readingOptions.value(name))
        for (const QString& text : texts)
            if (text == option || text.startsWith(option + QLatin1Char('='))
                || (!option.startsWith(QLatin1String("--")) && text.startsWith(QLatin1Char('-'))
                    && !text.startsWith(QLatin1String("--")) && text.contains(option.at(1))))
                return reasonOf(Kind::keyRead);
    if ((name == QLatin1String("who") || name == QLatin1String("users")) && form.firstOperand()
        && !(texts.size() >= 2 && texts.at(texts.size() - 2) == QLatin1String("am")))
        return reasonOf(Kind::keyRead);
    if (name == QLatin1String("top")) {
        // Only the batch mode with a number of rounds, which ends by itself and never saves its settings.
        static const QSet<QString> batch
            = { "-b", "-n", "-bn1", "-bn", "-c", "-H", "-w", "-o", "-p", "-d", "-u", "-E", "-e" };
        for (const QString& text : texts)
            if (text.startsWith(QLatin1Char('-')) && !batch.contains(text))
                return reasonOf(Kind::unknownCommand);
        const bool batchMode = texts.contains(QStringLiteral("-b")) || texts.contains(QStringLiteral("-bn1"))
            || texts.contains(QStringLiteral("-bn"));
        const bool rounds = texts.contains(QStringLiteral("-n")) || texts.contains(QStringLiteral("-bn1"))
            || texts.contains(QStringLiteral("-bn"));
        return batchMode && rounds ? FormProblem() : reasonOf(Kind::unknownCommand);
    }
    return std::nullopt;
}

// test and [: each word that looks like an option is one of their tests or a negative number.
FormProblem testProblem(const CommandForm& form)
{
    static const QSet<QString> tests = { "-a", "-b", "-c", "-d", "-e", "-f", "-g", "-h", "-k", "-L", "-N", "-O", "-G",
        "-p", "-r", "-s", "-S", "-t", "-u", "-w", "-x", "-z", "-n", "-o", "-v", "-R", "-nt", "-ot", "-ef", "-eq", "-ne",
        "-lt", "-le", "-gt", "-ge" };
    static const QRegularExpression negative(QStringLiteral("^-[0-9]+$"));
    for (const ShellWord& word : form.args)
        if (isOptionWord(word) && !tests.contains(word.text) && !negative.match(word.text).hasMatch())
            return reasonOf(Kind::unknownCommand);
    return std::nullopt;
}

// A word command's options against its own closed list, and the few operands that are not plain words.
FormProblem wordOptionProblem(const CommandForm& form, CommandContext& context)
{
    const QString& name = form.name;
    if (name == QLatin1String("test") || name == QLatin1String("["))
        return testProblem(form);
    const std::optional<ReadOnlyOptions> options = ReadOnlyOptions::of(name);
    if (!options)
        return reasonOf(Kind::unknownCommand);
    const CommandArguments arguments = CommandArguments::read(form.args, options->spec);
    if (!arguments.ok)
        return reasonOf(Kind::unknownCommand);
    for (const auto& [option, value] : arguments.values)
        if (options->fileValues.contains(option))
            if (auto problem = readProblems({ value }, context))
                return problem;
    // date's only operand is a +FORMAT: any other sets the clock.
    if (name == QLatin1String("date"))
        for (const ShellWord& operand : arguments.operands)
            if (!operand.text.startsWith(QLatin1Char('+')))
                return reasonOf(Kind::unknownCommand);
    // ps aux: the BSD letters that choose which processes and columns; "e" would print their
    // environments, which hold tokens.
    if (name == QLatin1String("ps")) {
        static const QRegularExpression bsd(QStringLiteral("^([auxwfjlvrTSHchmn]+|[0-9]+)$"));
        for (const ShellWord& operand : arguments.operands)
            if (!bsd.match(operand.text).hasMatch())
                return reasonOf(Kind::unknownCommand);
        for (const auto& [option, value] : arguments.values)
            if (value.text.contains(QLatin1String("env"), Qt::CaseInsensitive))
                return reasonOf(Kind::keyRead);
    }
    return std::nullopt;
}
} // namespace

QStringList names()
{
    QStringList out = QStringList(wordCommands().cbegin(), wordCommands().cend())
        + QStringList(fileCommands().cbegin(), fileCommands().cend());
    out.sort();
    return out;
}

bool covers(const QString& name)
{
    return wordCommands().contains(name) || fileCommands().contains(name);
}

FormProblem problem(const CommandForm& form, CommandContext& context)
{
    if (auto problem = optionProblem(form, context))
        return problem;
    if (form.name == QLatin1String("find"))
        return findProblem(form, context);
    if (wordCommands().contains(form.name)) {
        if (auto problem = wordProblem(form))
            return problem;
        return wordOptionProblem(form, context);
    }
    const std::optional<ReadOnlyOptions> options = ReadOnlyOptions::of(form.name);
    if (!options)
        return reasonOf(Kind::unknownCommand);
    const CommandArguments arguments = CommandArguments::read(form.args, options->spec);
    if (!arguments.ok)
        return reasonOf(Kind::unknownCommand);
    for (const auto& [option, value] : arguments.values)
        if (options->fileValues.contains(option) && value.text != QLatin1String("-"))
            if (auto problem = readProblems({ value }, context))
                return problem;
    // Any other value that reads as a path is read from where it leads too: an option taken for a
    // pattern may be one the program opens. A lone separator (cut -d/) is none.
    for (const auto& [option, value] : arguments.values)
        if (value.text.size() > 1 && (value.text.contains(QLatin1Char('/')) || value.text.startsWith(QLatin1Char('~'))))
            if (auto problem = readProblems({ value }, context))
                return problem;
    if (options->wordOperands)
        return std::nullopt;
    // jq's import and include read modules and data from its search path (~/.jq, ../..).
    // yq's load() reads any file it is given.
    if (form.name == QLatin1String("jq") || form.name == QLatin1String("yq"))
        for (const QString& text : form.texts())
            if (text.contains(QLatin1String("import")) || text.contains(QLatin1String("include"))
                || (form.name == QLatin1String("yq") && text.contains(QLatin1String("load"))))
                return reasonOf(Kind::keyRead);
    QList<ShellWord> files;
    bool patternSeen = !patternFirst().contains(form.name);
    const QStringList texts = form.texts();
    if (hasAnyOption(texts, { "-e", "-f", "--regexp", "--file", "--arg", "--args", "--argjson" }))
        patternSeen = true;
    bool optionsEnded = false;
    for (const ShellWord& word : form.args) {
        if (!optionsEnded && word.text == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && isOptionWord(word)) {
            // --file=x, --rawfile=x: a value glued to a long option may be a file too.
            const qsizetype equals = word.text.indexOf(QLatin1Char('='));
            if (equals > 0 && isSecretPath(word.text.mid(equals + 1)))
                return reasonOf(Kind::keyRead);
            continue;
        }
        if (!patternSeen) {
            patternSeen = true;
            continue;
        }
        // lsof -i :3000: the address of -i may follow it as a word of its own.
        static const QRegularExpression address(QStringLiteral("^[46]?(tcp|udp|TCP|UDP)?[:@][A-Za-z0-9.:_-]*$"));
        if (form.name == QLatin1String("lsof") && address.match(word.text).hasMatch())
            continue;
        files.append(word);
    }
    // Endless sources: only head takes a bounded part of them.
    static const QSet<QString> endless = { "/dev/zero", "/dev/urandom", "/dev/random" };
    if (form.name != QLatin1String("head"))
        for (const ShellWord& word : files)
            if (endless.contains(word.text))
                return reasonOf(Kind::unknownCommand);
    if (readsTrees(form))
        for (const ShellWord& word : files)
            if (context.holdsSecrets(word))
                return reasonOf(Kind::keyRead);
    // du measures the links it is given unless told to follow them: du -sh * beside a link out.
    if (form.name == QLatin1String("du")
        && !std::any_of(arguments.flags.cbegin(), arguments.flags.cend(), [](const QString& flag) {
               return flag == QLatin1String("-L") || flag == QLatin1String("-D") || flag == QLatin1String("-H")
                   || flag == QLatin1String("--dereference") || flag == QLatin1String("--dereference-args");
           })) {
        for (const ShellWord& word : files)
            if (auto problem = context.linkKeepingReadProblem(word))
                return problem;
        return std::nullopt;
    }
    return readProblems(files, context);
}
} // namespace ReadOnlyForms
