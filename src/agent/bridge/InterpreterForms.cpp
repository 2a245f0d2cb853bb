/*
 * Judges commands that start an interpreter or run a program of the project, and passes them only
 * when the code comes from the project and not from the request. problem walks the interpreter's
 * options up to the first word that names code, then hands over to moduleProblem for python -m or
 * to scriptProblem for a file. projectProgramProblem applies the same rule to a program run by its
 * path. The CommandContext tells where the command runs and what earlier commands wrote, so it
 * must already reflect them. An empty result means no objection.
 */
#include "agent/bridge/InterpreterForms.h"

#include "agent/bridge/BuildForms.h"
#include "agent/bridge/CommandArguments.h"
#include "agent/bridge/ReadOnlyForms.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace InterpreterForms {
namespace {
using Kind = ConfirmationReasons::Kind;

// Matches the whole name with an optional version, such as python3.11 or pypy3, but not
// python3-config.
bool isPython(const QString& name)
{
    static const QRegularExpression python(QStringLiteral("^(python|pypy)[0-9.]*$"));
    return python.match(name).hasMatch();
}

bool isShell(const QString& name)
{
    static const QSet<QString> names
        = { "sh", "bash", "zsh", "dash", "ksh", "mksh", "ash", "fish", "csh", "tcsh", "rbash" };
    return names.contains(name);
}

// Options that only change how the script runs, per interpreter; any other option is code, a
// module or a preloaded file the request chose.
const QSet<QString>& quietOptions(const QString& name)
{
    static const QSet<QString> python = { "-u", "-B", "-O", "-OO", "-E", "-s", "-I", "-b", "-q", "-v", "-W", "-X" };
    static const QSet<QString> node = { "--enable-source-maps", "--no-warnings", "--trace-warnings", "--inspect",
        "--inspect-brk", "--test", "--experimental-vm-modules", "--experimental-strip-types", "--no-deprecation",
        "--max-old-space-size", "--stack-trace-limit", "--expose-gc", "--trace-uncaught", "--watch" };
    // Bundled letters are compared as whole words and not taken apart, so an order that is not
    // listed, such as -xeu, is refused. The names without a dash are values of -o.
    static const QSet<QString> shell = { "-e", "-u", "-x", "-v", "-n", "-eu", "-ex", "-xe", "-ue", "-eux", "-exu",
        "-euo", "--norc", "--noprofile", "-o", "pipefail", "errexit", "nounset" };
    static const QSet<QString> other = { "-w", "-W" };
    if (isPython(name))
        return python;
    // The prefix takes in nodejs as well.
    if (name.startsWith(QLatin1String("node")))
        return node;
    if (isShell(name))
        return shell;
    return other;
}

// python -m venv NAME: a new environment in a folder of the project that is not there yet or
// already is one; never --clear, which first deletes what the folder holds.
FormProblem venvProblem(const CommandForm& form, CommandContext& context)
{
    const OptionSpec spec { {}, {},
        { "--system-site-packages", "--without-pip", "--upgrade-deps", "--symlinks", "--copies" }, { "--prompt" },
        false };
    const CommandArguments arguments = CommandArguments::read(form.args, spec);
    // Exactly one folder is allowed. Options missing from the spec are meant to fail the reading,
    // which is how --clear is kept out.
    if (!arguments.ok || arguments.operands.size() != 1)
        return reasonOf(Kind::unknownCommand);
    const ShellWord& folder = arguments.operands.first();
    if (!context.strictlyInside(folder))
        return reasonOf(Kind::outsideProject);
    const QString where = context.path(folder).value_or(QString());
    // A folder that exists without pyvenv.cfg is an ordinary one, and the new environment would be
    // mixed into its contents.
    if (QFileInfo::exists(where) && !QFileInfo::exists(QDir(where).filePath(QStringLiteral("pyvenv.cfg"))))
        return reasonOf(Kind::outsideProject);
    return writeProblems({ folder }, context, false);
}

// The one-line programs that only print the interpreter's or the project's own facts:
// python3 -c "import sys; print(sys.version)", node -p "require('./package.json').name".
bool printsOnlyFacts(const QString& name, const QString& code)
{
    // The pattern is anchored at both ends, so a second statement after the print makes it fail.
    // Only the listed attributes match; os.environ, for example, does not.
    static const QRegularExpression python(QStringLiteral(
        "^\\s*(import "
        "(sys|platform|os)\\s*;\\s*)?print\\((sys\\.(version|version_info|executable|prefix|path|platform|maxsize)"
        "|platform\\.(python_version|platform|machine|system|release)\\(\\)|os\\.cpu_count\\(\\))\\)\\s*;?\\s*$"));
    // After package.json only plain dotted names may follow, and of process only a few fields;
    // process.env is not among them.
    static const QRegularExpression node(QStringLiteral("^\\s*(require\\(['\"]\\./"
                                                        "package\\.json['\"]\\)(\\.[A-Za-z_][A-Za-z0-9_]*)*|process\\.("
                                                        "version|versions(\\.[a-z0-9_]+)?|platform|arch))\\s*;?\\s*$"));
    return isPython(name) ? python.match(code).hasMatch() : node.match(code).hasMatch();
}

// python -m: the modules that test, check, format or install the project.
FormProblem moduleProblem(const QString& module, const CommandForm& form, qsizetype rest, CommandContext& context)
{
    // These are also commands of their own, so "python -m pytest -q" is judged by BuildForms as
    // "pytest -q".
    static const QSet<QString> tools = { "pytest", "mypy", "black", "ruff", "flake8", "pylint", "isort", "pyright",
        "tox", "nox", "coverage", "pip" };
    // Not timeit (it runs the code it is given), nor pydoc (it imports and writes what it is named).
    static const QSet<QString> readers = { "json.tool", "unittest", "py_compile", "compileall", "doctest", "build",
        "tabnanny", "site", "sysconfig", "platform" };
    static const QSet<QString> listeners = { "http.server", "SimpleHTTPServer", "smtpd", "pydoc_data", "xmlrpc.server",
        "ftplib", "telnetlib", "aiosmtpd", "pyftpdlib" };
    // rest is the index of the first word after the module, which differs between "-m pytest" and
    // "-mpytest".
    CommandForm inner { module, form.args.mid(rest), form.command };
    // pydoc opens a server only with -p. Without it the module is still refused further down, as
    // it is not among the readers.
    if (listeners.contains(module)
        || (module == QLatin1String("pydoc") && inner.texts().contains(QStringLiteral("-p"))))
        return reasonOf(Kind::network);
    if (tools.contains(module))
        return BuildForms::problem(inner, context);
    if (module == QLatin1String("venv"))
        return venvProblem(inner, context);
    // A test or module file the request wrote is the request's code.
    for (const ShellWord& word : inner.args)
        if (context.wroteExactly(word) || context.changedWhatRuns())
            return reasonOf(Kind::interpreterCode);
    // A module that is not listed could be any code, so it is refused by default.
    if (!readers.contains(module))
        return reasonOf(Kind::interpreterCode);
    if (!context.inProject())
        return reasonOf(Kind::outsideProject);
    // The module itself is accepted by now; what remains is whether its arguments point to places
    // it may use.
    return pathLikeProblems(inner.args, context);
}

FormProblem scriptProblem(const ShellWord& script, const CommandForm& form, qsizetype rest, CommandContext& context)
{
    // If the shell still has to build the word, the file that will run is not known yet, so the
    // checks on its path below would mean nothing.
    if (!script.isFixed())
        return reasonOf(Kind::builtByShell);
    if (!context.inProject() || !context.strictlyInside(script))
        return reasonOf(Kind::interpreterCode);
    // Being inside the project is not enough: a script written by the request, or one whose
    // surroundings the request changed, is the request's own code.
    if (context.wasWritten(script) || context.changedWhatRuns())
        return reasonOf(Kind::interpreterCode);
    // rest is the index of the first word after the script. Those words belong to the script and
    // are checked only as possible paths.
    return pathLikeProblems(form.args.mid(rest), context);
}
} // namespace

