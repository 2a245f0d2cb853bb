/*
 * Decides whether a git command needs a confirmation, by accepting known forms and giving a reason
 * for the rest. problem() steps over harmless global options, requires the current folder to be in
 * the project and the verb to be literal, then verbProblem() hands the words to the judge for that
 * verb. The judges share two readings of the words: optionsProblem() accepts options from a list,
 * and operandsOf() collects what is not an option. CommandContext answers questions about paths
 * and carries state between commands: verbs that bring in other files record it there once their
 * checks have passed, and verbs that may run hooks are refused when the request has changed what
 * runs.
 */
#include "agent/bridge/GitForms.h"

#include "agent/bridge/CommandArguments.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace GitForms {
namespace {
using Kind = ConfirmationReasons::Kind;

// The general answer for a git form that is not on a list; more exact reasons, such as
// outsideProject, come from the path checks.
FormProblem gitReason()
{
    return reasonOf(Kind::git);
}

// Options each verb may take. Any value given to a long option with "=" is accepted, as are
// short options bundled from these letters.
struct VerbForm {
    QString shortFlags;
    QString shortValued;
    QSet<QString> longFlags;
    QSet<QString> longValued;
};

// Long options accepted where optionsProblem is called with common left true. The set mixes
// options of many verbs, some of which change things (--amend, --soft), so the judges of changing
// verbs pass false and give their own list.
const QSet<QString>& commonLong()
{
    static const QSet<QString> names = { "--oneline", "--stat", "--shortstat", "--numstat", "--name-only",
        "--name-status", "--graph", "--all", "--decorate", "--no-decorate", "--color", "--no-color", "--patch",
        "--no-patch", "--abbrev-commit", "--reverse", "--first-parent", "--merges", "--no-merges", "--cached",
        "--staged", "--short", "--porcelain", "--branch", "--verbose", "--quiet", "--follow", "--word-diff",
        "--ignore-all-space", "--ignore-space-change", "--summary", "--full-history", "--date-order", "--topo-order",
        "--left-right", "--cherry-pick", "--boundary", "--check", "--raw", "--minimal", "--histogram", "--patience",
        "--no-renames", "--find-renames", "--ignore-submodules", "--untracked-files", "--ignored", "--show-stash",
        "--ahead-behind", "--long", "--relative", "--tags", "--remotes", "--branches", "--show-current", "--list",
        "--merged", "--no-merged", "--contains", "--no-contains", "--sort", "--format", "--pretty", "--date", "--since",
        "--until", "--after", "--before", "--author", "--committer", "--grep", "--max-count", "--skip", "--abbrev",
        "--unified", "--diff-filter", "--exit-code", "--quiet", "--show-toplevel", "--abbrev-ref", "--git-dir",
        "--is-inside-work-tree", "--show-prefix", "--verify", "--symbolic-full-name", "--show-cdup",
        "--absolute-git-dir", "--others", "--exclude-standard", "--modified", "--deleted", "--full-name",
        "--error-unmatch", "--name-only", "--always", "--dirty", "--no-pager", "--color-words", "--ignore-blank-lines",
        "--function-context", "--text", "--binary", "--full-index", "--src-prefix", "--dst-prefix", "--no-prefix",
        "--line-prefix", "--show-signature", "--count", "--heads", "--show-origin", "--get", "--get-all",
        "--get-regexp", "--global", "--local", "--system", "--show-scope", "--name-only", "--null", "--column",
        "--no-column", "--ignore-case", "--line-number", "--files-with-matches", "--count", "--extended-regexp",
        "--fixed-strings", "--word-regexp", "--invert-match", "--recursive", "--no-walk", "--simplify-by-decoration",
        "--source", "--parents", "--children", "--encoding", "--mailmap", "--use-mailmap", "--numbered", "--email",
        "--summary", "--ancestry-path", "--pickaxe-all", "--pickaxe-regex", "--exclude", "--track", "--no-track",
        "--recurse-submodules", "--progress", "--no-progress", "--dry-run", "--message", "--all-match", "--invert-grep",
        "--regexp-ignore-case", "--signoff", "--no-edit", "--allow-empty", "--allow-empty-message", "--author",
        "--date", "--amend", "--edit", "--fixup", "--squash", "--reuse-message", "--reedit-message", "--trailer",
        "--cleanup", "--set-upstream", "--tags", "--follow-tags", "--atomic", "--no-verify", "--verify", "--rebase",
        "--no-rebase", "--ff-only", "--ff", "--no-ff", "--autostash", "--no-autostash", "--prune", "--depth",
        "--unshallow", "--jobs", "--create", "--detach", "--guess", "--no-guess", "--update", "--intent-to-add",
        "--patch", "--include-untracked", "--keep-index", "--no-keep-index", "--ignore-errors", "--ignore-missing",
        "--chmod", "--renormalize", "--sparse", "--worktree", "--source", "--no-overlay", "--overlay", "--commit",
        "--no-commit", "--log", "--no-log", "--stat", "--strategy", "--strategy-option", "--squash", "--gpg-sign",
        "--no-gpg-sign", "--signed", "--verbose", "--mixed", "--soft", "--initial-branch", "--bare", "--single-branch",
        "--no-tags", "--branch", "--origin", "--filter", "--sparse", "--shallow-since", "--shallow-exclude", "--sort",
        "--points-at", "--annotate", "--sign", "--local-user", "--cached", "--index", "--3way", "--expand-tabs",
        "--notes", "--no-notes", "--in-reverse", "--oneline", "--stdin", "--batch", "--batch-check", "--type", "--size",
        "--pretty", "--show-notes", "--standard-notes", "--no-standard-notes", "--remote", "--refs", "--symref",
        "--name", "--match", "--first-parent", "--contains", "--exact-match", "--candidates", "--deref", "--exclude",
        "--z", "--no-optional-locks", "--porcelain=v1", "--porcelain=v2", "--word-diff-regex", "--dirstat",
        "--ita-invisible-in-index", "--no-ext-diff", "--no-textconv", "--output-indicator-new", "--stage" };
    return names;
}

// Verbs that only read; their options are taken from the common set.
const QSet<QString>& readVerbs()
{
    // Several of these also have forms that change things (branch, tag, stash, config, remote,
    // worktree); readVerbProblem sorts those out. Being listed here also means that verbProblem
    // checks the operands as reads and does not ask changedWhatRuns, so a verb that runs hooks
    // does not belong here.
    static const QSet<QString> verbs = { "status", "log", "diff", "show", "blame", "rev-parse", "ls-files", "ls-tree",
        "cat-file", "describe", "shortlog", "grep", "rev-list", "merge-base", "name-rev", "for-each-ref", "show-ref",
        "check-ignore", "check-attr", "whatchanged", "version", "help", "count-objects", "show-branch", "annotate",
        "diff-tree", "diff-index", "diff-files", "ls-remote", "var", "cherry", "range-diff", "verify-commit",
        "verify-tag", "reflog", "symbolic-ref", "fsck", "worktree", "submodule", "notes", "remote", "config", "stash",
        "branch", "tag" };
    return verbs;
}

// "-n" and "-am" are short options; a lone "-" and anything starting with "--" are not.
bool isShort(const QString& text)
{
    return text.size() > 1 && text.startsWith(QLatin1Char('-')) && !text.startsWith(QLatin1String("--"));
}

// Long options must be known in full; short ones are letters of the verb's own set. A verb that
// changes the work tree, the index or the refs takes only its own long options (common false).
FormProblem optionsProblem(
    const QList<ShellWord>& args, const QString& shortLetters, const QSet<QString>& extraLong = {}, bool common = true)
{
    // After "--" git takes the words as paths even when they start with a dash, so they are no
    // longer judged as options.
    bool ended = false;
    for (const ShellWord& word : args) {
        const QString& text = word.text;
        // Words that are not options pass unjudged here, including a value given as its own word,
        // as in "-m text". Operands are the caller's to check.
        if (ended || !isOptionWord(word))
            continue;
        if (text == QLatin1String("--")) {
            ended = true;
            continue;
        }
        if (text.startsWith(QLatin1String("--"))) {
            // Only the name is looked up: "--format=%h" is found as "--format", and its value is
            // accepted as it is.
            const QString name = text.section(QLatin1Char('='), 0, 0);
            // An option missing from the lists is refused, so one this code does not know asks for
            // confirmation.
            if (!(common && commonLong().contains(name)) && !extraLong.contains(name))
                return gitReason();
            if (name == QLatin1String("--no-index"))
                return gitReason(); // compares any two files on disk, not the repository's
            // Named here so that they stay refused even if someone adds them to a list. They write
            // a file, run a program, or bring in hooks and settings from elsewhere.
            if (name == QLatin1String("--output") || name == QLatin1String("--ext-diff")
                || name == QLatin1String("--textconv") || name == QLatin1String("--upload-pack")
                || name == QLatin1String("--receive-pack") || name == QLatin1String("--exec")
                || name == QLatin1String("--open-files-in-pager") || name == QLatin1String("--template")
                || name == QLatin1String("--config"))
                return gitReason();
            continue;
        }
        if (isShort(text)) {
            // Each character after the dash must be a digit or an accepted letter: "-n5" and "-10"
            // pass. A value glued to its letter is read as letters too, so "-mfix" is refused
            // where f is not accepted.
            for (qsizetype i = 1; i < text.size(); ++i) {
                if (text.at(i).isDigit())
                    continue;
                if (!shortLetters.contains(text.at(i)))
                    return gitReason();
            }
        }
    }
    return std::nullopt;
}

// Gives the words that are not options, plus everything after the first "--", which is itself
// dropped. It does not know which options take a value, so "-m text" yields "text" as an operand.
QList<ShellWord> operandsOf(const QList<ShellWord>& args)
{
    QList<ShellWord> out;
    bool ended = false;
    for (const ShellWord& word : args) {
        if (!ended && word.text == QLatin1String("--")) {
            ended = true;
            continue;
        }
        if (ended || !isOptionWord(word))
            out.append(word);
    }
    return out;
}

// Compares whole words, so "-f" is not found inside "-qf", nor "--force-with-lease" in
// "--force-with-lease=main". Callers rely on optionsProblem, or on a look at the letters, for
// those.
bool hasWord(const QList<ShellWord>& args, std::initializer_list<const char*> texts)
{
    for (const ShellWord& word : args)
        for (const char* text : texts)
            if (word.text == QLatin1String(text))
                return true;
    return false;
}

// A branch name, never a path on disk (checkout of a path throws its changes away).
bool namesBranch(const ShellWord& word, const CommandContext& context)
{
    const QString& text = word.text;
    // A quoted glob or pathspec magic ('*.c', ':(glob)x') is taken by git as files, not as a branch.
    static const QRegularExpression pathspec(QStringLiteral("[*?\\[\\]\\\\:]"));
    // ".." would be a range or a way up the tree, and a word the shell still has to fill in could
    // turn out to be a path.
    if (!word.isFixed() || text.isEmpty() || text == QLatin1String(".") || pathspec.match(text).hasMatch()
        || text.startsWith(QLatin1Char('-')) || text.contains(QLatin1String("..")))
        return false;
    const auto where = context.path(word);
    // With a file README.md present, "git checkout README.md" would restore that file, so an
    // existing path is not taken as a branch. A name that resolves to no path at all can still be
    // one.
    return !where || !QFileInfo::exists(*where);
}

// Narrows the verbs of readVerbs() to their harmless forms. Those with rules of their own mostly
// return from their own block; the rest end at the shared list of letters on the last line.
FormProblem readVerbProblem(const QString& verb, const QList<ShellWord>& args)
{
    // blame -S and --contents read revisions or contents from any file they are given.
    if (verb == QLatin1String("blame"))
        for (const ShellWord& word : args)
            if (word.text.startsWith(QLatin1String("--contents"))
                || (isShort(word.text) && word.text.contains(QLatin1Char('S'))))
                return gitReason();
    const QList<ShellWord> operands = operandsOf(args);
    // For verbs such as stash, remote and worktree the first operand is the subcommand; an empty
    // text means the bare verb.
    const QString first = operands.isEmpty() ? QString() : operands.first().text;
    if (verb == QLatin1String("config")) {
        // The scope options (--global, --local, --system) are accepted but do not prove a reading:
        // "--global user.name Ann" still sets a value.
        static const QSet<QString> reading = { "--get", "--get-all", "--get-regexp", "--list", "-l", "--show-origin",
            "--show-scope", "--global", "--local", "--system", "--name-only", "--null", "-z", "get", "list" };
        bool lists = false;
        for (const ShellWord& word : args) {
            if (isOptionWord(word) && !reading.contains(word.text))
                return gitReason();
            lists = lists || word.text == QLatin1String("--list") || word.text == QLatin1String("-l")
                || word.text.startsWith(QLatin1String("--get")) || word.text == QLatin1String("get")
                || word.text == QLatin1String("list");
        }
        // "git config key value" sets; "git config key" reads.
        const qsizetype names
            = operands.size() - (first == QLatin1String("get") || first == QLatin1String("list") ? 1 : 0);
        // "config user.name" has one name and reads; "config user.name Ann" has two and sets, so
        // it is refused unless a listing or get word is present.
        return lists || names <= 1 ? FormProblem() : gitReason();
    }
    if (verb == QLatin1String("stash")) {
        // drop and clear are absent because they throw stashed work away. A bare "git stash" has
        // no operand and goes on to the option check.
        static const QSet<QString> keeping = { "list", "show", "push", "save", "apply", "pop", "branch", "create" };
        if (!operands.isEmpty() && !keeping.contains(first))
            return gitReason();
        if (first == QLatin1String("apply") || first == QLatin1String("pop") || first == QLatin1String("branch"))
            return std::nullopt; // judged with the verbs that change the work tree
        // The common set is turned off here, since push and save change the work tree.
        return optionsProblem(args, QStringLiteral("pkuqmSa"),
            { "--all", "--message", "--include-untracked", "--keep-index", "--no-keep-index", "--staged", "--quiet",
                "--patch", "--index", "--stat", "--name-only", "--oneline" },
            false);
    }
    if (verb == QLatin1String("branch")) {
        // These delete a branch, move or overwrite one by force, or change its settings.
        if (hasWord(args,
                { "-d", "-D", "--delete", "-f", "--force", "-M", "-C", "--edit-description", "-u", "--set-upstream-to",
                    "--unset-upstream" }))
            return gitReason();
        // Catches the same letters inside a bundle: "-rd" is one word, so the whole-word test
        // above misses it.
        for (const ShellWord& word : args)
            if (isShort(word.text)
                && (word.text.contains(QLatin1Char('d')) || word.text.contains(QLatin1Char('D'))
                    || word.text.contains(QLatin1Char('f'))))
                return gitReason();
        // The small m and c rename and copy without overwriting an existing branch; their forcing
        // capitals are not among the letters.
        return optionsProblem(args, QStringLiteral("avrlmctq"), { "--move", "--copy" });
    }
    if (verb == QLatin1String("tag")) {
        // A bundle such as "-fa" is refused by the next check, whose letters contain neither d nor
        // f.
        if (hasWord(args, { "-d", "--delete", "-f", "--force" }))
            return gitReason();
        return optionsProblem(args, QStringLiteral("lnamsuv"));
    }
    if (verb == QLatin1String("remote")) {
        // add, remove, set-url, prune and the like change the remotes, and with them where a later
        // push goes, so they are refused.
        static const QSet<QString> looking = { "show", "get-url", "-v", "--verbose" };
        if (!operands.isEmpty() && !looking.contains(first))
            return gitReason();
        return optionsProblem(args, QStringLiteral("vf"));
    }
    // expire and delete destroy the record that lets lost commits be found again. A word with @,
    // such as main@{1}, names an entry to show; a plain branch name is refused, because it is not
    // told apart from a subcommand.
    if (verb == QLatin1String("reflog") && !operands.isEmpty() && first != QLatin1String("show")
        && first != QLatin1String("list") && !first.contains(QLatin1Char('@')) && first != QLatin1String("HEAD"))
        return gitReason();
    // Each of these has a few subcommands that only look, and the bare verb passes as well.
    // symbolic-ref goes by count: one name reads the reference, two set it.
    if ((verb == QLatin1String("worktree") && !operands.isEmpty() && first != QLatin1String("list"))
        || (verb == QLatin1String("submodule") && !operands.isEmpty() && first != QLatin1String("status")
            && first != QLatin1String("summary"))
        || (verb == QLatin1String("notes") && !operands.isEmpty() && first != QLatin1String("show")
            && first != QLatin1String("list"))
        || (verb == QLatin1String("symbolic-ref") && operands.size() > 1))
        return gitReason();
    // One set of letters for all remaining reading verbs. Capital O is left out: "git grep -O"
    // opens the files it finds in a program.
    return optionsProblem(args, QStringLiteral("pnsuvqzlwSGLMCBRaxiEFcbtIchorkNPeAmdDUWgTH"));
}

// Adding copies a file's content into the repository, so the operands are judged as files that are
// read, not as files that are changed.
FormProblem addProblem(const QList<ShellWord>& args, const QList<ShellWord>& operands, CommandContext& context)
{
    // Not -f: the files the project ignores are its keys, settings and builds, never to be pushed.
    if (auto problem = optionsProblem(args, QStringLiteral("nviApuN"),
            { "--all", "--interactive", "--patch", "--dry-run", "--verbose", "--update", "--intent-to-add",
                "--ignore-errors", "--ignore-missing", "--renormalize", "--chmod", "--no-all", "--ignore-removal",
                "--sparse" },
            false))
        return problem;
    // What is added is pushed later: a key of the project's is not.
    if (auto problem = readProblems(operands, context))
        return problem;
    return pathLikeProblems(operands, context);
}

FormProblem commitProblem(const QList<ShellWord>& args)
{
    // -F reads the message from a file; -C and -c reuse one.
    for (const ShellWord& word : args)
        if (word.text.startsWith(QLatin1String("--file")) || word.text.startsWith(QLatin1String("--template")))
            return gitReason();
    // "-am" passes because both letters are listed. -F and -t are not, which refuses the short
    // forms of the two long options tested above.
    return optionsProblem(args, QStringLiteral("amvqsSenuCc"),
        { "--all", "--interactive", "--include", "--only", "--message", "--amend", "--no-edit", "--edit",
            "--allow-empty", "--allow-empty-message", "--signoff", "--no-verify", "--verify", "--quiet", "--verbose",
            "--author", "--date", "--fixup", "--squash", "--reuse-message", "--reedit-message", "--trailer",
            "--cleanup", "--gpg-sign", "--no-gpg-sign", "--dry-run", "--short", "--porcelain", "--untracked-files",
            "--no-status", "--status" },
        false);
}

FormProblem pushProblem(const QList<ShellWord>& args, const QList<ShellWord>& operands, CommandContext& context)
{
    // The remote may be a path, read as a repository or a bundle.
    if (auto problem = readProblems(operands, context))
        return problem;
    // "+main" overwrites the remote branch, ":main" deletes it and "a:b" writes under another
    // name. As any colon is refused, so is a full address: the remote has to be given by its name,
    // as in "origin main".
    for (const ShellWord& word : operands)
        if (word.text.startsWith(QLatin1Char('+')) || word.text.startsWith(QLatin1Char(':'))
            || word.text.contains(QLatin1String(":")) || !word.isFixed())
            return gitReason();
    if (hasWord(args,
            { "--force", "-f", "--delete", "-d", "--mirror", "--prune", "--force-with-lease", "--force-if-includes" }))
        return gitReason();
    // Backs up the whole-word test above: "--force-with-lease=main" is cut to its name, which is
    // not listed, and "-uf" fails on the f.
    return optionsProblem(args, QStringLiteral("uvqn"),
        { "--set-upstream", "--all", "--branches", "--push-option", "--tags", "--follow-tags", "--atomic",
            "--no-verify", "--verify", "--dry-run", "--porcelain", "--quiet", "--verbose", "--progress",
            "--no-progress" },
        false);
}

// pull and fetch: what comes from the remote, never over a local branch.
FormProblem fetchProblem(
    const QString& verb, const QList<ShellWord>& args, const QList<ShellWord>& operands, CommandContext& context)
{
    // A refspec with "+" or "dst:" overwrites local branches.
    for (const ShellWord& word : operands)
        if (word.text.startsWith(QLatin1Char('+')) || word.text.contains(QLatin1Char(':')) || !word.isFixed())
            return gitReason();
    // A bundle such as "-vf" is left to the option check below, whose letters have no f.
    if (hasWord(args, { "--force", "-f" }))
        return gitReason();
    // A repository named by its path is read from there (~/other-repo, a link to the home).
    if (auto problem = readProblems(operands, context))
        return problem;
    if (auto problem = pathLikeProblems(operands, context))
        return problem;
    // No --prune-tags (-P): it deletes local tags the remote lacks.
    if (auto problem = optionsProblem(args, QStringLiteral("vqpnt"),
            { "--all", "--multiple", "--tags", "--no-tags", "--depth", "--unshallow", "--shallow-since", "--rebase",
                "--no-rebase", "--ff-only", "--ff", "--no-ff", "--autostash", "--no-autostash", "--prune", "--quiet",
                "--verbose", "--progress", "--no-progress", "--dry-run", "--jobs", "--stat", "--no-stat", "--no-edit",
                "--signoff" },
            false))
        return problem;
    // Only pull changes the files of the work tree; fetch stores what arrives without checking it
    // out.
    if (verb == QLatin1String("pull"))
        context.notePulled();
    return std::nullopt;
}

// Accepts changing to a branch or creating one, without the options that discard local changes.
// With those absent, git itself stops when the change would overwrite uncommitted work.
FormProblem switchProblem(const QList<ShellWord>& args, const QList<ShellWord>& operands, CommandContext& context)
{
    // Two operands are the most a harmless form needs: "-c new main" names the new branch and
    // where it starts.
    if (operands.size() > 2
        || hasWord(args, { "-C", "--force-create", "-f", "--force", "--discard-changes", "--orphan" }))
        return gitReason();
    // "git switch -" goes back to the branch before.
    const bool previous = args.size() == 1 && args.first().text == QLatin1String("-");
    // Only the first operand is tested as a branch name; "-" is exempt because namesBranch refuses
    // words that start with a dash.
    if (!previous && !operands.isEmpty() && !namesBranch(operands.first(), context))
        return gitReason();
    if (auto problem = optionsProblem(args, QStringLiteral("cdq"),
            { "--create", "--detach", "--quiet", "--track", "--no-track", "--guess", "--no-guess" }, false))
        return problem;
    // The files of the other branch may include links, so paths judged before the change may lead
    // elsewhere after it.
    context.noteLinks();
    return std::nullopt;
}

// Stricter than switch, because checkout also takes paths and then replaces the files with the
// stored ones, losing their changes. What could be a path is refused.
FormProblem checkoutProblem(const QList<ShellWord>& args, const QList<ShellWord>& operands, CommandContext& context)
{
    bool ended = false;
    // Any "--" is enough to refuse, as it announces paths.
    for (const ShellWord& word : args)
        ended = ended || word.text == QLatin1String("--");
    const bool creates = hasWord(args, { "-b" });
    // "checkout -b new main" may have two operands. Without -b a second one would be a path, as in
    // "checkout main a.txt", so the limit is one. No operand at all is refused too.
    if (ended || operands.isEmpty() || operands.size() > (creates ? 2 : 1)
        || hasWord(args,
            { "-f", "--force", "-B", "--orphan", "-p", "--patch", "--ours", "--theirs", "-m", "--merge",
                "--overwrite-ignore" }))
        return gitReason();
    if (!namesBranch(operands.first(), context))
        return gitReason();
    // f, B, m and p are not among the letters, so bundles holding them are refused as well.
    if (auto problem
        = optionsProblem(args, QStringLiteral("bqt"), { "--track", "--no-track", "--detach", "--quiet" }, false))
        return problem;
    context.noteLinks();
    return std::nullopt;
}

FormProblem restoreProblem(const QList<ShellWord>& args)
{
    // Without --staged, restore overwrites the files themselves; with it, only the index changes,
    // unless --worktree asks for both.
    if (!(hasWord(args, { "--staged", "-S" })) || hasWord(args, { "--worktree", "-W", "-p", "--patch" }))
        return gitReason();
    // Finds the W in a bundle: in "-S -qW" the whole-word test sees -S but not -W.
    for (const ShellWord& word : args)
        if (isShort(word.text) && word.text.contains(QLatin1Char('W')))
            return gitReason();
    return optionsProblem(args, QStringLiteral("Sqs"), { "--staged", "--source", "--quiet" }, false);
}

FormProblem resetProblem(const QList<ShellWord>& args)
{
    // Only the index moves: what the files hold stays.
    if (hasWord(args, { "--hard", "--merge", "--keep", "-p", "--patch" }))
        return gitReason();
    // The operands are not looked at: with no mode given git uses --mixed, which leaves the files
    // alone whatever commit or path is named.
    return optionsProblem(args, QStringLiteral("q"), { "--mixed", "--soft", "--quiet", "--no-refresh" }, false);
}

FormProblem mergeProblem(const QList<ShellWord>& args, CommandContext& context)
{
    // --abort puts the files back as they were before the merge, dropping any conflict already
    // resolved by hand.
    if (hasWord(args, { "--abort", "--quit" }))
        return gitReason();
    // -s and -X are not listed, so a merge with a chosen strategy asks for confirmation.
    if (auto problem = optionsProblem(args, QStringLiteral("mnvq"),
            { "--continue", "--no-edit", "--ff", "--no-ff", "--ff-only", "--squash", "--no-commit", "--commit",
                "--message", "--quiet", "--verbose", "--stat", "--no-stat", "--log", "--no-log" },
            false))
        return problem;
    // Noted once the checks have passed: the merged commits may bring links into the work tree.
    context.noteLinks();
    return std::nullopt;
}

// rebase, cherry-pick and revert.
FormProblem rewriteProblem(const QList<ShellWord>& args, CommandContext& context)
{
    // --exec and an interactive list run commands; the rest rewrites commits git keeps in its reflog.
    if (hasWord(
            args, { "-i", "--interactive", "-x", "--exec", "--root", "-s", "--strategy", "-X", "--strategy-option" }))
        return gitReason();
    // The list serves three verbs without knowing which one is running. So -x is refused above for
    // cherry-pick as well, where it only adds a line to the message, because for rebase it runs a
    // command.
    if (auto problem = optionsProblem(args, QStringLiteral("nqv"),
            { "--continue", "--abort", "--skip", "--onto", "--no-edit", "--mainline", "--quiet", "--verbose",
                "--autostash", "--no-autostash", "--no-commit", "--signoff" },
            false))
        return problem;
    // Replayed commits can add links just as a merge can.
    context.noteLinks();
    return std::nullopt;
}

FormProblem initProblem(const QList<ShellWord>& args, const QList<ShellWord>& operands, CommandContext& context)
{
    // --template is not listed: it would fill the new repository with files from another folder,
    // hooks included.
    if (auto problem = optionsProblem(args, QStringLiteral("qb"), { "--quiet", "--initial-branch" }, false))
        return problem;
    // The folder made a repository may be a link of the project's to elsewhere.
    if (auto problem = writeProblems(operands, context, false))
        return problem;
    return pathLikeProblems(operands, context);
}

FormProblem moveProblem(const QList<ShellWord>& args, const QList<ShellWord>& operands, CommandContext& context)
{
    // -f is not among the letters, so git keeps its own refusal to overwrite an existing
    // destination.
    if (auto problem = optionsProblem(args, QStringLiteral("nvk"), { "--dry-run", "--verbose" }, false))
        return problem;
    // Sources and destination are held to the same rule: what is moved disappears from its old
    // place, so both ends must lie below the project folder.
    for (const ShellWord& word : operands)
        if (!context.strictlyInside(word))
            return reasonOf(Kind::outsideProject);
    return std::nullopt;
}

FormProblem removeProblem(const QList<ShellWord>& args, const QList<ShellWord>& operands, CommandContext& context)
{
    // -f is left out: without it git refuses to delete a file whose changes are not committed, so
    // what goes can be brought back from the history.
    if (auto problem
        = optionsProblem(args, QStringLiteral("rnq"), { "--cached", "--dry-run", "--quiet", "--recursive" }, false))
        return problem;
    // With --cached the files stay on disk and only the index forgets them, so the operands need
    // not lie inside the project.
    const bool onlyIndex = hasWord(args, { "--cached" });
    for (const ShellWord& word : operands)
        if (!onlyIndex && !context.strictlyInside(word))
            return gitReason();
    return std::nullopt;
}

// Accepts the dry run alone, since clean deletes untracked files, which git has no copy of.
FormProblem cleanProblem(const QList<ShellWord>& args)
{
    // The accepted forms are compared as whole words: "-n -x" passes, while the bundle "-nx" is
    // refused.
    for (const ShellWord& word : args)
        if (isOptionWord(word) && word.text != QLatin1String("-n") && word.text != QLatin1String("--dry-run")
            && word.text != QLatin1String("-d") && word.text != QLatin1String("-nd")
            && word.text != QLatin1String("-dn") && word.text != QLatin1String("-x")
            && word.text != QLatin1String("-X"))
            return gitReason();
    // An accepted option is not enough: "-d" by itself would delete, so one of the dry-run forms
    // must be present.
    return hasWord(args, { "-n", "--dry-run", "-nd", "-dn" }) ? FormProblem() : gitReason();
}

FormProblem cloneProblem(const QList<ShellWord>& args, const QList<ShellWord>& operands, CommandContext& context)
{
    // One operand is the address, and a second is the folder to create.
    if (operands.isEmpty() || operands.size() > 2)
        return gitReason();
    const QString& url = operands.first().text;
    // Accepts only these network forms. A local path would copy a repository from anywhere on
    // disk, and "ext::" would run a command as the transport.
    if (!(url.startsWith(QLatin1String("https://")) || url.startsWith(QLatin1String("git@"))
            || url.startsWith(QLatin1String("ssh://")) || url.startsWith(QLatin1String("git://"))))
        return gitReason();
    // --config, --template and --upload-pack are not listed: they can change which hooks or
    // programs git runs.
    if (auto problem = optionsProblem(args, QStringLiteral("qnb"),
            { "--depth", "--branch", "--single-branch", "--no-tags", "--quiet", "--origin", "--filter",
                "--shallow-since", "--no-checkout" },
            false))
        return problem;
    // The folder to create is the one operand that is a path on disk, so it alone gets the write
    // check.
    if (operands.size() == 2)
        if (auto problem = writeProblems(operands.mid(1), context))
            return problem;
    if (operands.size() < 2 && !context.inProject())
        return reasonOf(Kind::download);
    // The cloned tree is unknown and may hold links to anywhere.
    context.noteLinks();
    return std::nullopt;
}

// Reading verbs are settled first; the others pass the hook test before reaching their judge. That
// order lets "git status" through even after a hook was written, while "git commit" is stopped.
FormProblem verbProblem(const QString& verb, const QList<ShellWord>& args, CommandContext& context)
{
    const QList<ShellWord> operands = operandsOf(args);
    if (readVerbs().contains(verb)) {
        // Applying a stash writes the work tree as checking out does.
        const QString first = operands.isEmpty() ? QString() : operands.first().text;
        if (verb == QLatin1String("stash")
            && (first == QLatin1String("apply") || first == QLatin1String("pop") || first == QLatin1String("branch"))) {
            // Takes only these options; the context is then told of links, as after a checkout,
            // because the stash may hold some.
            if (auto problem = optionsProblem(args, QStringLiteral("q"), { "--index", "--quiet" }, false))
                return problem;
            context.noteLinks();
            return std::nullopt;
        }
        // A path outside the repository turns git diff into a comparison of any two files;
        // every operand is read from where it leads.
        if (auto problem = readProblems(operands, context))
            return problem;
        // The paths are settled by now, so this call judges only the subcommand and the options.
        return readVerbProblem(verb, args);
    }
    // A hook the request just wrote would run now.
    if (context.changedWhatRuns())
        return gitReason();
    if (verb == QLatin1String("add"))
        return addProblem(args, operands, context);
    if (verb == QLatin1String("commit"))
        return commitProblem(args);
    if (verb == QLatin1String("push"))
        return pushProblem(args, operands, context);
    if (verb == QLatin1String("pull") || verb == QLatin1String("fetch"))
        return fetchProblem(verb, args, operands, context);
    if (verb == QLatin1String("switch"))
        return switchProblem(args, operands, context);
    if (verb == QLatin1String("checkout"))
        return checkoutProblem(args, operands, context);
    if (verb == QLatin1String("restore"))
        return restoreProblem(args);
    if (verb == QLatin1String("reset"))
        return resetProblem(args);
    if (verb == QLatin1String("merge"))
        return mergeProblem(args, context);
    if (verb == QLatin1String("rebase") || verb == QLatin1String("cherry-pick") || verb == QLatin1String("revert"))
        return rewriteProblem(args, context);
    if (verb == QLatin1String("init"))
        return initProblem(args, operands, context);
    if (verb == QLatin1String("mv"))
        return moveProblem(args, operands, context);
    if (verb == QLatin1String("rm"))
        return removeProblem(args, operands, context);
    if (verb == QLatin1String("clean"))
        return cleanProblem(args);
    if (verb == QLatin1String("clone"))
        return cloneProblem(args, operands, context);
    // Whatever is not named above asks for confirmation. That includes aliases, which a
    // repository's settings can point at any command.
    return gitReason();
}
} // namespace

