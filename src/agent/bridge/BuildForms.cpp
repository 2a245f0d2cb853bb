/*
 * Decides from the words of a build, test, lint or package command whether there is an objection
 * to running it. problem() first asks the context about the folder and about changes to what runs,
 * then toolProblem() holds the words against a table of verbs and options, applies rules for
 * single tools and finishes with the check of path-like arguments. The first objection found is
 * returned, and an empty FormProblem means there was none. The table is constant; the shared state
 * is the CommandContext, whose pulled flag is cleared during the table check and then put back.
 */
#include "agent/bridge/BuildForms.h"

#include "agent/bridge/BuildOptions.h"
#include "agent/bridge/CommandArguments.h"
#include "platform/FileOpening.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace BuildForms {
namespace {
using Kind = ConfirmationReasons::Kind;

// A tool, the verbs it may be given as its first operand (empty: any or none), the verbs it may
// never be given, and the options (with their abbreviations) that run another program or read a
// configuration that may.
struct Tool {
    QSet<QString> verbs;
    // Looked at even when verbs is empty, which is how yarn and pnpm can take script names as
    // verbs and still have some verbs turned down.
    QSet<QString> refused;
    // Entries follow the matching rules of matchesRunning(): the last character of an entry
    // decides whether it is a prefix or a whole option.
    QStringList runningOptions;
    // toolProblem() enforces verbs only when this is set; a missing verb and an unlisted one are
    // then both turned down.
    bool verbRequired = false;
};

// Builds the table on the first call and returns the same constant object afterwards. Keys are
// command names; pip3 has no row because problem() turns it into pip before the lookup. A row with
// nothing filled in sets no limits on verbs or options here, so such a tool is judged by
// BuildOptions and the path check alone.
const QHash<QString, Tool>& tools()
{
    // Shared by npm, yarn and pnpm. The two-character entries also match with a value glued on, so
    // a new short option here covers every word that starts with it.
    static const QStringList npmRunning
        = { "--script-shell", "--node-options", "--userconfig", "--globalconfig", "--global", "-g", "--location",
              "--call", "-c", "--prefix-global", "--shell", "--editor", "--git", "--npm-path", "--package" };
    // Verbs that publish, touch accounts or settings, or run other programs, shared by npm, yarn,
    // pnpm and bun. For npm and bun an enforced verb list comes first, and since none of these
    // verbs is in it, they are reported as unknownCommand there; for yarn and pnpm this set is
    // what stops them, with the reason wrapper.
    static const QSet<QString> packageRefused = { "publish", "unpublish", "deprecate", "exec", "x", "dlx", "adduser",
        "login", "logout", "owner", "access", "token", "team", "config", "set", "link", "ln", "global", "plugin",
        "policies", "npm", "node", "env", "setup", "create", "init", "star", "hook", "profile", "org", "edit",
        "explore", "set-script", "unplug", "patch-commit", "workspaces", "self-update", "bin", "c" };
    // Each row gives verbs, refused verbs, running options and whether a verb is required, in that
    // order; fields left off at the end keep their defaults. Verbs are compared exactly as typed,
    // so aliases need entries of their own, as npm has with t, tst and test. Entries such as
    // SHELL= match make assignments that would replace the shell running the recipes. Entries such
    // as --target-dir=/ match absolute paths only, so a relative target folder passes this test.
    static const QHash<QString, Tool> table = {
        { "make",
            { {}, {}, { "--eval", "-E", "--file-shell", "SHELL=", ".SHELLFLAGS=", "MAKESHELL=", "MAKEFLAGS=" } } },
        { "gmake", { {}, {}, { "--eval", "-E", "SHELL=", ".SHELLFLAGS=", "MAKEFLAGS=" } } },
        { "cmake",
            { {}, {},
                { "-E", "-P", "--install", "--open", "--system-information", "--debugger", "-DCMAKE_PROJECT_INCLUDE",
                    "LAUNCHER", "-DCMAKE_MAKE_PROGRAM" } } },
        { "ctest",
            { {}, {},
                { "-S", "-SP", "-SR", "--script", "--script-new-process", "--extra-submit", "--build-and-test",
                    "--build-generator", "-D", "--dashboard", "-T", "--test-action", "-M", "--test-model" } } },
        { "ninja", { {}, {}, {} } },
        { "meson",
            { { "setup", "compile", "test", "configure", "introspect", "--version" }, {}, { "--wrapper", "--gdb" },
                true } },
        { "npm",
            { { "test", "t", "tst", "run", "run-script", "rum", "urn", "ci", "install", "i", "in", "add", "start", "ls",
                  "list", "ll", "la", "outdated", "view", "info", "show", "audit", "explain", "why", "doctor", "help",
                  "prune", "dedupe", "fund", "pack", "prefix", "root", "update", "up", "rebuild", "uninstall", "remove",
                  "rm", "un", "version", "--version", "-v", "query", "search", "repo", "docs" },
                packageRefused, npmRunning, true } },
        { "yarn", { {}, packageRefused, npmRunning } },
        { "pnpm", { {}, packageRefused, npmRunning } },
        { "bun",
            { { "test", "install", "i", "add", "run", "build", "remove", "update", "outdated", "pm", "--version" },
                packageRefused, { "--preload", "-r", "--eval", "-e", "--print", "-p", "--global", "-g" }, true } },
        { "cargo",
            { { "build", "b", "test", "t", "check", "c", "fmt", "clippy", "run", "r", "doc", "d", "bench", "tree",
                  "metadata", "update", "fetch", "add", "remove", "clean", "nextest", "--version", "-V", "version",
                  "search", "locate-project", "pkgid", "generate-lockfile", "verify-project", "audit", "deny",
                  "outdated", "llvm-cov", "machete", "sort", "udeps", "expand", "help" },
                {}, { "--config", "--target-dir=/" }, true } },
        { "go",
            { { "build", "test", "vet", "fmt", "run", "mod", "list", "version", "env", "doc", "clean", "help" }, {},
                { "-exec", "-toolexec", "-vettool", "-overlay", "-compiler", "-extld", "-w", "-u", "-cache",
                    "-modcache", "-testcache", "-fuzzcache", "edit", "-replace" },
                true } },
        { "pytest", { {}, {}, { "--pdbcls", "--override-ini", "-o", "--basetemp=/" } } },
        { "py.test", { {}, {}, { "--pdbcls", "--override-ini", "-o" } } },
        { "pip",
            { { "install", "list", "show", "freeze", "check", "--version", "-V", "download", "wheel", "help", "index",
                  "inspect" },
                {},
                { "--user", "--break-system-packages", "--root-user-action", "--src", "--editable=/",
                    "--config-settings", "--global-option", "--install-option", "--no-build-isolation" },
                true } },
        { "tsc", { {}, {}, { "--plugins" } } },
        { "eslint", { {}, {}, { "--rulesdir", "--resolve-plugins-relative-to" } } },
        { "prettier", { {}, {}, {} } },
        { "jest", { {}, {}, {} } },
        { "vitest", { {}, {}, {} } },
        { "mocha", { {}, {}, {} } },
        { "ava", { {}, {}, {} } },
        { "vite", { { "build", "optimize", "--version" }, {}, {}, true } },
        { "next", { { "build", "lint", "info", "--version" }, {}, {}, true } },
        { "webpack", { {}, {}, {} } },
        { "rollup", { {}, {}, {} } },
        { "esbuild", { {}, {}, {} } },
        { "turbo", { { "run", "build", "test", "lint", "typecheck", "--version" }, {}, {}, true } },
        { "nx",
            { { "test", "build", "lint", "run", "run-many", "affected", "graph", "serve", "e2e", "typecheck" }, {}, {},
                true } },
        { "lerna", { { "run", "list", "ls", "changed", "diff", "--version" }, {}, {}, true } },
        { "playwright", { { "test", "show-report", "--version" }, {}, {}, true } },
        { "cypress", { { "run", "verify", "version" }, {}, {}, true } },
        { "biome", { { "check", "format", "lint", "ci", "--version" }, {}, {}, true } },
        { "stylelint", { {}, {}, {} } },
        { "markdownlint", { {}, {}, {} } },
        { "svelte-check", { {}, {}, {} } },
        { "vue-tsc", { {}, {}, {} } },
        { "ruff", { { "check", "format", "--version", "version", "rule", "help" }, {}, {} } },
        { "black", { {}, {}, {} } },
        { "isort", { {}, {}, {} } },
        { "mypy", { {}, {}, {} } },
        { "pyright", { {}, {}, {} } },
        { "flake8", { {}, {}, {} } },
        { "pylint", { {}, {}, { "--load-plugins", "--init-hook" } } },
        { "tox", { {}, {}, { "--installpkg", "-x", "--override" } } },
        { "nox", { {}, {}, {} } },
        { "rustfmt", { {}, {}, {} } },
        { "clang-format", { {}, {}, {} } },
        { "clang-tidy", { {}, {}, { "--load" } } },
        { "gofmt", { {}, {}, {} } },
        { "goimports", { {}, {}, {} } },
        { "golangci-lint", { { "run", "linters", "version", "--version", "fmt" }, {}, {}, true } },
        { "shellcheck", { {}, {}, {} } },
        { "shfmt", { {}, {}, {} } },
        { "hadolint", { {}, {}, {} } },
        { "gradle", { {}, {}, { "--init-script", "-I", "-Dorg.gradle.java.home" } } },
        { "gradlew", { {}, {}, { "--init-script", "-I", "-Dorg.gradle.java.home" } } },
        { "mvn",
            { {}, {},
                { "deploy", "release:", "exec:", "antrun:", "-Dexec.", "--settings", "-s", "--global-settings",
                    "-gs" } } },
        { "mvnw",
            { {}, {},
                { "deploy", "release:", "exec:", "antrun:", "-Dexec.", "--settings", "-s", "--global-settings",
                    "-gs" } } },
        { "dotnet",
            { { "build", "test", "run", "restore", "format", "clean", "--version", "--info", "--list-sdks", "watch" },
                {}, {}, true } },
        { "composer",
            { { "install", "update", "dump-autoload", "dumpautoload", "test", "run-script", "run", "validate", "show",
                  "outdated", "require", "--version" },
                {}, { "--working-dir=/" }, true } },
        { "bundle", { { "install", "check", "list", "outdated", "update", "--version" }, {}, { "--system" }, true } },
        { "rspec", { {}, {}, { "--require", "-r" } } },
        { "rails", { { "test", "test:system", "routes", "about", "--version", "stats", "notes" }, {}, {}, true } },
        { "rubocop", { {}, {}, { "--require", "-r" } } },
        { "rake",
            { {}, {},
                { "-e", "--execute", "-E", "--execute-continue", "-p", "--execute-print", "-r", "--require", "-f",
                    "--rakefile", "-R", "--rakelibdir" } } },
        { "phpunit", { {}, {}, {} } },
        { "mix", { { "test", "compile", "deps.get", "format", "credo", "dialyzer", "--version" }, {}, {}, true } },
        { "swift", { { "build", "test", "package", "--version" }, {}, {}, true } },
        { "zig", { { "build", "test", "fmt", "version", "zen", "env" }, {}, {}, true } },
        { "deno",
            { { "test", "lint", "fmt", "check", "task", "info", "doc", "--version", "bench" }, {},
                { "--allow-run", "-A", "--allow-all" }, true } },
        { "bazel", { { "build", "test", "query", "cquery", "info", "version", "aquery" }, {}, {}, true } },
        { "bazelisk", { { "build", "test", "query", "cquery", "info", "version" }, {}, {}, true } },
        { "gcc", { {}, {}, { "-wrapper", "-B", "-specs", "--specs", "-fplugin", "@" } } },
        { "g++", { {}, {}, { "-wrapper", "-B", "-specs", "--specs", "-fplugin", "@" } } },
        { "cc", { {}, {}, { "-wrapper", "-B", "-specs", "--specs", "-fplugin", "@" } } },
        { "c++", { {}, {}, { "-wrapper", "-B", "-specs", "--specs", "-fplugin", "@" } } },
        { "clang", { {}, {}, { "-B", "-fplugin", "-Xclang", "@", "--config" } } },
        { "clang++", { {}, {}, { "-B", "-fplugin", "-Xclang", "@", "--config" } } },
        { "rustc", { {}, {}, { "-C", "--codegen", "-Z", "@" } } },
        { "javac", { {}, {}, { "-processor", "-processorpath", "--processor-module-path", "-J", "@" } } },
        { "prisma", { { "generate", "validate", "format", "--version", "version" }, {}, {}, true } },
        { "astro", { { "build", "check", "--version" }, {}, {}, true } },
        { "ng", { { "build", "test", "lint", "version" }, {}, {}, true } },
        { "autoreconf", { {}, {}, {} } },
        { "pre-commit", { { "run" }, {}, {}, true } },
        { "poetry",
            { { "install", "build", "check", "show", "lock", "update", "add", "remove", "--version", "version", "env" },
                {}, { "--directory=/", "-C" }, true } },
        { "uv",
            { { "sync", "lock", "build", "tree", "venv", "--version", "version", "add", "remove" }, {},
                { "--directory=/" }, true } },
        { "pipenv", { { "install", "sync", "lock", "graph", "--version", "check" }, {}, {}, true } },
        { "coverage", { { "report", "html", "xml", "json", "erase", "combine", "debug" }, {}, {}, true } },
    };
    return table;
}

// Tells whether a word is one of a tool's running options. Some entries are plain prefixes,
// recognised by a last character of =, /, : or . or by being "@": release: matches
// release:prepare. The others match as the whole word, with =value after them, as an abbreviation
// if they are long options, or with the value glued on if they are a dash and one character.
bool matchesRunning(const QString& text, const QStringList& options)
{
    for (const QString& option : options) {
        if (option.endsWith(QLatin1Char('=')) || option.endsWith(QLatin1Char('/')) || option.endsWith(QLatin1Char(':'))
            || option.endsWith(QLatin1Char('.')) || option == QLatin1String("@")
            || option == QLatin1String("LAUNCHER")) {
            // LAUNCHER is searched for anywhere in the word because the language comes before it,
            // as in -DCMAKE_CXX_COMPILER_LAUNCHER=ccache, which puts a program in front of each
            // compiler call.
            if (option == QLatin1String("LAUNCHER") ? text.contains(option) : text.startsWith(option))
                return true;
            // A prefix entry is finished here; the whole-option tests below would add a second =
            // to an entry like SHELL=.
            continue;
        }
        // Option parsers such as GNU getopt accept a shortened long option, so --ev has to count
        // as --eval. The test asks for two dashes on both sides, which keeps short options out of
        // the abbreviation rule.
        if (text == option || text.startsWith(option + QLatin1Char('='))
            || (option.startsWith(QLatin1String("--")) && text.startsWith(QLatin1String("--"))
                && abbreviates(text, option)))
            return true;
        // -Ifile, -B/path, -Dexec...: a short option with its value glued.
        if (!option.startsWith(QLatin1String("--")) && option.size() == 2 && text.startsWith(option) && text.size() > 2
            && !text.startsWith(QLatin1String("--")))
            return true;
    }
    return false;
}

// make VAR=value, cmake -DVAR=value: the value must be a plain word (a command with blanks or
// separators would run as part of a rule).
bool plainAssignment(const QString& text)
{
    // The optional "-" and "D" let one pattern serve make's CC=gcc and cmake's -DNAME:TYPE=value.
    // Blanks, quotes, $, ; and parentheses are missing from the value's characters, so CFLAGS=-O2
    // passes and "CFLAGS=-O2 -g" does not. An empty value passes.
    static const QRegularExpression plain(
        QStringLiteral("^-?D?[A-Za-z_][A-Za-z0-9_.]*(:[A-Za-z]+)?=[A-Za-z0-9_./:+,=@%~-]*$"));
    return plain.match(text).hasMatch();
}

// The names of the scripts of the package.json in this folder; nothing when there is none to read.
std::optional<QStringList> packageScripts(const QString& folder)
{
    const std::unique_ptr<QFile> file = openFileForReading(QDir(folder).filePath(QStringLiteral("package.json")));
    // The size is tested before anything is read, so a file above 4 MiB is treated like a missing
    // one and the caller falls back to its list of usual script names.
    if (folder.isEmpty() || !file || file->size() > 4 * 1024 * 1024)
        return std::nullopt;
    // Broken JSON or a missing scripts object gives an empty list, not nullopt. To the caller that
    // means a project without scripts, so the usual names do not apply.
    return QJsonDocument::fromJson(file->readAll()).object().value(QStringLiteral("scripts")).toObject().keys();
}

// pip install: requirement files, the project itself, or package names.
FormProblem pipProblem(const QList<ShellWord>& args, CommandContext& context)
{
    // A name with optional extras and version bounds, such as requests[socks]>=2.0,<3. Neither a
    // slash nor a colon has a place in it, so a URL cannot match.
    static const QRegularExpression package(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*(\\[[A-Za-z0-9,._-]+\\])?([<>=!~"
                                                           "]=?[A-Za-z0-9.*+!-]+(,[<>=!~]=?[A-Za-z0-9.*+!-]+)*)?$"));
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& text = args.at(i).text;
        // These options take the next word as their value, a file or folder to read or write. The
        // pair is handled together so that the value is not judged as a package name in the next
        // round.
        if (text == QLatin1String("-r") || text == QLatin1String("--requirement") || text == QLatin1String("-c")
            || text == QLatin1String("--constraint") || text == QLatin1String("-e")
            || text == QLatin1String("--editable") || text == QLatin1String("-t") || text == QLatin1String("--target")
            || text == QLatin1String("-d") || text == QLatin1String("--dest") || text == QLatin1String("-w")
            || text == QLatin1String("--wheel-dir")) {
            // The option is the last word, so the value it needs is missing.
            if (i + 1 >= args.size())
                return reasonOf(Kind::unreadable);
            if (auto problem = pathLikeProblems({ args.at(i + 1) }, context))
                return problem;
            // Passing the path check is not enough here: the value must also lie in the project,
            // be it a requirements file or a target folder.
            if (!context.withinProject(args.at(i + 1)))
                return reasonOf(Kind::outsideProject);
            ++i;
            continue;
        }
        // The verb download needs no test of its own, because it has the shape of a package name
        // and matches the pattern.
        if (isOptionWord(args.at(i)) || text == QLatin1String("install") || text == QLatin1String(".")
            || package.match(text).hasMatch() || text.startsWith(QLatin1String("./")))
            continue;
        // What remains, such as a URL, an absolute path or ../lib, is neither a plain package name
        // nor a path written as inside the current folder.
        return reasonOf(Kind::download);
    }
    return pathLikeProblems(args, context);
}

// Finds the verb, tests it and the options against the tool's row, then applies BuildOptions and
// the rules for single tools. The order decides which reason is reported, since the first
// objection returns. The name must be the one used in the table, so pip3 has to be mapped to pip
// beforehand.
FormProblem toolProblem(const QString& name, const Tool& tool, const QList<ShellWord>& args, CommandContext& context)
{
    QString verb;
    for (const ShellWord& word : args) {
        // Options and words with a leading plus are passed over, so cargo +nightly test has the
        // verb test. For npm a word starting with --v ends the search, which makes npm --version
        // its own verb.
        if ((isOptionWord(word) || word.text.startsWith(QLatin1Char('+'))) && verb.isEmpty()
            && !(name == QLatin1String("npm") && word.text.startsWith(QLatin1String("--v"))))
            continue;
        // The tests below compare the verb's text, so the shell must not be left to decide what it
        // is.
        if (!word.isFixed() && !(word.substituted && !word.variable))
            return reasonOf(Kind::unknownPath);
        verb = word.text;
        break;
    }
    // With options only, a version flag counts as the verb. This lets cargo -V through although
    // cargo requires a verb, because -V is in its list.
    if (verb.isEmpty()) {
        for (const ShellWord& word : args)
            if (word.text == QLatin1String("--version") || word.text == QLatin1String("-v")
                || word.text == QLatin1String("-V"))
                verb = word.text;
    }
    // A bare npm with no arguments is the one exception for tools that require a verb.
    if (tool.verbRequired && verb.isEmpty() && !(name == QLatin1String("npm") && args.isEmpty()))
        return reasonOf(Kind::unknownCommand);
    if (!verb.isEmpty() && !tool.verbs.isEmpty() && !tool.verbs.contains(verb) && tool.verbRequired)
        return reasonOf(Kind::unknownCommand);
    // An empty verb is in no refused set, so tools called without one pass this line.
    if (tool.refused.contains(verb))
        return reasonOf(Kind::wrapper);
    bool passThrough = false;
    for (const ShellWord& word : args) {
        // Words after -- are meant for the script or program being started, so in npm test -- -c x
        // the -c is not npm's own. They skip only this loop: the later checks still receive the
        // full argument list.
        if (word.text == QLatin1String("--"))
            passThrough = true;
        if (passThrough)
            continue;
        // The reason depends on the word: options for global, location or user installs reach
        // beyond the project, while the others can bring in code to run.
        if (matchesRunning(word.text, tool.runningOptions))
            return reasonOf(word.text == QLatin1String("-g") || word.text.startsWith(QLatin1String("--global"))
                        || word.text.startsWith(QLatin1String("--location"))
                        || word.text.startsWith(QLatin1String("--user"))
                    ? Kind::outsideProject
                    : Kind::interpreterCode);
        // For make and cmake a word with = sets a variable that can end up in a rule's command
        // line. Words starting with two dashes are options and are left to the other checks.
        if (word.text.contains(QLatin1Char('=')) && !word.text.startsWith(QLatin1String("--"))
            && (name == QLatin1String("make") || name == QLatin1String("gmake") || name == QLatin1String("cmake"))
            && !plainAssignment(word.text))
            return reasonOf(Kind::interpreterCode);
    }
    // The verb can still be empty here, for tools that do not require one.
    if (auto problem = BuildOptions::problem(name, verb, args, context))
        return problem;
    // go run example.com/tool@latest fetches and runs code from elsewhere.
    if (name == QLatin1String("go"))
        for (const ShellWord& word : args)
            if (!isOptionWord(word) && word.text.contains(QLatin1Char('@')))
                return reasonOf(Kind::download);
    // Other pip verbs, such as list or show, name nothing to fetch and go on to the general path
    // check.
    if (name == QLatin1String("pip") && (verb == QLatin1String("install") || verb == QLatin1String("download")))
        return pipProblem(args, context);
    // yarn and pnpm run a dependency's program by its name too (yarn rimraf .): a word that is
    // neither one of their own verbs nor a script of the project's package.json is not known.
    if ((name == QLatin1String("yarn") || name == QLatin1String("pnpm")) && !verb.isEmpty()) {
        // In yarn build the verb is itself the script name; after run, the script is the word that
        // follows.
        QString script = verb;
        if (verb == QLatin1String("run")) {
            const qsizetype at = std::find_if(args.cbegin(), args.cend(), [](const ShellWord& w) {
                return w.text == QLatin1String("run");
            }) - args.cbegin();
            // A bare yarn run leaves the script empty, and the test below then lets it pass.
            script = at + 1 < args.size() ? args.at(at + 1).text : QString();
        }
        // Verbs that yarn and pnpm handle themselves and that need no matching script. run is left
        // out because the word after it has to be tested.
        static const QSet<QString> own = { "install", "i", "add", "remove", "rm", "upgrade", "up", "update", "test",
            "t", "why", "info", "list", "ls", "outdated", "audit", "check", "--version", "-v", "licenses", "import" };
        // Without a package.json to read, the names projects give their scripts.
        static const QSet<QString> usual = { "build", "lint", "dev", "start", "test", "format", "typecheck", "check",
            "serve", "preview", "watch", "clean", "e2e", "coverage", "compile", "generate", "fmt", "test:unit",
            "test:e2e", "lint:fix", "type-check", "tsc" };
        const std::optional<QStringList> scripts = packageScripts(context.folder());
        // After run the name must be a script even when it is also one of their own verbs: yarn
        // test passes as it stands, but yarn run test needs a script called test. If package.json
        // was read, only its names count, so yarn build is turned down in a project that defines
        // just lint.
        if (!script.isEmpty() && (verb == QLatin1String("run") || !own.contains(verb))
            && !(scripts ? scripts->contains(script) : usual.contains(script)))
            return reasonOf(Kind::unknownCommand);
    }
    // The dependencies a package manager installs come from the project's own manifest or by name.
    if ((name == QLatin1String("npm") || name == QLatin1String("yarn") || name == QLatin1String("pnpm")
            || name == QLatin1String("bun"))
        && (verb == QLatin1String("install") || verb == QLatin1String("i") || verb == QLatin1String("add"))) {
        // Only names from the registry the project uses: a user/repo, a URL, a path or a tarball
        // brings code from a source the request chose.
        static const QRegularExpression package(
            QStringLiteral("^(@[a-z0-9][a-z0-9._~-]*/)?[a-z0-9][a-z0-9._~-]*(@[A-Za-z0-9._^~<>=*|+-]+)?$"));
        // Only the first word equal to the verb is skipped. In npm i i the second i is a package
        // name and is tested like one.
        bool verbSeen = false;
        for (const ShellWord& word : args) {
            if (isOptionWord(word))
                continue;
            if (!verbSeen && word.text == verb) {
                verbSeen = true;
                continue;
            }
            // Names such as react@^18.0.0 and @types/node match. user/repo fails because a slash
            // is allowed only after an @ scope, and ./lib fails on its leading dot. A word the
            // shell has yet to fill in is refused as well, since its final text is not known.
            if (!word.isFixed() || !package.match(word.text).hasMatch())
                return reasonOf(Kind::download);
        }
    }
    // Last check for the tools that got this far. pip install and pip download leave earlier
    // through pipProblem(), which ends with the same call.
    return pathLikeProblems(args, context);
}
} // namespace

