/*
 * Decides whether a parsed command may run without confirmation: an empty FormProblem lets it
 * pass, and any other value carries the reason to ask. problem goes by the bare command name,
 * first through forms that need special reading, then through the families, and last through two
 * name sets that only choose the reason. Commands that run another command are unwrapped into a
 * new CommandForm with the inner name and arguments, which is then judged in place of the outer
 * one. programProblem is the entry for commands given as a path and joins problem for system
 * folders. The shared CommandContext is handed along to the checks that need the folder or earlier
 * effects.
 */
#include "agent/bridge/HarmlessForms.h"

#include "agent/bridge/AwkProgram.h"
#include "agent/bridge/BuildForms.h"
#include "agent/bridge/CommandArguments.h"
#include "agent/bridge/DownloadForms.h"
#include "agent/bridge/FileChangeForms.h"
#include "agent/bridge/GitForms.h"
#include "agent/bridge/InterpreterForms.h"
#include "agent/bridge/ReadOnlyForms.h"
#include "agent/bridge/SedScript.h"
#include "agent/bridge/WriteTargets.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace HarmlessForms {
namespace {
using Kind = ConfirmationReasons::Kind;

// Being listed here permits nothing. The set is asked only after the special forms and the
// families have passed on a name, and it turns the general unknownCommand reason into wrapper.
// Some names, such as xargs and npx, are answered earlier in problem and do not get this far.
const QSet<QString>& wrappers()
{
    static const QSet<QString> names = { "sudo", "doas", "pkexec", "su", "runuser", "sudoedit", "env", "nice", "nohup",
        "timeout", "stdbuf", "ionice", "taskset", "chrt", "numactl", "setsid", "setpriv", "prlimit", "unshare",
        "nsenter", "chroot", "flock", "systemd-run", "strace", "ltrace", "valgrind", "perf", "script", "tmux", "screen",
        "byobu", "xvfb-run", "dbus-run-session", "dbus-launch", "firejail", "bwrap", "parallel", "xargs", "watch",
        "entr", "at", "batch", "trap", "command", "builtin", "npx", "pnpx", "bunx", "uvx", "pipx", "busybox", "toybox",
        "catchsegv", "sg", "newgrp", "unbuffer", "rlwrap", "faketime", "proot", "fakeroot", "torsocks", "proxychains",
        "proxychains4", "sshpass", "ansible", "ansible-playbook", "ssh-agent", "time", "crontab", "systemctl",
        "launchctl", "inotifywait", "nodemon", "concurrently", "cron", "daemonize", "start-stop-daemon", "stdbuf",
        "coproc", "exec", "caffeinate", "gtimeout", "chpst", "su-exec", "gosu", "tini", "dumb-init", "capsh", "runcon",
        "sandbox", "bwrap" };
    return names;
}

// Like wrappers, this only picks the reason for a refusal. A name that a family covers is judged
// by that family first.
const QSet<QString>& networkPrograms()
{
    static const QSet<QString> names = { "nc", "ncat", "netcat", "socat", "telnet", "ssh", "scp", "sftp", "ftp", "mosh",
        "ngrok", "cloudflared", "sshd", "rsync", "openssl", "ssh-copy-id", "rclone", "lftp", "smbclient", "tftp",
        "websocat", "wscat", "frpc", "chisel", "autossh", "sshuttle", "localtunnel", "lt", "serveo", "tailscale",
        "http-server", "serve", "live-server" };
    return names;
}

// xargs running a read-only command on the names it is given: find … | xargs grep x.
FormProblem xargsProblem(const CommandForm& form, CommandContext& context)
{
    const OptionSpec spec { QStringLiteral("0rtx"), QStringLiteral("nLPdsIE"),
        { "--null", "--no-run-if-empty", "--verbose", "--exit" },
        { "--max-args", "--max-lines", "--max-procs", "--delimiter", "--max-chars", "--replace" }, false };
    // Only the words before the first non-option belong to xargs. Reading further would mistake
    // the inner command's options for those of xargs.
    qsizetype i = 0;
    QList<ShellWord> options;
    for (; i < form.args.size() && isOptionWord(form.args.at(i)); ++i) {
        options.append(form.args.at(i));
        // A two-character option that needs a value takes the next word with it. In "xargs -n 1
        // grep x" both -n and 1 go to options, so grep is found as the inner command and not 1.
        // With -n1 the value is attached and nothing more is taken.
        const QString& text = form.args.at(i).text;
        if (text.size() == 2 && spec.shortValued.contains(text.at(1)) && i + 1 < form.args.size())
            options.append(form.args.at(++i));
    }
    // The names come from the pipe: only a listing of the project's files says which they are.
    if (!CommandArguments::read(options, spec).ok || i >= form.args.size() || !context.pipedNames())
        return reasonOf(Kind::wrapper);
    // The inner name must be fixed text, since a name the shell still has to build cannot be
    // looked up. find is refused here even if ReadOnlyForms covers it: xargs appends the piped
    // names at the end, where find reads its expression.
    const ShellWord& inner = form.args.at(i);
    const QString name = inner.text;
    if (!inner.isFixed() || !ReadOnlyForms::covers(name) || name == QLatin1String("find"))
        return reasonOf(Kind::wrapper);
    // "xargs -0 grep -l x" is judged as grep with the arguments -l and x, while the command it
    // came from is kept.
    return ReadOnlyForms::problem(CommandForm { name, form.args.mid(i + 1), form.command }, context);
}

// The tool is one of the project's installed dependencies: node_modules/.bin of the folder the
// command runs in or of one above it, up to the project.
bool installedTool(const QString& tool, const CommandContext& context)
{
    // Without a project folder there is nowhere a dependency could be installed, so the answer is
    // false and the caller gives the download reason.
    const QString project
        = WriteTargets::projectFolder().isEmpty() ? QString() : WriteTargets::resolved(WriteTargets::projectFolder());
    if (project.isEmpty() || !context.inProject())
        return false;
    // Climbs one folder at a time. For a project /w/app and a command run in /w/app/packages/ui,
    // it looks in ui, then packages, then app.
    for (QString folder = context.folder(); folder.startsWith(project); folder = QFileInfo(folder).path()) {
        if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("node_modules/.bin/")) + tool))
            return true;
        // The project folder is the last one searched. The explicit stop also ends the loop for a
        // project at the root, whose parent path is the root again.
        if (folder == project)
            break;
    }
    return false;
}