// Wider than what problem can let through. Editors, debuggers and compilers are claimed here so
// that they get the interpreterCode reason and not unknownCommand.
bool covers(const QString& name)
{
    static const QSet<QString> names
        = { "node", "nodejs", "perl", "ruby", "php", "lua", "luajit", "deno", "bun", "Rscript", "julia", "tclsh",
              "wish", "pwsh", "powershell", "osascript", "irb", "jshell", "groovy", "ts-node", "tsx", "guile", "racket",
              "sbcl", "clisp", "ghci", "runghc", "elixir", "erl", "escript", "java", "scala", "kotlin", "dart", "swift",
              "expect", "gdb", "lldb", "vim", "vi", "nvim", "ex", "emacs", "nano", "source", ".", "eval", "exec" };
    return names.contains(name) || isPython(name) || isShell(name);
}

FormProblem problem(const CommandForm& form, CommandContext& context)
{
    const QString& name = form.name;
    const QStringList texts = form.texts();
    // Each counts only as the sole argument. "python -V x.py" goes on to the loop, where -V is not
    // a quiet option.
    if (texts == QStringList { QStringLiteral("--version") } || texts == QStringList { QStringLiteral("-V") }
        || texts == QStringList { QStringLiteral("-v") } || texts == QStringList { QStringLiteral("--help") })
        return std::nullopt;
    // php -S starts a web server. It is tested before the loop, which would refuse it too but with
    // a less fitting reason.
    if (name == QLatin1String("php") && texts.contains(QStringLiteral("-S")))
        return reasonOf(Kind::network);
    // source .venv/bin/activate: a file of the project's, as a script it runs.
    if ((name == QLatin1String("source") || name == QLatin1String(".")) && !form.args.isEmpty())
        return scriptProblem(form.args.first(), form, 1, context);
    // node --test finds the test files itself. With no script word, the loop would run to its end
    // and refuse it.
    if (name.startsWith(QLatin1String("node")) && texts == QStringList { QStringLiteral("--test") })
        return context.inProject() ? FormProblem() : reasonOf(Kind::outsideProject);
    // The interpreters, besides python and the shells, that may run a script of the project. The
    // other covered names stop at the next check.
    static const QSet<QString> scripted
        = { "node", "nodejs", "perl", "ruby", "php", "deno", "ts-node", "tsx", "Rscript", "julia", "lua" };
    if (!isPython(name) && !isShell(name) && !scripted.contains(name))
        return reasonOf(isShell(name) || name == QLatin1String("source") || name == QLatin1String(".")
                ? Kind::interpreterCode
                : name == QLatin1String("eval") || name == QLatin1String("exec") ? Kind::wrapper
                                                                                 : Kind::interpreterCode);
    const QSet<QString>& quiet = quietOptions(name);
    // Goes from left to right and ends at the first word that settles what code runs. Words after
    // it belong to the script or module and are not read as interpreter options.
    for (qsizetype i = 0; i < form.args.size(); ++i) {
        const ShellWord& word = form.args.at(i);
        const QString& text = word.text;
        if (isPython(name) && text == QLatin1String("-m") && i + 1 < form.args.size())
            return moduleProblem(form.args.at(i + 1).text, form, i + 2, context);
        // The module glued to its option: "-mpytest -q" gives pytest, with its arguments starting
        // at the next word.
        if (isPython(name) && text.startsWith(QLatin1String("-m")) && text.size() > 2)
            return moduleProblem(text.mid(2), form, i + 1, context);
        // A lone dash reads the program from the input, and after a double dash the options end;
        // both are refused without looking further.
        if (text == QLatin1String("-") || text == QLatin1String("--"))
            return reasonOf(Kind::interpreterCode);
        const bool codeOption = isPython(name) ? text == QLatin1String("-c")
                                               : name.startsWith(QLatin1String("node"))
                && (text == QLatin1String("-p") || text == QLatin1String("--print") || text == QLatin1String("-e")
                    || text == QLatin1String("--eval"));
        // The code must be the last word and fixed text. For node the option must contain a "p",
        // which -p and --print do and -e and --eval do not, as those print nothing by themselves.
        // When this does not match, the option falls through to the quiet check and is refused
        // there.
        if (codeOption && i + 2 == form.args.size() && form.args.at(i + 1).isFixed()
            && printsOnlyFacts(name, form.args.at(i + 1).text) && (isPython(name) || text.contains(QLatin1Char('p'))))
            return context.inProject() ? FormProblem() : reasonOf(Kind::outsideProject);
        // A debugger on the loopback only: one on another address lets anyone on the network run code.
        if (name.startsWith(QLatin1String("node")) && (text.startsWith(QLatin1String("--inspect")))) {
            // Accepts --inspect, --inspect=9229 and --inspect=localhost:9229; another host gives
            // the network reason. A bare port is fine because node listens on the loopback by
            // default.
            static const QRegularExpression local(
                QStringLiteral("^--inspect(-brk|-wait)?(=((127\\.0\\.0\\.1|localhost):)?[0-9]+)?$"));
            if (!local.match(text).hasMatch())
                return reasonOf(Kind::network);
            continue;
        }
        if (isOptionWord(word)) {
            const QString option = text.section(QLatin1Char('='), 0, 0);
            if (!quiet.contains(option))
                return reasonOf(Kind::interpreterCode);
            // The value is the next word and must be skipped, or it would be taken for the script:
            // in "python -W ignore app.py" the loop goes from -W straight to app.py.
            if ((option == QLatin1String("-W") || option == QLatin1String("-X") || option == QLatin1String("-o"))
                && !text.contains(QLatin1Char('=')))
                ++i;
            continue;
        }
        // Needed for bundles such as -euo, which do not skip their value above. In "bash -euo
        // pipefail build.sh" this passes over pipefail, so build.sh is taken as the script.
        if (isShell(name)
            && (text == QLatin1String("pipefail") || text == QLatin1String("errexit")
                || text == QLatin1String("nounset")))
            continue;
        return scriptProblem(word, form, i + 1, context);
    }
    // No script: the code comes from the input.
    return reasonOf(Kind::interpreterCode);
}

// The program is the code here, so it meets the same conditions as a script. HarmlessForms also
// calls this with no arguments to check a build tool's wrapper script alone.
FormProblem projectProgramProblem(const ShellWord& program, const CommandForm& form, CommandContext& context)
{
    if (!context.inProject() || !context.strictlyInside(program) || context.wasWritten(program)
        || context.changedWhatRuns())
        return reasonOf(Kind::interpreterCode);
    return pathLikeProblems(form.args, context);
}
} // namespace InterpreterForms