// To be asked before problem(): for a name without a row, the lookup there yields an empty Tool,
// which sets no limits on verbs or options. pip3 is named here because it has no row and is judged
// by pip's.
bool covers(const QString& name)
{
    return tools().contains(name) || name == QLatin1String("pip3");
}

// Picks out the tools that are distributed as npm packages. Each name here also has a row in
// tools(); one added only here would not be known to covers().
bool isNodeTool(const QString& name)
{
    static const QSet<QString> names = { "tsc", "eslint", "prettier", "jest", "vitest", "mocha", "ava", "vite", "next",
        "webpack", "rollup", "esbuild", "turbo", "nx", "lerna", "playwright", "cypress", "biome", "stylelint",
        "markdownlint", "svelte-check", "vue-tsc", "prisma", "astro", "ng" };
    return names.contains(name);
}

// Entry point for a command that covers() accepts. The questions about the folder and the changed
// files come first because they hold for every tool, whatever its words: a build runs what the
// project contains, so the command line alone cannot settle them.
FormProblem problem(const CommandForm& form, CommandContext& context)
{
    if (!context.inProject())
        return reasonOf(Kind::outsideProject);
    // Once the context reports a change to what runs, the words of the command no longer tell what
    // a build would execute.
    if (context.changedWhatRuns())
        return reasonOf(Kind::interpreterCode);
    // node_modules, target, build… leading out of the project: what the tool writes there lands outside.
    if (context.linksOut(nullptr, false))
        return reasonOf(Kind::outsideProject);
    // Both names share one row and the pip rules in toolProblem(), which compare against pip only.
    const QString name = form.name == QLatin1String("pip3") ? QStringLiteral("pip") : form.name;
    // What a pull of the request brought is the project's to its build.
    const bool pulled = context.pulled();
    context.setPulled(false);
    // The result is held in a variable, not returned at once, so that the pulled flag is put back
    // first. Otherwise it would stay cleared for whatever is checked next with the same context.
    FormProblem problem = toolProblem(name, tools().value(name), form.args, context);
    context.setPulled(pulled);
    return problem;
}
} // namespace BuildForms