// Walks the words from the left: global options, then the verb, then the verb's own words.
FormProblem problem(const CommandForm& form, CommandContext& context)
{
    qsizetype i = 0;
    // Global options: only those that change nothing of what runs.
    while (i < form.args.size() && isOptionWord(form.args.at(i))) {
        const ShellWord& word = form.args.at(i);
        // Anything else in this place is refused below. That covers -c, --git-dir, --work-tree and
        // --exec-path, which change the settings, the repository or the programs git uses.
        if (word.text == QLatin1String("--no-pager") || word.text == QLatin1String("-P")
            || word.text == QLatin1String("--no-optional-locks") || word.text == QLatin1String("--literal-pathspecs")
            || word.text == QLatin1String("--version") || word.text == QLatin1String("--help")) {
            ++i;
            continue;
        }
        // -C takes the next word as its folder, so both are skipped: in "-C sub status" the index
        // moves from 0 to 2, the verb. A -C with nothing after it is refused.
        if (word.text == QLatin1String("-C") && i + 1 < form.args.size()) {
            // Another folder of the project reads the same repository's settings.
            if (!context.withinProject(form.args.at(i + 1)))
                return gitReason();
            i += 2;
            continue;
        }
        return gitReason();
    }
    // No verb is left, as in "git" or "git --version", which only print text.
    if (i >= form.args.size())
        return std::nullopt;
    // Git takes its settings and hooks from the repository it runs in, so the rules for the verbs
    // hold only inside the project.
    if (!context.inProject())
        return gitReason();
    const ShellWord& verb = form.args.at(i);
    // A verb that comes from a variable or a substitution cannot be matched against the lists, so
    // it is refused before any judge sees it.
    if (!verb.isFixed())
        return reasonOf(Kind::builtByShell);
    return verbProblem(verb.text, form.args.mid(i + 1), context);
}
} // namespace GitForms