// npx tsc, pnpm exec jest, yarn eslint, bunx prettier: a project tool from its dependencies.
FormProblem nodeRunnerProblem(const CommandForm& form, CommandContext& context)
{
    // i is the index of the word that names the tool. It starts at 0 for npx, bunx, pnpx and the
    // short "yarn eslint" form, and at 1 when npm or pnpm is followed by exec.
    qsizetype i = 0;
    if ((form.name == QLatin1String("pnpm") || form.name == QLatin1String("npm")) && !form.args.isEmpty()
        && form.args.first().text == QLatin1String("exec"))
        i = 1;
    // Not --yes: a tool the project lacks is fetched from the registry under that name and run.
    while (i < form.args.size()
        && (form.args.at(i).text == QLatin1String("--no-install") || form.args.at(i).text == QLatin1String("--no")
            || form.args.at(i).text == QLatin1String("--offline")))
        ++i;
    // An option other than the three skipped above lands here as if it were the tool name, and is
    // refused as a wrapper.
    if (i >= form.args.size() || !form.args.at(i).isFixed() || !BuildForms::isNodeTool(form.args.at(i).text))
        return reasonOf(Kind::wrapper);
    if (!installedTool(form.args.at(i).text, context))
        return reasonOf(Kind::download);
    // "npx --no-install tsc --noEmit" is judged exactly as "tsc --noEmit" would be.
    return BuildForms::problem(CommandForm { form.args.at(i).text, form.args.mid(i + 1), form.command }, context);
}
// docker ps, kubectl get pods: the verbs that only show what runs (never a secret's value).
FormProblem containerProblem(const CommandForm& form)
{
    // Used for podman too. compose shows nothing by itself; it is listed so that its own verb can
    // be checked further down.
    static const QSet<QString> docker = { "ps", "images", "logs", "inspect", "version", "info", "stats", "top", "port",
        "history", "diff", "--version", "compose" };
    static const QSet<QString> compose = { "ps", "logs", "config", "ls", "images", "top", "version" };
    static const QSet<QString> kubectl
        = { "get", "describe", "logs", "version", "explain", "api-resources", "api-versions", "top", "cluster-info" };
    // The verb comes first (no option before it chooses another host, context or configuration),
    // and only options that choose what is shown follow.
    if (form.texts() == QStringList { QStringLiteral("--version") })
        return std::nullopt;
    const ShellWord* verb = form.args.isEmpty() ? nullptr : &form.args.first();
    if (!verb || !verb->isFixed() || isOptionWord(*verb))
        return reasonOf(Kind::unknownCommand);
    // Options are compared by the part before "=", so --tail=50 counts as --tail. A value glued to
    // a short option, as in -n5, does not match and is refused.
    static const QSet<QString> showing = { "-a", "--all", "-q", "--quiet", "-f", "--follow", "--tail", "-n", "--since",
        "--until", "--format", "--no-trunc", "-s", "--size", "--filter", "--timestamps", "-t", "--details", "--type",
        "-o", "--output", "-w", "--watch", "-l", "--selector", "-A", "--all-namespaces", "--namespace", "--show-labels",
        "--no-headers", "--sort-by", "-c", "--container", "--previous", "-p", "--version", "--help", "--short",
        "--services" };
    for (const ShellWord& word : form.args)
        if (isOptionWord(word) && !showing.contains(word.text.section(QLatin1Char('='), 0, 0)))
            return reasonOf(Kind::unknownCommand);
    // Looks for the text anywhere in any word and in any case, so "get secrets" and "get
    // pods,Secret" are both caught. A pod that merely has "secret" in its name is caught as well,
    // which costs a confirmation.
    for (const ShellWord& word : form.args)
        if (word.text.contains(QLatin1String("secret"), Qt::CaseInsensitive))
            return reasonOf(Kind::keyRead);
    if (form.name == QLatin1String("kubectl"))
        return kubectl.contains(verb->text) ? FormProblem() : reasonOf(Kind::unknownCommand);
    if (!docker.contains(verb->text))
        return reasonOf(Kind::unknownCommand);
    if (verb->text == QLatin1String("compose")) {
        // Finds the verb of compose after its options. Values of options are not skipped: in
        // "docker compose -f x.yml ps" the word x.yml is taken for the verb, and the command is
        // refused as unknown.
        qsizetype i = (verb - form.args.constData()) + 1;
        while (i < form.args.size() && isOptionWord(form.args.at(i)))
            ++i;
        return i < form.args.size() && compose.contains(form.args.at(i).text) ? FormProblem()
                                                                              : reasonOf(Kind::unknownCommand);
    }
    return std::nullopt;
}
} // namespace

