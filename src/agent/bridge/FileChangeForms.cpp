#include "agent/bridge/FileChangeForms.h"

#include "agent/bridge/CommandArguments.h"
#include "agent/bridge/WriteTargets.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace FileChangeForms {
namespace {
using Kind = ConfirmationReasons::Kind;

const QSet<QString>& compressors()
{
    static const QSet<QString> names = { "gzip", "gunzip", "bzip2", "bunzip2", "xz", "unxz", "zstd", "unzstd", "lz4",
        "unlz4", "dos2unix", "unix2dos" };
    return names;
}

// Folders a package manager or a tool fills again by itself (a build folder may hold work of its own).
bool isRebuildable(const QString& piece)
{
    static const QSet<QString> names = { "node_modules", "dist", "target", "tmp", ".build", "coverage", "__pycache__",
        ".pytest_cache", ".mypy_cache", ".ruff_cache", ".next", ".nuxt", ".turbo", ".parcel-cache", ".cache", ".tox",
        ".eggs", ".angular", ".svelte-kit", "htmlcov", ".nyc_output", "storybook-static", ".dart_tool", "zig-cache" };
    return names.contains(piece) || piece.endsWith(QLatin1String(".egg-info"));
}

// A glob that only takes files of one literal extension ("*.o", "build/test-*.log"): any other
// ("*", "[!.]*", "*[a-z]", "?*") may take every file of its folder.
bool namesByExtension(const QString& text)
{
    static const QRegularExpression extension(QStringLiteral("^[^*?\\[\\]]*\\*[^*?\\[\\]/]*\\.[A-Za-z0-9_-]+$"));
    const QString last = text.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    const QString folder = text.left(text.size() - last.size());
    return !folder.contains(QLatin1Char('*')) && !folder.contains(QLatin1Char('?'))
        && !folder.contains(QLatin1Char('[')) && extension.match(last).hasMatch();
}

bool staysRebuildable(const ShellWord& word, const CommandContext& context)
{
    const auto where = context.path(word);
    if (!where)
        return false;
    const QString project
        = WriteTargets::projectFolder().isEmpty() ? QString() : WriteTargets::resolved(WriteTargets::projectFolder());
    if (!project.isEmpty() && !where->startsWith(project + QLatin1Char('/')))
        return WriteTargets::staysScratch(*where);
    const QStringList pieces
        = (project.isEmpty() ? *where : where->mid(project.size() + 1)).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A link named node_modules that leads home was followed already: these are real folders.
    return std::any_of(pieces.cbegin(), pieces.cend(), isRebuildable);
}

FormProblem removeProblem(const CommandForm& form, CommandContext& context)
{
    const OptionSpec spec { QStringLiteral("frRdviI"), {},
        { "--force", "--recursive", "--dir", "--verbose", "--interactive" }, {}, false };
    const CommandArguments arguments = CommandArguments::read(form.args, spec);
    if (!arguments.ok)
        return reasonOf(Kind::unknownCommand);
    const bool recursive = form.name == QLatin1String("rm")
        && (arguments.has(QStringLiteral("-r")) || arguments.has(QStringLiteral("-R"))
            || arguments.has(QStringLiteral("--recursive")));
    if (arguments.operands.isEmpty())
        return std::nullopt;
    for (const ShellWord& word : arguments.operands) {
        if (word.variable || word.substituted || word.braces)
            return reasonOf(Kind::unknownPath);
        if (auto problem = context.writeProblem(word))
            return problem;
        if (!context.strictlyInside(word))
            return reasonOf(Kind::outsideProject);
        // A file goes alone whatever the options, and nothing is deleted where nothing is (in a folder
        // that exists); a folder's whole tree only where it is made again. (The path is resolved: a
        // link that leads to a folder counts as that folder.)
        const auto where = context.path(word);
        const QFileInfo info(where.value_or(QString()));
        const bool absent = !info.exists() && !info.isSymLink() && QFileInfo(info.path()).isDir();
        const bool file = where && QDir::isAbsolutePath(*where) && !word.glob && (info.isFile() || absent);
        if (recursive && !file && !staysRebuildable(word, context))
            return reasonOf(Kind::outsideProject);
        if (word.glob && !namesByExtension(word.text) && !staysRebuildable(word, context))
            return reasonOf(Kind::unknownPath);
    }
    return std::nullopt;
}

FormProblem copyProblem(const CommandForm& form, CommandContext& context)
{
    const bool moves = form.name == QLatin1String("mv");
    // No -l, -s, --link, --symbolic-link: a link to a file lets a later write change the file itself.
    const OptionSpec spec { QStringLiteral("rRafvnuipPxbTd"), QStringLiteral("tS"),
        { "--recursive", "--archive", "--force", "--verbose", "--no-clobber", "--update", "--interactive", "--preserve",
            "--no-preserve", "--parents", "--no-dereference", "--backup", "--no-target-directory",
            "--strip-trailing-slashes", "--one-file-system", "--sparse", "--reflink", "--remove-destination",
            "--attributes-only", "--copy-contents", "--debug" },
        { "--target-directory", "--suffix" }, false };
    const CommandArguments arguments = CommandArguments::read(form.args, spec);
    if (!arguments.ok)
        return reasonOf(Kind::unknownCommand);
    QList<ShellWord> sources = arguments.operands;
    QList<ShellWord> targets = arguments.valuesOf({ "-t", "--target-directory" });
    if (targets.isEmpty()) {
        if (sources.size() < 2)
            return reasonOf(Kind::unreadable);
        targets.append(sources.takeLast());
    }
    const bool tree = arguments.has(QStringLiteral("-r")) || arguments.has(QStringLiteral("-R"))
        || arguments.has(QStringLiteral("-a")) || arguments.has(QStringLiteral("--recursive"))
        || arguments.has(QStringLiteral("--archive"));
    for (const ShellWord& source : sources) {
        if (source.variable || source.substituted)
            return reasonOf(Kind::unknownPath);
        if (tree && context.holdsSecrets(source))
            return reasonOf(Kind::keyRead);
        if (auto problem = context.readProblem(source))
            return problem;
        // What is moved away from its place is deleted there.
        if (moves && !context.strictlyInside(source))
            return reasonOf(Kind::outsideProject);
    }
    // Moved into a temporary folder is deleted a little later.
    if (moves)
        for (const ShellWord& target : targets)
            if (!context.withinProject(target))
                return reasonOf(Kind::outsideProject);
    // Copied or moved into a folder that holds a link out of the project, a file or a tree of the
    // same name lands where the link leads.
    for (const ShellWord& target : targets)
        if (QFileInfo(context.path(target).value_or(QString())).isDir() && context.linksOut(&target, true))
            return reasonOf(Kind::outsideProject);
    if (auto problem = writeProblems(targets, context))
        return problem;
    // A tree copied as it is may hold links of its own.
    if (tree || moves || arguments.has(QStringLiteral("-d")) || arguments.has(QStringLiteral("-P"))
        || arguments.has(QStringLiteral("--no-dereference")))
        context.noteLinks();
    return std::nullopt;
}

FormProblem linkProblem(const CommandForm& form, CommandContext& context)
{
    const OptionSpec spec { QStringLiteral("sfnvrTLP"), QStringLiteral("tS"),
        { "--symbolic", "--force", "--no-dereference", "--verbose", "--relative", "--no-target-directory" },
        { "--target-directory", "--suffix" }, false };
    const CommandArguments arguments = CommandArguments::read(form.args, spec);
    if (!arguments.ok || arguments.operands.isEmpty())
        return reasonOf(Kind::unknownCommand);
    // Both ends stay in the project: a link out of it lets a later write leave it. A relative
    // target of a symbolic link is read from the link's folder.
    const bool symbolic = arguments.has(QStringLiteral("-s")) || arguments.has(QStringLiteral("--symbolic"));
    // ln -t DIR makes every link in DIR, each relative target read from there.
    const QList<ShellWord> folders = arguments.valuesOf({ "-t", "--target-directory" });
    for (const ShellWord& folder : folders) {
        if (!context.withinProject(folder))
            return reasonOf(Kind::outsideProject);
        if (auto problem = context.writeProblem(folder))
            return problem;
        if (symbolic)
            for (ShellWord word : arguments.operands) {
                if (!word.text.startsWith(QLatin1Char('/')))
                    word.text = folder.text + QLatin1Char('/') + word.text;
                if (!context.withinProject(word))
                    return reasonOf(Kind::outsideProject);
            }
    }
    for (qsizetype i = 0; i < arguments.operands.size(); ++i) {
        ShellWord word = arguments.operands.at(i);
        if (symbolic && i == 0 && arguments.operands.size() == 2 && !word.text.startsWith(QLatin1Char('/'))
            && !word.text.startsWith(QLatin1Char('~')) && !word.text.startsWith(QLatin1Char('$'))) {
            const QString& link = arguments.operands.at(1).text;
            const qsizetype slash = link.lastIndexOf(QLatin1Char('/'));
            if (slash > 0)
                word.text = link.left(slash + 1) + word.text;
        }
        if (!context.withinProject(word))
            return reasonOf(Kind::outsideProject);
    }
    if (auto problem = writeProblems(arguments.operands.mid(arguments.operands.size() > 1 ? 1 : 0), context))
        return problem;
    context.noteLinks();
    return std::nullopt;
}

FormProblem modeProblem(const CommandForm& form, CommandContext& context)
{
    QList<ShellWord> operands;
    for (const ShellWord& word : form.args) {
        if (word.text == QLatin1String("-v") || word.text == QLatin1String("--verbose")
            || word.text == QLatin1String("-c"))
            continue;
        if (isOptionWord(word) && !QRegularExpression(QStringLiteral("^-[rwxX]+$")).match(word.text).hasMatch())
            return reasonOf(Kind::unknownCommand);
        operands.append(word);
    }
    if (operands.size() < 2)
        return reasonOf(Kind::unreadable);
    // No set-user-ID, set-group-ID or sticky bit.
    static const QRegularExpression plain(
        QStringLiteral("^([ugoa]*[-+=][rwxX]*)(,[ugoa]*[-+=][rwxX]*)*$|^0?[0-7]{3}$"));
    if (!plain.match(operands.first().text).hasMatch())
        return reasonOf(Kind::unknownCommand);
    return writeProblems(operands.mid(1), context, false);
}

// mktemp makes a new, empty file or folder, in the temporary folder unless told where.
FormProblem temporaryProblem(const CommandForm& form, CommandContext& context)
{
    const OptionSpec spec { QStringLiteral("dqut"), QStringLiteral("p"), { "--directory", "--quiet", "--dry-run" },
        { "--tmpdir", "--suffix" }, false };
    const CommandArguments arguments = CommandArguments::read(form.args, spec);
    if (!arguments.ok || arguments.operands.size() > 1)
        return reasonOf(Kind::unknownCommand);
    QList<ShellWord> places = arguments.valuesOf({ "-p", "--tmpdir" });
    for (const ShellWord& word : arguments.operands)
        if (word.text.contains(QLatin1Char('/')))
            places.append(word);
    for (const ShellWord& word : places)
        if (auto problem = context.writeProblem(word))
            return problem;
    return std::nullopt;
}

FormProblem createProblem(const CommandForm& form, CommandContext& context)
{
    OptionSpec spec;
    if (form.name == QLatin1String("mkdir"))
        spec = { QStringLiteral("pv"), QStringLiteral("m"), { "--parents", "--verbose" }, { "--mode" }, false };
    else if (form.name == QLatin1String("touch"))
        spec = { QStringLiteral("acmfh"), QStringLiteral("dtr"), { "--no-create", "--no-dereference" },
            { "--date", "--reference", "--time" }, false };
    else if (form.name == QLatin1String("rmdir"))
        spec = { QStringLiteral("pv"), {}, { "--parents", "--verbose", "--ignore-fail-on-non-empty" }, {}, false };
    else if (form.name == QLatin1String("tee"))
        // --output-error takes its mode glued (=warn), never the next word.
        spec = { QStringLiteral("aip"), {}, { "--append", "--ignore-interrupts", "--output-error" }, {}, false };
    else
        spec = { QStringLiteral("cdkfvqr123456789tlT"), {},
            { "--stdout", "--decompress", "--keep", "--force", "--verbose", "--quiet", "--test", "--list", "--best",
                "--fast" },
            { "--suffix" }, false };
    const CommandArguments arguments = CommandArguments::read(form.args, spec);
    if (!arguments.ok)
        return reasonOf(Kind::unknownCommand);
    if (compressors().contains(form.name)
        && (arguments.has(QStringLiteral("-c")) || arguments.has(QStringLiteral("--stdout"))
            || arguments.has(QStringLiteral("-t")) || arguments.has(QStringLiteral("-l"))))
        return readProblems(arguments.operands, context);
    if (auto problem = readProblems(arguments.valuesOf({ "-r", "--reference" }), context))
        return problem;
    for (const ShellWord& word : arguments.operands)
        if (form.name == QLatin1String("rmdir") && !context.strictlyInside(word))
            return reasonOf(Kind::outsideProject);
    const bool content = form.name != QLatin1String("mkdir") && form.name != QLatin1String("rmdir");
    return writeProblems(arguments.operands, context, content);
}
} // namespace

bool covers(const QString& name)
{
    static const QSet<QString> names = { "cp", "mv", "rm", "rmdir", "mkdir", "touch", "tee", "ln", "chmod", "mktemp" };
    return names.contains(name) || compressors().contains(name);
}

FormProblem problem(const CommandForm& form, CommandContext& context)
{
    const QString& name = form.name;
    if (name == QLatin1String("rm"))
        return removeProblem(form, context);
    if (name == QLatin1String("cp") || name == QLatin1String("mv"))
        return copyProblem(form, context);
    if (name == QLatin1String("ln"))
        return linkProblem(form, context);
    if (name == QLatin1String("chmod"))
        return modeProblem(form, context);
    if (name == QLatin1String("mktemp"))
        return temporaryProblem(form, context);
    return createProblem(form, context);
}
} // namespace FileChangeForms
