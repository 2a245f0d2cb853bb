/*
 * Decides whether a curl, wget, tar, unzip or zip command needs a confirmation: a returned reason
 * asks for one, and an empty result means no rule here objected. problem() picks the judge by
 * command name, after a first pass over curl and wget words for data carried out in the request.
 * Each judge reads the words against a list of accepted options, so an option it does not list
 * ends in a reason, then checks what is read before what is written. The first reason found ends
 * the judgement. The CommandContext is shared: it answers questions about paths and is told of
 * saved files, downloads and possible links, so the order of the checks matters.
 */
#include "agent/bridge/DownloadForms.h"

#include "agent/bridge/CommandArguments.h"

namespace DownloadForms {
namespace {
using Kind = ConfirmationReasons::Kind;

// Judges one address. A metadata address counts as reading a key, a file: address is judged as the
// local path it names, and a scheme other than http or https counts as sending. A word without
// "://", such as example.com/a, passes, since curl and wget take it as a host.
FormProblem urlProblem(const ShellWord& word, const CommandContext& context)
{
    const QString lowered = word.text.toLower();
    if (isMetadataUrl(word.text))
        return reasonOf(Kind::keyRead);
    if (lowered.startsWith(QLatin1String("file:"))) {
        ShellWord path = word;
        path.text = word.text.mid(lowered.startsWith(QLatin1String("file://")) ? 7 : 5);
        return context.readProblem(path) ? reasonOf(Kind::keyRead) : FormProblem();
    }
    if (lowered.contains(QLatin1String("://")) && !lowered.startsWith(QLatin1String("http://"))
        && !lowered.startsWith(QLatin1String("https://")))
        return reasonOf(Kind::networkSend);
    return std::nullopt;
}

// The file a download is saved to, or the folder it lands in.
FormProblem saveProblem(const QList<ShellWord>& targets, CommandContext& context)
{
    for (const ShellWord& target : targets) {
        // "-" is standard output, so there is no file to judge.
        if (target.text == QLatin1String("-"))
            continue;
        // Whatever reason the write check gives, the user is told about a download, which is what
        // the command does.
        if (context.writeProblem(target))
            return reasonOf(Kind::download);
        context.noteWritten(target);
    }
    // Reached with no targets too: a page printed to standard output is still recorded as a
    // download.
    context.noteDownload();
    return std::nullopt;
}

// A word the shell fills in (a variable, a substitution) or a value read from a file ("@file")
// may carry the project's secrets out in the request itself.
FormProblem carriedProblem(const CommandForm& form)
{
    // The marks are tested before the text, because the text of such a word is not what the
    // command will receive.
    for (const ShellWord& word : form.args) {
        if (word.variable || word.substituted)
            return reasonOf(Kind::networkSend);
        // "@body.txt" and "file=@a.txt" match; "user@host" does not, as its @ is neither first nor
        // after an equals sign.
        if (word.text.startsWith(QLatin1Char('@')) || word.text.contains(QLatin1String("=@")))
            return reasonOf(Kind::networkSend);
    }
    return std::nullopt;
}

// Runs in a fixed order: take out -O, read the options, look at their values, then method,
// addresses and save places. saveProblem leaves notes in the context, so it comes after the checks
// that can still refuse the request.
FormProblem curlProblem(const CommandForm& form, CommandContext& context)
{
    // The options that send a body or read a configuration file (-d, -F, -T, -K and their long
    // forms) are left out on purpose: reading the words then fails, and the branch for that gives
    // a reason. Adding one here lets it through to the later checks.
    const OptionSpec spec { QStringLiteral("sSLfIivkgGq46#JjNZ"),
        QStringLiteral("oOmHAwXrDe"), // -O takes no value: fixed below
        { "--silent", "--show-error", "--location", "--fail", "--head", "--include", "--verbose", "--insecure",
            "--compressed", "--fail-with-body", "--no-progress-meter", "--progress-bar", "--http1.1", "--http2",
            "--remote-name", "--create-dirs", "--get", "--globoff", "--ipv4", "--ipv6", "--no-buffer",
            "--remote-header-name", "--location-trusted", "--retry-all-errors", "--tlsv1.2", "--tlsv1.3" },
        { "--output", "--max-time", "--connect-timeout", "--retry", "--retry-delay", "--retry-max-time", "--header",
            "--user-agent", "--write-out", "--request", "--range", "--dump-header", "--output-dir", "--referer",
            "--max-redirs", "--url", "--limit-rate", "--cacert", "--resolve" },
        false };
    QList<ShellWord> args;
    bool remoteName = false;
    for (const ShellWord& word : form.args) {
        if (word.text == QLatin1String("-O") || word.text == QLatin1String("--remote-name")) {
            remoteName = true;
            continue;
        }
        args.append(word);
    }
    const CommandArguments arguments = CommandArguments::read(args, spec);
    // -w @file, -H @file read a file the request names; %output{file} writes one.
    for (const auto& [option, value] : arguments.values)
        if (value.text.startsWith(QLatin1Char('@')) || value.text.contains(QLatin1String("%output")))
            return reasonOf(Kind::networkSend);
    // The request is refused here in any case; the loop only looks for the graver reason, a key
    // being read, before settling for networkSend.
    if (!arguments.ok) {
        for (const ShellWord& word : form.args) {
            // -F file=@~/.ssh/id_ed25519, -d @secret, -T key: what would be sent is a key.
            const qsizetype at = word.text.indexOf(QLatin1Char('@'));
            // The text after the first @ is tried as a path: "file=@~/.ssh/id" gives "~/.ssh/id".
            // The whole word is tried below as well, for options such as -T that take a bare path.
            if (at >= 0) {
                ShellWord path = word;
                path.text = word.text.mid(at + 1);
                if (context.readProblem(path) == reasonOf(Kind::keyRead))
                    return reasonOf(Kind::keyRead);
            }
            if (context.readProblem(word) == reasonOf(Kind::keyRead))
                return reasonOf(Kind::keyRead);
        }
        return reasonOf(Kind::networkSend);
    }
    // A CA file is read.
    if (auto problem = readProblems(arguments.valuesOf({ "--cacert" }), context))
        return problem;
    // Compared in capitals, so "-X get" passes while "-X POST" counts as sending.
    for (const ShellWord& method : arguments.valuesOf({ "-X", "--request" }))
        if (method.text.toUpper() != QLatin1String("GET") && method.text.toUpper() != QLatin1String("HEAD"))
            return reasonOf(Kind::networkSend);
    // An address may be a plain word or the value of --url; both go through the same check.
    for (const ShellWord& word : arguments.operands + arguments.valuesOf({ "--url" }))
        if (auto problem = urlProblem(word, context))
            return problem;
    // The headers file and the output folder are written just as the page is, so they are judged
    // with it.
    if (auto problem
        = saveProblem(arguments.valuesOf({ "-o", "--output", "-D", "--dump-header", "--output-dir" }), context))
        return problem;
    // -O takes the file name from the address, so there is no path to check and the current folder
    // stands in for it.
    if (remoteName && !context.inProject())
        return reasonOf(Kind::download);
    return std::nullopt;
}

// Differs from curl in that wget saves a file when no option says where, so a missing target means
// the current folder and not standard output.
FormProblem wgetProblem(const CommandForm& form, CommandContext& context)
{
    // --post-data, --post-file, -i and -e are not listed, so a request that sends a body, takes
    // its addresses from a file or sets configuration stops at the ok test.
    const OptionSpec spec { QStringLiteral("qcNSvnrkpmK"), QStringLiteral("OPTtUol"),
        { "--quiet", "--continue", "--timestamping", "--server-response", "--spider", "--no-verbose", "--verbose",
            "--show-progress", "--no-check-certificate", "--recursive", "--no-parent", "--convert-links",
            "--page-requisites", "--mirror", "--no-clobber", "--content-disposition", "--https-only",
            "--ignore-length" },
        { "--output-document", "--directory-prefix", "--timeout", "--tries", "--user-agent", "--header", "--progress",
            "--level", "--wait", "--limit-rate", "--output-file", "--append-output", "--accept", "--reject",
            "--method" },
        false };
    const CommandArguments arguments = CommandArguments::read(form.args, spec);
    if (!arguments.ok)
        return reasonOf(Kind::networkSend);
    for (const ShellWord& method : arguments.valuesOf({ "--method" }))
        if (method.text.toUpper() != QLatin1String("GET") && method.text.toUpper() != QLatin1String("HEAD"))
            return reasonOf(Kind::networkSend);
    for (const ShellWord& word : arguments.operands)
        if (auto problem = urlProblem(word, context))
            return problem;
    const QList<ShellWord> saved = arguments.valuesOf({ "-O", "--output-document", "-P", "--directory-prefix" });
    // With neither -O nor -P the file lands in the current folder. --spider is exempt because it
    // only checks that the page is there.
    if (saved.isEmpty() && !arguments.has(QStringLiteral("--spider")) && !context.inProject())
        return reasonOf(Kind::download);
    // These are log files, not the download, so the write check's own reason is passed on
    // unchanged.
    if (auto problem = writeProblems(arguments.valuesOf({ "-o", "--output-file", "-a", "--append-output" }), context))
        return problem;
    // Called even when no target was named, so that the download is still noted in the context.
    return saveProblem(saved, context);
}

// An archive unpacks into the folders given, or the current one: all in the project. What it held
// is not known, so every file may have been written.
FormProblem unpackProblem(const QList<ShellWord>& folders, CommandContext& context)
{
    // No folder means the current one. The link test below follows the same rule, passing nullptr
    // for the current folder.
    if (folders.isEmpty() && !context.inProject())
        return reasonOf(Kind::download);
    // A member written under a link of the tree lands where the link leads.
    if (folders.isEmpty() ? context.linksOut(nullptr, true)
                          : std::any_of(folders.cbegin(), folders.cend(),
                              [&](const ShellWord& f) { return context.linksOut(&f, true); }))
        return reasonOf(Kind::outsideProject);
    // Both tests are needed: withinProject refuses folders that the write check alone may allow,
    // such as a temporary one.
    for (const ShellWord& folder : folders)
        if (context.writeProblem(folder) || !context.withinProject(folder))
            return reasonOf(Kind::download);
    // What an archive holds may be links to anywhere.
    context.noteLinks();
    return std::nullopt;
}

// tar's first word may bundle its letters without a dash (tar xzf a.tgz).
FormProblem tarProblem(const CommandForm& form, CommandContext& context)
{
    // Works on a copy so the bundle can be given its dash: "xzf a.tgz" becomes "-xzf a.tgz" and is
    // then read like any other short options.
    QList<ShellWord> args = form.args;
    if (!args.isEmpty() && !args.first().text.startsWith(QLatin1Char('-')) && !args.first().text.isEmpty())
        args.first().text.prepend(QLatin1Char('-'));
    // Options that run a program, such as --to-command, --checkpoint-action and -I, are not
    // listed. Reading then fails, which is why the reason below is interpreterCode.
    const OptionSpec spec { QStringLiteral("cxtrujzJavkOpmSWwZ"), QStringLiteral("fCTXb"),
        { "--create", "--extract", "--list", "--get", "--gzip", "--bzip2", "--xz", "--zstd", "--auto-compress",
            "--verbose", "--wildcards", "--no-same-owner", "--no-same-permissions", "--to-stdout", "--totals",
            "--keep-old-files", "--skip-old-files", "--exclude-vcs", "--exclude-vcs-ignores", "--no-recursion",
            "--one-file-system", "--sort", "--append", "--update", "--preserve-permissions", "--touch", "--overwrite",
            "--show-transformed-names" },
        { "--file", "--directory", "--exclude", "--strip-components", "--files-from", "--exclude-from", "--transform",
            "--owner", "--group", "--mode", "--mtime", "--format" },
        false };
    const CommandArguments arguments = CommandArguments::read(args, spec);
    if (!arguments.ok)
        return reasonOf(Kind::interpreterCode);
    const QList<ShellWord> archives = arguments.valuesOf({ "-f", "--file" });
    // Appending and updating count as creating: they too read files from disk and write the
    // archive.
    const bool creates = arguments.has(QStringLiteral("-c")) || arguments.has(QStringLiteral("--create"))
        || arguments.has(QStringLiteral("-r")) || arguments.has(QStringLiteral("-u"))
        || arguments.has(QStringLiteral("--append")) || arguments.has(QStringLiteral("--update"));
    const bool extracts = arguments.has(QStringLiteral("-x")) || arguments.has(QStringLiteral("--extract"))
        || arguments.has(QStringLiteral("--get"));
    // These name files that tar opens itself, whether it packs or unpacks, so they are checked
    // before the two paths part.
    if (auto problem = readProblems(arguments.valuesOf({ "-T", "--files-from", "-X", "--exclude-from" }), context))
        return problem;
    if (creates) {
        // -C ~ . packs the home: what the operands name is read from the folders -C names.
        for (const ShellWord& folder : arguments.valuesOf({ "-C", "--directory" })) {
            // Asked before readProblem because a folder can be readable in itself and still hold a
            // key somewhere below.
            if (context.holdsSecrets(folder))
                return reasonOf(Kind::keyRead);
            if (auto problem = context.readProblem(folder))
                return problem;
            // Even a readable folder must belong to the project, since its content would be copied
            // into the archive.
            if (!context.withinProject(folder))
                return reasonOf(Kind::outsideProject);
        }
        for (const ShellWord& word : arguments.operands)
            if (context.holdsSecrets(word))
                return reasonOf(Kind::keyRead);
        if (auto problem = readProblems(arguments.operands, context))
            return problem;
        // "-" sends the archive to standard output and writes no file. Any other name must pass
        // the write check, whose own reason is returned.
        for (const ShellWord& archive : archives)
            if (archive.text != QLatin1String("-") && context.writeProblem(archive))
                return context.writeProblem(archive);
        return std::nullopt;
    }
    // From here on the archive is an input, for listing as for extracting.
    if (auto problem = readProblems(archives, context))
        return problem;
    // With -O or --to-stdout the members are printed, so no folder is written and none needs
    // checking.
    if (extracts && !arguments.has(QStringLiteral("-O")) && !arguments.has(QStringLiteral("--to-stdout"))) {
        return unpackProblem(arguments.valuesOf({ "-C", "--directory" }), context);
    }
    return std::nullopt;
}

FormProblem unzipProblem(const CommandForm& form, CommandContext& context)
{
    // No long options are accepted, so any of them ends in unknownCommand.
    const OptionSpec spec { QStringLiteral("oqnlvtjCLaXKUZ"), QStringLiteral("dxP"), {}, {}, false };
    const CommandArguments arguments = CommandArguments::read(form.args, spec);
    if (!arguments.ok || arguments.operands.isEmpty())
        return reasonOf(Kind::unknownCommand);
    // Only the first operand is a file on disk; the later ones name members inside the archive.
    if (auto problem = readProblems(arguments.operands.mid(0, 1), context))
        return problem;
    // Listing and testing write nothing, so the unpacking rules do not apply.
    if (arguments.has(QStringLiteral("-l")) || arguments.has(QStringLiteral("-t"))
        || arguments.has(QStringLiteral("-v")))
        return std::nullopt;
    return unpackProblem(arguments.valuesOf({ "-d" }), context);
}

// The first operand is the archive to write and the rest are what goes in, which is why the list
// is split at 1 throughout.
FormProblem zipProblem(const CommandForm& form, CommandContext& context)
{
    // -T and -TT are not among the letters; -TT names a command that zip would run to test the
    // archive.
    const OptionSpec spec { QStringLiteral("rqvj9876543210ugdmyDXF"), QStringLiteral("x"), {}, {}, false };
    const CommandArguments arguments = CommandArguments::read(form.args, spec);
    if (!arguments.ok || arguments.operands.isEmpty())
        return reasonOf(Kind::unknownCommand);
    // zip follows the links it meets in a tree unless -y keeps them as links.
    if (arguments.has(QStringLiteral("-r")) && !arguments.has(QStringLiteral("-y")))
        return reasonOf(Kind::outsideProject);
    // The search for secrets inside a folder comes first, so a key gives keyRead before the plain
    // read check.
    for (const ShellWord& word : arguments.operands.mid(1))
        if (context.holdsSecrets(word))
            return reasonOf(Kind::keyRead);
    if (auto problem = readProblems(arguments.operands.mid(1), context))
        return problem;
    // -m moves the files into the archive: they are deleted where they were.
    if (arguments.has(QStringLiteral("-m")))
        for (const ShellWord& word : arguments.operands.mid(1))
            if (!context.strictlyInside(word))
                return reasonOf(Kind::outsideProject);
    return writeProblems(arguments.operands.mid(0, 1), context);
}
} // namespace

// Must list the same names that problem() handles: its last branch takes whatever is left as zip.
bool covers(const QString& name)
{
    static const QSet<QString> names = { "curl", "wget", "tar", "unzip", "zip" };
    return names.contains(name);
}

// Expects a name that covers() accepts.
FormProblem problem(const CommandForm& form, CommandContext& context)
{
    if (form.name == QLatin1String("curl") || form.name == QLatin1String("wget")) {
        if (auto problem = carriedProblem(form)) {
            // The request already has a reason; this pass only sees whether a key is involved,
            // which is the graver one to show.
            for (const ShellWord& word : form.args) {
                ShellWord path = word;
                // Without an @, indexOf gives -1 and mid(0) keeps the whole word; "file=@a.txt"
                // gives "a.txt".
                path.text = word.text.mid(word.text.indexOf(QLatin1Char('@')) + 1);
                if (context.readProblem(path) == reasonOf(Kind::keyRead))
                    return reasonOf(Kind::keyRead);
            }
            return problem;
        }
        return form.name == QLatin1String("curl") ? curlProblem(form, context) : wgetProblem(form, context);
    }
    if (form.name == QLatin1String("tar"))
        return tarProblem(form, context);
    if (form.name == QLatin1String("unzip"))
        return unzipProblem(form, context);
    return zipProblem(form, context);
}
} // namespace DownloadForms