// The first branch that matches the name decides, so the order matters: narrow forms stand before
// the families that may cover the same name. form.name must be a bare name; a command given as a
// path goes through programProblem.
FormProblem problem(const CommandForm& form, CommandContext& context)
{
    if (form.name == QLatin1String("docker") || form.name == QLatin1String("podman")
        || form.name == QLatin1String("kubectl"))
        return containerProblem(form);
    const QString& name = form.name;
    if (name == QLatin1String("git"))
        return GitForms::problem(form, context);
    if (name == QLatin1String("sed") || name == QLatin1String("gsed"))
        return SedScript::problem(form, context);
    if (name == QLatin1String("awk") || name == QLatin1String("gawk") || name == QLatin1String("mawk")
        || name == QLatin1String("nawk"))
        return AwkProgram::problem(form, context);
    if (name == QLatin1String("xargs"))
        return xargsProblem(form, context);
    // npm and pnpm come here only with exec as their first word. Their other commands go on to the
    // branches below.
    if (name == QLatin1String("npx") || name == QLatin1String("bunx") || name == QLatin1String("pnpx")
        || ((name == QLatin1String("pnpm") || name == QLatin1String("npm")) && !form.args.isEmpty()
            && form.args.first().text == QLatin1String("exec")))
        return nodeRunnerProblem(form, context);
    // The short form without exec. If the first operand is not a known tool, as with a script
    // name, the command goes on to the families.
    if ((name == QLatin1String("yarn") || name == QLatin1String("pnpm")) && form.firstOperand()
        && BuildForms::isNodeTool(form.firstOperand()->text))
        return nodeRunnerProblem(form, context);
    // poetry run pytest, uv run ruff check .: a command in the project's environment, judged as itself;
    // uv pip install -r: pip's own form.
    static const QSet<QString> environments = { "poetry", "uv", "pipenv" };
    // "poetry run pytest -q" is judged as "pytest -q" by calling problem again. Each round drops
    // at least two words, so nested runners come to an end.
    if (environments.contains(name) && form.args.size() > 1 && form.args.first().text == QLatin1String("run")) {
        const ShellWord& inner = form.args.at(1);
        // An option right after run hides where the inner command begins, so it is not searched
        // for.
        if (!inner.isFixed() || isOptionWord(inner))
            return reasonOf(Kind::wrapper);
        return problem(CommandForm { inner.text, form.args.mid(2), form.command }, context);
    }
    if (name == QLatin1String("uv") && !form.args.isEmpty() && form.args.first().text == QLatin1String("pip"))
        return BuildForms::problem(CommandForm { QStringLiteral("pip"), form.args.mid(1), form.command }, context);
    // bundle exec rspec: a test tool of the project's bundle.
    if (name == QLatin1String("bundle") && form.args.size() > 1 && form.args.first().text == QLatin1String("exec")) {
        // Unlike the environments above, this does not go back through problem: only names that
        // BuildForms covers can pass behind bundle exec.
        const ShellWord& tool = form.args.at(1);
        if (!tool.isFixed() || !BuildForms::covers(tool.text))
            return reasonOf(Kind::wrapper);
        return BuildForms::problem(CommandForm { tool.text, form.args.mid(2), form.command }, context);
    }
    // With -v or -V, command only tells how a name would be resolved and runs nothing. Without
    // them it runs the name, and this branch does not apply.
    if (name == QLatin1String("command") && !form.args.isEmpty()
        && (form.args.first().text == QLatin1String("-v") || form.args.first().text == QLatin1String("-V")))
        return std::nullopt;
    if (name == QLatin1String("systemctl") || name == QLatin1String("journalctl")) {
        // Holds verbs and options together. Option words of both programs are checked against it,
        // and for systemctl the verb as well.
        static const QSet<QString> looking = { "status", "show", "cat", "list-units", "list-unit-files", "list-timers",
            "is-active", "is-enabled", "is-failed", "list-sockets", "list-dependencies", "--version", "--user",
            "--no-pager", "-l", "--full", "--all", "-a", "--failed", "-n", "-u", "-f", "--since", "-b", "-e", "-r",
            "--no-hostname", "-o", "-p", "--lines", "--unit", "--follow", "--reverse", "-x", "--until" };
        for (const ShellWord& word : form.args)
            if (isOptionWord(word) && !looking.contains(word.text.section(QLatin1Char('='), 0, 0)))
                return reasonOf(Kind::unknownCommand);
        if (name == QLatin1String("journalctl"))
            return std::nullopt;
        // Only systemctl has a verb: "systemctl status x" passes, "systemctl restart x" does not,
        // and neither does systemctl without an operand. The words after the verb are unit names
        // and are not checked.
        const ShellWord* verb = form.firstOperand();
        return verb && looking.contains(verb->text) ? FormProblem() : reasonOf(Kind::unknownCommand);
    }
    // The families are asked in a fixed order, and the first that covers the name gives the final
    // answer, even when that answer is a refusal.
    if (ReadOnlyForms::covers(name))
        return ReadOnlyForms::problem(form, context);
    if (FileChangeForms::covers(name))
        return FileChangeForms::problem(form, context);
    if (BuildForms::covers(name))
        return BuildForms::problem(form, context);
    if (DownloadForms::covers(name))
        return DownloadForms::problem(form, context);
    if (InterpreterForms::covers(name))
        return InterpreterForms::problem(form, context);
    // Judged as build tools by their arguments alone. When the script is given as a path,
    // programProblem checks the script itself first.
    if (name == QLatin1String("gradlew") || name == QLatin1String("mvnw"))
        return BuildForms::problem(form, context);
    if (wrappers().contains(name))
        return reasonOf(Kind::wrapper);
    if (networkPrograms().contains(name))
        return reasonOf(Kind::network);
    return reasonOf(Kind::unknownCommand);
}

