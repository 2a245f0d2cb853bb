/*
 * Judges the arguments given to the project's build, test, lint and dependency tools, and returns
 * the first reason found to stop and ask, or nothing when they pass. `problem` is the way in: it
 * looks at each word as a possible path and hands cmake to a check of its own. For the other tools
 * it cuts off the words meant for the project's script, sorts the rest with CommandArguments::read
 * by the list `of` returns, and then looks for words that reach beyond the project. The path
 * checks come first because they also cover the words cut off later.
 */
#include "agent/bridge/BuildOptions.h"

#include <QHash>
#include <QRegularExpression>

namespace BuildOptions {
namespace {
// Every list made here starts with --version and --help, so `set({})` is not empty: it is the
// whole long-option list of a tool the table does not know.
QSet<QString> set(std::initializer_list<const char*> names)
{
    QSet<QString> out { QStringLiteral("--version"), QStringLiteral("--help") };
    for (const char* name : names)
        out.insert(QString::fromLatin1(name));
    return out;
}

// Added to the short flags of some tools that take a number glued to a letter. The reader walks a
// bundle letter by letter, so `-j4` becomes the flags -j and -4; without the digits the 4 would
// count as an unknown option and fail the whole reading.
const QString digits = QStringLiteral("0123456789");

// Each spec follows the order of OptionSpec's fields: short flags, short options with a value,
// long flags, long options with a value, then anyOption and singleDashLong. Where the fourth set
// is empty, options that do take a value stand among the flags: `--depth 2` leaves the 2 among the
// operands, `--depth=2` keeps it as a value. Both forms pass the reader.
const QHash<QString, OptionSpec>& table()
{
    // `make -C sub -j4 all` reads as the value sub for -C, the flags -j and -4, and the operand
    // all. --eval is not listed: it hands make rules straight from the command line.
    static const OptionSpec make { QStringLiteral("kBsnqiSwrRLtvpj") + digits, QStringLiteral("CfoWIl"),
        set({ "--keep-going", "--always-make", "--silent", "--quiet", "--dry-run", "--just-print", "--question",
            "--ignore-errors", "--no-print-directory", "--print-directory", "--warn-undefined-variables", "--trace",
            "--debug", "--output-sync", "--jobs", "--no-builtin-rules", "--no-builtin-variables", "--touch",
            "--print-data-base", "--stop", "--no-keep-going" }),
        set({ "--directory", "--file", "--makefile", "--load-average", "--include-dir", "--old-file", "--what-if" }) };
    // One list serves npm, yarn, pnpm and bun, so an option only one of them knows passes here for
    // all four. --registry is not in it, so a command that names its own package source fails the
    // reading.
    static const OptionSpec npm { QStringLiteral("DEOPSsqgyaw"), {},
        set({ "--save-dev", "--save-exact", "--save-optional", "--save-prod", "--save", "--no-save",
            "--legacy-peer-deps", "--ignore-scripts", "--no-audit", "--no-fund", "--prefer-offline", "--offline",
            "--silent", "--quiet", "--verbose", "--production", "--if-present", "--json", "--all", "--long",
            "--parseable", "--workspaces", "--frozen-lockfile", "--immutable", "--no-frozen-lockfile",
            "--prefer-frozen-lockfile", "--strict-peer-deps", "--no-optional", "--dev", "--exact", "--recursive",
            "--parallel", "--stream", "--check", "--yes", "--no-progress", "--color", "--no-color",
            "--include-workspace-root", "--skip-install", "--dry-run", "--global-style", "--install-links",
            "--no-package-lock", "--fix", "--omit", "--include", "--depth", "--workspace", "--filter", "--loglevel",
            "--cwd", "--watch", "--no-watch", "--passWithNoTests", "--ci" }),
        {} };
    // -r takes no value here: in `-r requirements.txt` the file becomes an operand. -i,
    // --index-url and --extra-index-url are absent, so a package index given on the command line
    // is an unknown option.
    static const OptionSpec pip { QStringLiteral("Uqvrceol"), {},
        set({ "--upgrade", "--quiet", "--verbose", "--no-deps", "--pre", "--no-cache-dir", "--force-reinstall",
            "--dry-run", "--require-hashes", "--no-input", "--disable-pip-version-check", "--upgrade-strategy",
            "--progress-bar", "--no-color", "--only-binary", "--prefer-binary", "--no-warn-script-location",
            "--requirement", "--constraint", "--editable", "--outdated", "--uptodate", "--format", "--local",
            "--not-required", "--files", "--exclude-editable" }),
        {} };
    // --config is not in the list: it can set a runner or a compiler wrapper that cargo would then
    // start. --target-dir is in it, yet `problem` refuses it for cargo clean.
    static const OptionSpec cargo { QStringLiteral("qvrpFj") + digits, {},
        set({ "--release", "--all-targets", "--all-features", "--no-default-features", "--features", "--workspace",
            "--all", "--package", "--bin", "--bins", "--lib", "--test", "--tests", "--bench", "--benches", "--example",
            "--examples", "--target", "--target-dir", "--locked", "--offline", "--frozen", "--quiet", "--verbose",
            "--jobs", "--message-format", "--color", "--manifest-path", "--no-run", "--no-fail-fast", "--doc",
            "--check", "--fix", "--allow-dirty", "--allow-staged", "--document-private-items", "--no-deps", "--dev",
            "--build", "--profile", "--depth", "--edges", "--invert", "--format", "--exclude", "--keep-going",
            "--timings" }),
        {} };
    // Both letter fields are empty and singleDashLong is on, so go's options are looked up whole:
    // `-timeout=5m` gives the flag -timeout and the value 5m. -exec and -toolexec, which name a
    // program to run, are absent; -ldflags is present, which is why `problem` also looks for extld
    // in the text.
    static const OptionSpec go { {}, {},
        set({ "-v", "-race", "-cover", "-count", "-run", "-bench", "-benchmem", "-benchtime", "-timeout", "-tags", "-o",
            "-short", "-failfast", "-p", "-json", "-mod", "-trimpath", "-coverprofile", "-covermode", "-coverpkg",
            "-cpu", "-shuffle", "-x", "-n", "-l", "-d", "-s", "-e", "-m", "-f", "-all", "-buildvcs", "-ldflags",
            "-gcflags" }),
        {}, false, true };
    // -p, which imports a plugin by name, is not among the letters. A bundle such as `-xvs` reads
    // as three flags.
    static const OptionSpec pytest { QStringLiteral("qvxslkmnrW"), {},
        set({ "--lf", "--ff", "--sw", "--nf", "--tb", "--maxfail", "--co", "--collect-only", "--cov", "--cov-report",
            "--cov-fail-under", "--no-cov", "--durations", "--disable-warnings", "--no-header", "--capture",
            "--junitxml", "--strict-markers", "--pdb", "--doctest-modules", "--rootdir", "--import-mode", "--color",
            "--exitfirst", "--verbose", "--quiet", "--last-failed", "--failed-first", "--stepwise", "--runxfail",
            "--setup-show", "--fixtures", "--markers", "--timeout", "--reruns", "--showlocals", "--numprocesses",
            "--deselect", "--ignore", "--ignore-glob", "--dist", "--full-trace", "--no-summary", "-vv", "-vvv", "-rA",
            "-ra", "-rf", "-rs", "-rx" }),
        {} };
    // The JavaScript tools share one union of options, so a name passes for each of them even when
    // only one knows it. --config and --require name code to load; `problem` refuses such a file
    // when the same request wrote it, and a configuration written inline.
    static const OptionSpec node { QStringLiteral("iuobwpvlcftrRgmjA"), {},
        set({ "--noEmit", "--project", "--pretty", "--listFiles", "--showConfig", "--build", "--incremental",
            "--strict", "--skipLibCheck", "--outDir", "--declaration", "--emitDeclarationOnly", "--sourceMap",
            "--target", "--module", "--lib", "--jsx", "--traceResolution", "--extendedDiagnostics", "--diagnostics",
            "--listEmittedFiles", "--force", "--verbose", "--watch", "--fix", "--fix-dry-run", "--ext", "--config",
            "--max-warnings", "--format", "--quiet", "--cache", "--cache-location", "--no-eslintrc",
            "--no-config-lookup", "--report-unused-disable-directives", "--ignore-path", "--ignore-pattern",
            "--no-ignore", "--color", "--no-color", "--output-file", "--debug", "--no-error-on-unmatched-pattern",
            "--no-warn-ignored", "--write", "--check", "--list-different", "--no-config", "--parser", "--log-level",
            "--loglevel", "--ignore-unknown", "--single-quote", "--no-semi", "--tab-width", "--print-width",
            "--trailing-comma", "--end-of-line", "--watchAll", "--ci", "--coverage", "--runInBand", "--silent",
            "--bail", "--testNamePattern", "--testPathPattern", "--maxWorkers", "--passWithNoTests",
            "--detectOpenHandles", "--forceExit", "--updateSnapshot", "--listTests", "--json", "--outputFile",
            "--colors", "--no-cache", "--onlyChanged", "--changedSince", "--selectProjects", "--testTimeout",
            "--rootDir", "--findRelatedTests", "--logHeapUsage", "--collectCoverageFrom", "--run", "--reporter",
            "--root", "--dir", "--update", "--environment", "--retry", "--globals", "--typecheck", "--shard",
            "--changed", "--recursive", "--timeout", "--grep", "--spec", "--exit", "--parallel", "--jobs",
            "--extension", "--forbid-only", "--check-leaks", "--full-trace", "--mode", "--base", "--minify",
            "--sourcemap", "--strictPort", "--logLevel", "--clearScreen", "--filter", "--assetsDir", "--manifest",
            "--require" }),
        {} };
    // A shared union again, here for the Python tools. pylint's --init-hook, which runs Python
    // given on the command line, is not in it; hold a new entry against that before adding it,
    // since it opens the option for every tool that uses this spec.
    static const OptionSpec python { QStringLiteral("qvlcdsSeE") + digits, {},
        set({ "--fix", "--diff", "--check", "--select", "--ignore", "--extend-ignore", "--extend-select", "--config",
            "--quiet", "--statistics", "--show-fixes", "--unsafe-fixes", "--output-format", "--line-length",
            "--exit-zero", "--no-cache", "--target-version", "--verbose", "--fast", "--preview", "--color",
            "--skip-string-normalization", "--exclude", "--include", "--check-only", "--profile", "--settings-path",
            "--strict", "--ignore-missing-imports", "--config-file", "--python-version", "--no-incremental",
            "--show-error-codes", "--pretty", "--cache-dir", "--explicit-package-bases", "--namespace-packages",
            "--follow-imports", "--disallow-untyped-defs", "--check-untyped-defs", "--no-error-summary", "--outputjson",
            "--project", "--level", "--max-line-length", "--count", "--show-source", "--max-complexity", "--rcfile",
            "--disable", "--enable", "--score", "--reports", "--jobs", "--errors-only", "--fail-under", "--recursive",
            "--recreate", "--notest", "--parallel", "--session", "--reuse-existing-virtualenvs", "--list",
            "--no-venv" }),
        {} };
    static const OptionSpec format { QStringLiteral("ilwdnsek"), {},
        set({ "--check", "--edition", "--emit", "--config-path", "--dry-run", "--Werror", "--style", "--fallback-style",
            "--sort-includes", "-style", "-checks", "-fix", "-fix-errors", "-quiet", "-header-filter", "-config-file",
            "-extra-arg", "-p", "-local", "-ci", "-bn", "-sr", "-kp", "-ln", "--fix", "--timeout", "--enable",
            "--disable", "--fast", "--new", "--new-from-rev", "--out-format", "--issues-exit-code",
            "--external-sources", "--format", "--severity", "--shell", "--exclude", "--no-fail", "--ignore", "-x", "-f",
            "-S", "-s", "-e", "-a", "-C", "-P", "-v" }),
        {}, false, true };
    // cmake has no entry because `problem` sends it to cmakeProblem before `of` is asked. A tool
    // missing here is not refused outright: it gets the short fallback list, so the gap shows up
    // as unknown options.
    static const QHash<QString, OptionSpec> options = {
        { "make", make },
        { "gmake", make },
        { "npm", npm },
        { "yarn", npm },
        { "pnpm", npm },
        { "bun", npm },
        { "pip", pip },
        { "cargo", cargo },
        { "go", go },
        { "pytest", pytest },
        { "py.test", pytest },
        { "tsc", node },
        { "eslint", node },
        { "prettier", node },
        { "jest", node },
        { "vitest", node },
        { "mocha", node },
        { "vite", node },
        { "ruff", python },
        { "black", python },
        { "isort", python },
        { "mypy", python },
        { "pyright", python },
        { "flake8", python },
        { "pylint", python },
        { "tox", python },
        { "nox", python },
        { "rustfmt", format },
        { "clang-format", format },
        { "clang-tidy", format },
        { "gofmt", format },
        { "goimports", format },
        { "golangci-lint", format },
        { "shellcheck", format },
        { "shfmt", format },
        { "hadolint", format },
        { "ninja", { QStringLiteral("vnk") + digits, QStringLiteral("Cjlf"), set({ "--verbose", "--quiet" }), {} } },
        { "ctest",
            { QStringLiteral("VNQj") + digits, QStringLiteral("RELCI"),
                set({ "--output-on-failure", "--verbose", "--extra-verbose", "--show-only", "--rerun-failed",
                    "--schedule-random", "--stop-on-failure", "--progress", "--quiet", "--no-tests", "--print-labels",
                    "-VV", "-LE" }),
                set({ "--test-dir", "--parallel", "--timeout", "--repeat", "--build-config", "--tests-regex",
                    "--exclude-regex", "--label-regex", "--label-exclude", "--tests-information", "-LE" }) } },
    };
    return options;
}
} // namespace

OptionSpec of(const QString& tool)
{
    const auto& options = table();
    const auto it = options.constFind(tool);
    if (it != options.cend())
        return *it;
    // The fallback takes -h, -V, --version and --help. Other options make the reading fail, while
    // operands still pass it.
    return { QStringLiteral("hV"), {}, set({}), {} };
}
namespace {
using Kind = ConfirmationReasons::Kind;

// The value an argument gives: what follows "=" in an option or an assignment, or the word itself.
ShellWord valueOf(const ShellWord& word)
{
    // The name ends at the first "=": `--grep=a=b` gives `a=b`, and `CC=clang` gives `clang`. A
    // slash cannot be part of the name, so `src/a=b` stays whole and is judged as a path.
    static const QRegularExpression assignment(QStringLiteral("^-?-?[A-Za-z_][A-Za-z0-9_.:-]*="));
    // The copy keeps the word's marks for globs, variables and substitutions, so the value cut
    // from `--config=$FILE` still counts as holding a variable.
    ShellWord value = word;
    if (const auto match = assignment.match(word.text); match.hasMatch())
        value.text = word.text.mid(match.capturedLength());
    return value;
}

// cmake configures or builds the project's tree; -D sets a cache entry, never one that names a
// program, a toolchain or a file of code to load.
FormProblem cmakeProblem(const QList<ShellWord>& args)
{
    // These are compared whole. An option in neither set ends in unknownCommand. That holds for
    // -P, -C and -E, through which cmake runs or loads a script or a command, and for "--", after
    // which words go to the native build tool.
    static const QSet<QString> flags = { "--fresh", "-Wno-dev", "-Wdev", "-Werror=dev", "-Wno-error=dev",
        "-Wdeprecated", "-Wno-deprecated", "--clean-first", "--verbose", "-v", "-L", "-LA", "-LH", "-LAH", "-N",
        "--version", "--help", "--warn-uninitialized", "--no-warn-unused-cli", "--log-context", "--list-presets" };
    static const QSet<QString> valued = { "-S", "-B", "-G", "-T", "-A", "--preset", "--target", "-t", "--config",
        "--parallel", "-j", "--log-level", "--build", "-D", "-U" };
    // Matched anywhere in the entry's name and in any case, except `_DIR`, which must end it:
    // Qt6_DIR decides which package files cmake loads, while a name like MY_DIRECTION is harmless
    // to match against and passes.
    static const QRegularExpression running(
        QStringLiteral("INCLUDE|LAUNCHER|TOOLCHAIN|COMPILER|PROGRAM|COMMAND|SHELL|OVERRIDE|EXECUTABLE|_DIR$|MODULE_"
                       "PATH|PREFIX_PATH|EMULATOR"),
        QRegularExpression::CaseInsensitiveOption);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& text = args.at(i).text;
        // A word without a dash is a source or build folder, already judged as a path by
        // `problem`.
        if (!isOptionWord(args.at(i)) || flags.contains(text))
            continue;
        QString name = text.section(QLatin1Char('='), 0, 0);
        QString value;
        // Only a long option is split at "=". In `-DNAME=value` the "=" belongs to the cache
        // entry, which has to reach the check at the end of the loop intact.
        if (valued.contains(name) && text.contains(QLatin1Char('=')) && name.startsWith(QLatin1String("--"))) {
            value = text.section(QLatin1Char('='), 1);
        } else if (valued.contains(text)) {
            if (i + 1 >= args.size())
                return reasonOf(Kind::unknownCommand);
            // Taking the next word also steps over it, so a value that starts with a dash is not
            // judged as an option of its own.
            value = args.at(++i).text;
            name = text;
        } else if (valued.contains(text.left(2))) {
            // The glued short form: `-DCMAKE_C_COMPILER=clang` becomes the name -D and the value
            // `CMAKE_C_COMPILER=clang`, and `-j8` becomes -j and 8. An unlisted long option starts
            // with "--", which is not in the set, so it goes on to the refusal.
            name = text.left(2);
            value = text.mid(2);
        } else {
            return reasonOf(Kind::unknownCommand);
        }
        // The entry's name ends before "=" and before the ":" of its type.
        // `CMAKE_BUILD_TYPE:STRING=Debug` is tested as CMAKE_BUILD_TYPE and passes;
        // `Qt6_DIR:PATH=/x` is tested as Qt6_DIR and is refused. With the type left on, `_DIR$`
        // could not match it.
        if (name == QLatin1String("-D")
            && running.match(value.section(QLatin1Char('='), 0, 0).section(QLatin1Char(':'), 0, 0)).hasMatch())
            return reasonOf(Kind::interpreterCode);
    }
    return std::nullopt;
}

// The words after the verb that the tool hands on to the project's script or test program.
qsizetype passedOn(const QString& tool, const QString& verb, const QList<ShellWord>& args)
{
    const auto dashes
        = std::find_if(args.cbegin(), args.cend(), [](const ShellWord& w) { return w.text == QLatin1String("--"); });
    // The result is the number of leading words that stay with the tool. For npm, `run build --
    // --watch` gives 2; without "--" the search ends at args.size() and all words stay.
    qsizetype end = dashes - args.cbegin();
    static const QSet<QString> forwarding = { "yarn", "pnpm", "bun" };
    // These tools hand on what follows the script's name even without "--". `yarn run build
    // --watch` finds run at 0, moves on to 1 for the script's name and keeps 2 words; `yarn test
    // --foo` keeps 1. A verb not found among the words leaves the end where it was.
    if (forwarding.contains(tool) && !verb.isEmpty()) {
        qsizetype at = std::find_if(args.cbegin(), args.cend(), [&](const ShellWord& w) { return w.text == verb; })
            - args.cbegin();
        if (verb == QLatin1String("run") || verb == QLatin1String("test"))
            at += verb == QLatin1String("run") ? 1 : 0;
        // After these verbs the words are still the tool's own, so `yarn add x --dev` is kept
        // whole and held against the option list.
        static const QSet<QString> own = { "install", "i", "add", "remove", "rm", "upgrade", "up", "update", "why",
            "info", "list", "ls", "outdated", "audit" };
        if (!own.contains(verb))
            end = std::min(end, at + 1);
    }
    return end;
}
} // namespace