// program holds the word as written, and form.name must already be the bare name, since the
// wrapper scripts are recognised by it.
FormProblem programProblem(const ShellWord& program, CommandForm form, CommandContext& context)
{
    static const QStringList systemFolders = { "/bin/", "/usr/bin/", "/usr/local/bin/", "/sbin/", "/usr/sbin/" };
    const QString& text = program.text;
    // Only programs directly in a system folder are judged by name: /usr/bin/git is. A remainder
    // with another slash, as in /usr/bin/../x, is not, because it may lead elsewhere.
    for (const QString& folder : systemFolders)
        if (text.startsWith(folder) && !text.mid(folder.size()).contains(QLatin1Char('/')))
            return problem(form, context);
    // ./gradlew build, ./mvnw test: the wrapper scripts of a build tool, checked as the tool.
    if (form.name == QLatin1String("gradlew") || form.name == QLatin1String("mvnw")) {
        // Passes empty arguments so that only the script is checked here: inside the project and
        // not written by the request. The real arguments are tasks and options, which BuildForms
        // judges next. The local result hides the function problem inside this if.
        if (auto problem
            = InterpreterForms::projectProgramProblem(program, CommandForm { form.name, {}, form.command }, context))
            return problem;
        return BuildForms::problem(form, context);
    }
    // All other paths, relative ones included, must be programs of the project.
    return InterpreterForms::projectProgramProblem(program, form, context);
}
} // namespace HarmlessForms