// `args` is expected to hold the verb too, since passedOn looks for it there.
FormProblem problem(const QString& tool, const QString& verb, const QList<ShellWord>& args, CommandContext& context)
{
    // A file the request itself wrote is not the project's: loaded as a configuration, a module or a
    // test, it runs what the request chose.
    for (const ShellWord& word : args) {
        // For `--config=gen.js` this is gen.js. A plain option such as -j4 comes back unchanged
        // and skips the read check, as it names no path. An operand such as a make target is
        // checked like a path and passes when it lies in the project.
        const ShellWord value = valueOf(word);
        if (!value.text.isEmpty() && context.wroteExactly(value))
            return reasonOf(Kind::interpreterCode);
        // Every word may name a folder or a file the tool reads (make -C shared, a link to the home).
        if (!value.text.isEmpty() && (!isOptionWord(word) || value.text != word.text))
            if (auto problem = context.readProblem(value))
                return problem;
    }
    if (tool == QLatin1String("cmake")) {
        for (qsizetype i = 0; i + 1 < args.size(); ++i)
            if ((args.at(i).text == QLatin1String("--target") || args.at(i).text == QLatin1String("-t"))
                && args.at(i + 1).text.startsWith(QLatin1String("install")))
                return reasonOf(Kind::outsideProject);
        return cmakeProblem(args);
    }
    // Only the tool's own words are held against its list. Words for the project's script may be
    // any options, but the loop above has already judged their paths.
    const QList<ShellWord> own = args.mid(0, passedOn(tool, verb, args));
    const CommandArguments arguments = CommandArguments::read(own, of(tool));
    // `ok` is also false when an option that needs a value comes last without one, as in `make
    // -C`.
    if (!arguments.ok)
        return reasonOf(Kind::unknownCommand);
    // A value glued to a short option (make -fFILE) is read from where it leads as well.
    for (const auto& [option, value] : arguments.values)
        if (auto problem = context.readProblem(value))
            return problem;
    for (const ShellWord& word : own) {
        const QString& text = word.text;
        // make -f - reads its rules from the input.
        if ((tool == QLatin1String("make") || tool == QLatin1String("gmake")) && text == QLatin1String("-"))
            return reasonOf(Kind::interpreterCode);
        // A configuration given inline (jest --config '{"setupFiles": [...]}') names code to load.
        if (valueOf(word).text.startsWith(QLatin1Char('{')))
            return reasonOf(Kind::interpreterCode);
        // The linker or a tool that runs each compiler step, given by name.
        if (tool == QLatin1String("go")
            && (text.contains(QLatin1String("extld")) || text.contains(QLatin1String("toolexec"))))
            return reasonOf(Kind::interpreterCode);
    }
    // An install target copies the build into the system or the home.
    static const QSet<QString> installing = { "install", "uninstall", "install-strip", "deploy", "publish", "release" };
    // Only operands count: in `make -C install` the word is the value of -C and names a folder,
    // while `make -j4 install` is refused.
    if (tool == QLatin1String("make") || tool == QLatin1String("gmake") || tool == QLatin1String("ninja"))
        for (const ShellWord& word : arguments.operands)
            if (installing.contains(word.text))
                return reasonOf(Kind::outsideProject);
    // cargo clean deletes its target folder, wherever it is told it lies.
    if (tool == QLatin1String("cargo") && verb == QLatin1String("clean")
        && arguments.has(QStringLiteral("--target-dir")))
        return reasonOf(Kind::outsideProject);
    // vite empties its output folder: only one a build makes again.
    if (tool == QLatin1String("vite"))
        for (qsizetype i = 0; i < own.size(); ++i)
            if (own.at(i).text.section(QLatin1Char('='), 0, 0) == QLatin1String("--outDir")) {
                // --outDir is listed as a flag, so a value in the next word is not in
                // `arguments.values` and both forms are looked up here. The first piece of the
                // folder decides: `dist/web` counts as dist, `src` is refused, and so is the empty
                // string left when the option comes last.
                const QString folder = own.at(i).text.contains(QLatin1Char('='))
                    ? own.at(i).text.section(QLatin1Char('='), 1)
                    : (i + 1 < own.size() ? own.at(i + 1).text : QString());
                static const QSet<QString> rebuilt = { "dist", "build", "out", "dist-ssr", ".output" };
                if (!rebuilt.contains(folder.section(QLatin1Char('/'), 0, 0, QString::SectionSkipEmpty)))
                    return reasonOf(Kind::outsideProject);
            }
    return std::nullopt;
}
} // namespace BuildOptions
