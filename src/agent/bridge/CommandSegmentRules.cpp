/*
 * Matches one segment of a shell command against known destructive forms and returns the reason to
 * ask, or nothing when no rule applies. The text passes from broad to detailed steps: a table of
 * word sequences looked for anywhere in the segment, patterns for single commands, rules on the
 * command's own name and options, and last the paths it writes, which WriteTargets judges. The
 * first reason found ends the search, so the order of the steps also decides which sentence comes
 * back. The command inside a find -exec goes through the same chain again. Table words are
 * compared exactly and stand in lower case, so -D or -F is met only when the text arrives lowered.
 */
#include "agent/bridge/CommandSegmentRules.h"

#include "agent/bridge/WriteTargets.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace CommandSegmentRules {
namespace {
// One row of the table: the words must occur in this order as whole words, with anything between
// them, and the reason is handed back as it stands.
struct Rule {
    QStringList words;
    QString reason;
};

const QList<Rule>& destructiveRules()
{
    // The first matching row wins, so a row placed earlier decides the sentence when two would
    // fit. Words need not be neighbours or come first: "gh api -x delete repos/a" meets gh, api,
    // delete. A word that ends in "=" matches with its value glued on, so "if=" is found in "dd
    // if=/dev/zero". SQL inside an argument is met as well, because a quote mark counts as a
    // word's edge.
    static const QList<Rule> rules = {
        { { "sudo" }, QStringLiteral("gira come amministratore (sudo)") },
        { { "mkfs" }, QStringLiteral("formatta un disco (mkfs)") },
        { { "killall" }, QStringLiteral("chiude di forza dei processi (killall)") },
        { { "shred" }, QStringLiteral("sovrascrive un file per renderlo irrecuperabile (shred)") },
        { { "npm", "publish" }, QStringLiteral("pubblica un pacchetto npm — pubblico e non si ritira") },
        { { "kubectl", "delete" }, QStringLiteral("cancella risorse su Kubernetes") },
        { { "terraform", "apply" }, QStringLiteral("applica un piano Terraform all'infrastruttura vera") },
        { { "terraform", "destroy" }, QStringLiteral("distrugge l'infrastruttura Terraform") },
        { { "git", "reset", "--hard" }, QStringLiteral("butta via le modifiche non committate (git reset --hard)") },
        { { "git", "branch", "-d" }, QStringLiteral("cancella un ramo git (branch -D)") },
        { { "git", "checkout", "--" }, QStringLiteral("ripristina file scartando il lavoro (git checkout --)") },
        { { "drop", "table" }, QStringLiteral("cancella una tabella del database") },
        { { "drop", "database" }, QStringLiteral("cancella un intero database") },
        { { "truncate" }, QStringLiteral("svuota (truncate)") },
        { { "launchctl", "unload" }, QStringLiteral("scarica un servizio di sistema (launchctl unload)") },
        { { "defaults", "delete" }, QStringLiteral("cancella preferenze di sistema (defaults delete)") },
        { { "dd", "if=" }, QStringLiteral("scrive a basso livello su un dispositivo (dd)") },
        { { "wrangler", "deploy" }, QStringLiteral("manda in produzione su Cloudflare (wrangler deploy)") },
        { { "dd", "of=" }, QStringLiteral("scrive a basso livello su un dispositivo (dd)") },
        { { "wipefs" }, QStringLiteral("cancella le firme di un disco: partizioni e dati spariscono (wipefs)") },
        { { "blkdiscard" }, QStringLiteral("cancella il contenuto di un disco (blkdiscard)") },
        { { "mkswap" }, QStringLiteral("formatta un disco (mkswap)") },
        { { "fdisk" }, QStringLiteral("cambia le partizioni di un disco (fdisk, parted)") },
        { { "sfdisk" }, QStringLiteral("cambia le partizioni di un disco (fdisk, parted)") },
        { { "sgdisk" }, QStringLiteral("cambia le partizioni di un disco (fdisk, parted)") },
        { { "gdisk" }, QStringLiteral("cambia le partizioni di un disco (fdisk, parted)") },
        { { "parted" }, QStringLiteral("cambia le partizioni di un disco (fdisk, parted)") },
        { { "unlink" }, QStringLiteral("cancella un file (unlink)") },
        { { "pkill" }, QStringLiteral("chiude di forza dei processi (pkill)") },
        { { "loginctl", "terminate" }, QStringLiteral("chiude di forza dei processi (loginctl)") },
        { { "loginctl", "kill" }, QStringLiteral("chiude di forza dei processi (loginctl)") },
        { { "shutdown" }, QStringLiteral("spegne o riavvia il computer (shutdown, reboot)") },
        { { "reboot" }, QStringLiteral("spegne o riavvia il computer (shutdown, reboot)") },
        { { "poweroff" }, QStringLiteral("spegne o riavvia il computer (shutdown, reboot)") },
        { { "halt" }, QStringLiteral("spegne o riavvia il computer (shutdown, reboot)") },
        { { "telinit" }, QStringLiteral("spegne o riavvia il computer (shutdown, reboot)") },
        { { "systemctl", "suspend" }, QStringLiteral("spegne o riavvia il computer (shutdown, reboot)") },
        { { "systemctl", "hibernate" }, QStringLiteral("spegne o riavvia il computer (shutdown, reboot)") },
        { { "systemctl", "stop" }, QStringLiteral("ferma o disattiva un servizio (systemctl stop/disable)") },
        { { "systemctl", "disable" }, QStringLiteral("ferma o disattiva un servizio (systemctl stop/disable)") },
        { { "systemctl", "mask" }, QStringLiteral("ferma o disattiva un servizio (systemctl stop/disable)") },
        { { "systemctl", "kill" }, QStringLiteral("ferma o disattiva un servizio (systemctl stop/disable)") },
        { { "systemctl", "isolate" }, QStringLiteral("ferma o disattiva un servizio (systemctl stop/disable)") },
        { { "git", "stash", "clear" }, QStringLiteral("cancella il lavoro messo da parte (git stash clear/drop)") },
        { { "git", "stash", "drop" }, QStringLiteral("cancella il lavoro messo da parte (git stash clear/drop)") },
        { { "git", "filter-branch" }, QStringLiteral("riscrive tutta la storia del repository (git filter-branch)") },
        { { "git", "filter-repo" }, QStringLiteral("riscrive tutta la storia del repository (git filter-branch)") },
        { { "git", "reflog", "expire" }, QStringLiteral("cancella la storia di recupero di git (reflog expire)") },
        { { "git", "update-ref", "-d" }, QStringLiteral("cancella un riferimento git (update-ref -d)") },
        { { "helm", "uninstall" }, QStringLiteral("disinstalla un'applicazione dal cluster (helm uninstall)") },
        { { "helm", "delete" }, QStringLiteral("disinstalla un'applicazione dal cluster (helm uninstall)") },
        { { "npm", "unpublish" }, QStringLiteral("ritira un pacchetto npm pubblicato (npm unpublish)") },
        { { "npm", "deprecate" }, QStringLiteral("ritira un pacchetto npm pubblicato (npm unpublish)") },
        { { "cargo", "publish" }, QStringLiteral("pubblica un pacchetto — pubblico e non si ritira") },
        { { "cargo", "yank" }, QStringLiteral("pubblica un pacchetto — pubblico e non si ritira") },
        { { "yarn", "publish" }, QStringLiteral("pubblica un pacchetto — pubblico e non si ritira") },
        { { "pnpm", "publish" }, QStringLiteral("pubblica un pacchetto — pubblico e non si ritira") },
        { { "bun", "publish" }, QStringLiteral("pubblica un pacchetto — pubblico e non si ritira") },
        { { "poetry", "publish" }, QStringLiteral("pubblica un pacchetto — pubblico e non si ritira") },
        { { "uv", "publish" }, QStringLiteral("pubblica un pacchetto — pubblico e non si ritira") },
        { { "twine", "upload" }, QStringLiteral("pubblica un pacchetto — pubblico e non si ritira") },
        { { "gem", "push" }, QStringLiteral("pubblica un pacchetto — pubblico e non si ritira") },
        { { "gem", "yank" }, QStringLiteral("pubblica un pacchetto — pubblico e non si ritira") },
        { { "dotnet", "nuget", "push" }, QStringLiteral("pubblica un pacchetto — pubblico e non si ritira") },
        { { "mvn", "deploy" }, QStringLiteral("pubblica un pacchetto — pubblico e non si ritira") },
        { { "gh", "repo", "delete" }, QStringLiteral("cancella un repository o una release (gh repo delete)") },
        { { "gh", "release", "delete" }, QStringLiteral("cancella un repository o una release (gh repo delete)") },
        { { "glab", "repo", "delete" }, QStringLiteral("cancella un repository o una release (gh repo delete)") },
        { { "gh", "api", "delete" }, QStringLiteral("manda una richiesta DELETE a un server") },
        { { "curl", "-x", "delete" }, QStringLiteral("manda una richiesta DELETE a un server") },
        { { "curl", "--request", "delete" }, QStringLiteral("manda una richiesta DELETE a un server") },
        { { "http", "delete" }, QStringLiteral("manda una richiesta DELETE a un server") },
        { { "drop", "index" }, QStringLiteral("cancella un oggetto del database (DROP)") },
        { { "drop", "view" }, QStringLiteral("cancella un oggetto del database (DROP)") },
        { { "drop", "schema" }, QStringLiteral("cancella un intero database") },
    };
    return rules;
}

// Words that only introduce another command, among them the shell keywords a segment can begin
// with. commandWords drops them so that the rules see the command that really runs. A name added
// here is no longer seen as a head by any rule built on commandWords.
const QSet<QString>& commandWrappers()
{
    static const QSet<QString> wrappers = { "sudo", "doas", "command", "builtin", "exec", "nohup", "time", "nice",
        "stdbuf", "env", "xargs", "eval", "then", "else", "do", "!" };
    return wrappers;
}

const QString reasonPushForce = QStringLiteral("riscrive la storia del ramo remoto (git push --force)");
const QString reasonPushRefspec = QStringLiteral("riscrive la storia del ramo remoto (refspec «+ramo» = force)");
const QString reasonFindDelete = QStringLiteral("cancella tutto quello che trova (find … -delete)");
const QString reasonFindExec = QStringLiteral("esegue un comando su ogni file trovato (find … -exec)");
const QString reasonGitClean = QStringLiteral("cancella i file non tracciati (git clean -f)");
const QString reasonD1 = QStringLiteral("esegue SQL sul database D1 in produzione (--remote)");
const QString reasonChmod = QStringLiteral("apre a tutti un intero albero di file (chmod -R 777)");
const QString reasonRm
    = QStringLiteral("cancella file in modo ricorsivo/forzato (rm) fuori da una cartella temporanea");
const QString reasonRmOutside = QStringLiteral("cancella file fuori dalla cartella del progetto (rm)");
const QString reasonRecursiveOwner
    = QStringLiteral("cambia permessi o proprietario di un intero albero di file (chmod/chown -R)");
const QString reasonPushDelete = QStringLiteral("cancella un ramo del remoto (git push --delete, «:ramo»)");
const QString reasonPushMirror = QStringLiteral("riscrive il remoto per intero (git push --mirror/--prune)");
const QString reasonCheckout = QStringLiteral("ripristina file scartando il lavoro (git checkout ., git restore)");
const QString reasonRsync = QStringLiteral("cancella i file che mancano all'origine (rsync --delete)");
const QString reasonContainers = QStringLiteral("cancella container, immagini o volumi (docker rm, prune)");
const QString reasonCloud = QStringLiteral("cancella risorse nel cloud o su un server remoto");
const QString reasonFirewall = QStringLiteral("cancella o apre le regole del firewall (iptables -F)");
const QString reasonCrontab = QStringLiteral("cancella o sostituisce le attività pianificate (crontab)");
const QString reasonKillAll = QStringLiteral("chiude di forza tutti i processi (kill -1)");
const QString reasonEmptyFile = QStringLiteral("svuota un file (: > file)");
const QString reasonMoveOut = QStringLiteral("sposta via file fuori dalla cartella del progetto (mv)");
const QString reasonLinkOut = QStringLiteral("crea un collegamento a una cartella fuori dal progetto (ln -s)");

// Case does not matter in these patterns, unlike in the word tables. The Unicode option widens \s
// and \b beyond ASCII, in line with splitWhite and isWordCharacter.
QRegularExpression pattern(const char* text)
{
    return QRegularExpression(QString::fromUtf8(text),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

// A dash, a dot, a slash or a quote is an edge, so "mkfs" is found in "mkfs.ext4" and "sudo" in
// "/usr/bin/sudo", but not in "sudoers".
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Taking the earliest place for each word is enough, since it leaves the most text for the rest.
// In "git reset --hard" the search for "reset" starts at 3, and that for "--hard" at 9. An empty
// list matches any text, so a table row needs at least one word.
bool wordsInOrder(const QStringList& words, const QString& text)
{
    qsizetype from = 0;
    for (const QString& word : words) {
        const auto found = findWholeWord(word, text, from);
        if (!found)
            return false;
        from = found->first + found->second;
    }
    return true;
}

// Quotes mean nothing here: a quoted name with a space becomes two words, each keeping its quote
// mark. Blanks at either end give no empty word, so a blank text gives an empty list.
QStringList splitWhite(const QString& text)
{
    static const QRegularExpression white(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return text.split(white, Qt::SkipEmptyParts);
}
// A lone "-" is an operand, as many tools read it as standard input or output.
bool isOptionWord(const QString& word)
{
    return word.size() > 1 && word.startsWith(QLatin1Char('-'));
}

// The separate value of an option stays in the list, because nothing here knows which options take
// one: "install -m 644 a b" gives 644, a, b. Callers that need the destination therefore take the
// last entry and do not count from the front.
QStringList nonOptions(const QStringList& words)
{
    QStringList paths;
    for (const QString& word : words)
        if (!isOptionWord(word) && !word.isEmpty())
            paths.append(word);
    return paths;
}

// Looks inside bundled letters, so 'r' is found in "-rf", while long options are left out and must
// be tested by their full name. A value glued to a short option is searched too.
bool hasShortOption(const QStringList& words, QChar letter)
{
    return std::any_of(words.cbegin(), words.cend(), [letter](const QString& word) {
        return word.size() > 1 && word.startsWith(QLatin1Char('-')) && !word.startsWith(QLatin1String("--"))
            && word.mid(1).contains(letter);
    });
}

const QSet<QString>& containerTools()
{
    static const QSet<QString> names = { "docker", "podman", "nerdctl", "docker-compose", "podman-compose" };
    return names;
}

const QSet<QString>& cloudTools()
{
    static const QSet<QString> names = { "aws", "gcloud", "gsutil", "az", "doctl", "oci", "hcloud", "linode-cli",
        "ibmcloud", "heroku", "fly", "flyctl", "vercel", "netlify", "firebase", "supabase", "railway", "s3cmd",
        "rclone", "scw", "exo", "vultr-cli", "upctl", "wrangler", "pulumi", "cdk", "sam", "eksctl", "openstack" };
    return names;
}

// The words that delete in a cloud tool's command line ("delete-bucket" and "apps:destroy" too).
bool deletesInCloud(const QStringList& arguments)
{
    // Short words such as "rm" or "del" count only as a whole argument; as pieces they would turn
    // up too easily inside the names of resources.
    static const QSet<QString> words = { "delete", "destroy", "remove", "rm", "rb", "purge", "terminate", "del",
        "deletefile", "rmdirs", "cleanup", "--delete", "--force-delete", "prune", "deprovision", "unpublish", "-d" };
    // Splitting at the joints finds the verb in compound commands: "delete-bucket" gives delete
    // and bucket, "apps:destroy" gives apps and destroy. A resource whose name holds such a piece
    // also counts, which costs no more than a question.
    static const QRegularExpression joints(QStringLiteral("[-:_]"));
    for (const QString& argument : arguments) {
        if (words.contains(argument))
            return true;
        for (const QString& piece : argument.split(joints, Qt::SkipEmptyParts))
            if (piece == QLatin1String("delete") || piece == QLatin1String("destroy") || piece == QLatin1String("terminate")
                || piece == QLatin1String("remove") || piece == QLatin1String("purge"))
                return true;
    }
    return false;
}

// The command words beyond the table: containers, clouds, firewalls, schedules, processes, permissions,
// and the git and rsync options that lose work. words are the segment's words without wrappers.
std::optional<QString> commandWordRules(const QStringList& words)
{
    if (words.isEmpty())
        return std::nullopt;
    // The path is cut off, so /usr/bin/docker is judged as docker.
    const QString head = lastPathPart(words.first());
    const QStringList arguments = words.mid(1);
    if (containerTools().contains(head)) {
        // The word may stand at any position, which covers "docker rm x" as well as "docker volume
        // prune".
        static const QSet<QString> removing = { "rm", "rmi", "prune", "kill" };
        if (std::any_of(arguments.cbegin(), arguments.cend(), [](const QString& w) { return removing.contains(w); }))
            return reasonContainers;
        // A plain "down" passes, as it leaves named volumes and images in place; these options
        // take them away too.
        if (arguments.contains(QStringLiteral("down"))
            && (arguments.contains(QStringLiteral("-v")) || arguments.contains(QStringLiteral("--volumes"))
                || arguments.contains(QStringLiteral("--rmi"))))
            return reasonContainers;
    }
    if (cloudTools().contains(head) && deletesInCloud(arguments))
        return reasonCloud;
    // rclone sync makes the destination like the source: what the source lacks is deleted.
    if (head == QLatin1String("rclone") && arguments.contains(QStringLiteral("sync")))
        return reasonCloud;
    // The prefix takes in companions such as iptables-restore. Among the lowered letters "-p"
    // stands for the policy option -P, and a protocol match written -p looks the same, so both
    // give the reason.
    if (head == QLatin1String("iptables") || head == QLatin1String("ip6tables") || head.startsWith(QLatin1String("iptables-"))) {
        static const QSet<QString> flushing
            = { "-f", "--flush", "-x", "--delete-chain", "-d", "--delete", "-p", "--policy", "-z" };
        if (std::any_of(arguments.cbegin(), arguments.cend(), [](const QString& w) { return flushing.contains(w); }))
            return reasonFirewall;
    }
    if ((head == QLatin1String("nft") && (arguments.contains(QStringLiteral("flush")) || arguments.contains(QStringLiteral("delete"))))
        || (head == QLatin1String("ufw")
            && (arguments.contains(QStringLiteral("disable")) || arguments.contains(QStringLiteral("reset"))
                || arguments.contains(QStringLiteral("delete")))))
        return reasonFirewall;
    if (head == QLatin1String("crontab")) {
        // Only listing leaves the schedule as it is.
        const QStringList rest = nonOptions(arguments);
        // "crontab -l" passes. "crontab -e", "crontab jobs.txt" and a bare "crontab" do not, and
        // neither does "crontab -l -u bob", since bob remains as an operand.
        if (!arguments.contains(QStringLiteral("-l")) || arguments.contains(QStringLiteral("-r")) || !rest.isEmpty())
            return reasonCrontab;
    }
    if (head == QLatin1String("kill")) {
        // As a process number, -1 means every process the user may signal, 0 the caller's own
        // group and 1 the init process. The position is not looked at, so "kill -1 500", where -1
        // is the signal, gives the reason as well.
        for (const QString& argument : arguments)
            if (argument == QLatin1String("-1") || argument == QLatin1String("0") || argument == QLatin1String("1"))
                return reasonKillAll;
    }
    if (head == QLatin1String("chmod") || head == QLatin1String("chown") || head == QLatin1String("chgrp")
        || head == QLatin1String("setfacl")) {
        // Applies to any mode or owner; the recursive 777 has its own sentence, given by
        // commandRuleVerdict before this point.
        if (hasShortOption(arguments, QLatin1Char('r')) || arguments.contains(QStringLiteral("--recursive")))
            return reasonRecursiveOwner;
    }
    if (head == QLatin1String("rsync")) {
        // The prefix covers the variants that say when or what to delete, such as --delete-after
        // and --delete-excluded. --remove-source-files loses files on the other side, at the
        // origin.
        for (const QString& argument : arguments)
            if (argument.startsWith(QLatin1String("--delete")) || argument == QLatin1String("--remove-source-files")
                || argument == QLatin1String("--del"))
                return reasonRsync;
    }
    if (head == QLatin1String("git") && !arguments.isEmpty()) {
        const QString verb = arguments.first();
        const QStringList rest = arguments.mid(1);
        // Forced pushes were answered by the patterns in commandRuleVerdict; what is left here
        // deletes or replaces remote refs without a force option.
        if (verb == QLatin1String("push")) {
            if (rest.contains(QStringLiteral("--delete")) || rest.contains(QStringLiteral("-d")))
                return reasonPushDelete;
            // A refspec with nothing before the colon pushes "nothing" onto the branch and so
            // deletes it: ":old" is caught, "main:old" is not.
            if (std::any_of(rest.cbegin(), rest.cend(), [](const QString& w) { return w.startsWith(QLatin1Char(':')); }))
                return reasonPushDelete;
            if (rest.contains(QStringLiteral("--mirror")) || rest.contains(QStringLiteral("--prune")))
                return reasonPushMirror;
        }
        if (verb == QLatin1String("checkout") || verb == QLatin1String("switch")) {
            // These either override git's refusal to lose local changes or name the whole tree as
            // the files to bring back. Going to a branch, as in "git checkout main", passes. The
            // "*" is compared as written, before a shell would expand it.
            static const QSet<QString> discarding = { "-f", "--force", "--discard-changes", ".", "*", ":/" };
            if (std::any_of(rest.cbegin(), rest.cend(), [](const QString& w) { return discarding.contains(w); }))
                return reasonCheckout;
        }
        if (verb == QLatin1String("restore")) {
            // Only unstaging leaves the files as they are.
            const bool staged = rest.contains(QStringLiteral("--staged")) || hasShortOption(rest, QLatin1Char('s'));
            const bool worktree = rest.contains(QStringLiteral("--worktree")) || hasShortOption(rest, QLatin1Char('w'));
            // Without --staged, restore overwrites the working files, and --worktree does so even
            // beside it: "git restore --staged a" passes, "git restore a" and "git restore
            // --staged --worktree a" do not.
            if (!staged || worktree)
                return reasonCheckout;
        }
        // --hard needs no test here, as the table answers it first.
        if (verb == QLatin1String("reset") && (rest.contains(QStringLiteral("--merge")) || rest.contains(QStringLiteral("--keep"))))
            return reasonCheckout;
    }
    return std::nullopt;
}

// Where output goes: the word after ">", ">>", "2>", "&>", ">|", or glued to it.
QStringList redirectionTargets(const QStringList& words, bool* truncatesOnly)
{
    // The groups are the descriptor, the operator and the glued target. "2>err.log" gives err.log
    // at once; a bare ">" has an empty third group and takes the next word.
    static const QRegularExpression redirect(QStringLiteral("^(\\d*|&)(>>?|>\\||<>)(.*)$"));
    QStringList targets;
    bool plainOverwrite = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const auto match = redirect.match(words.at(i));
        if (!match.hasMatch())
            continue;
        QString target = match.captured(3);
        if (target.isEmpty() && i + 1 < words.size())
            target = words.at(++i);
        // "2>&1" leaves "&1", a copy of a descriptor and not a file. An operator at the very end
        // has no target and is passed over.
        if (target.isEmpty() || target.startsWith(QLatin1Char('&')))
            continue;
        targets.append(target);
        // One overwriting redirection is enough to set this, whatever the others do; ">>" keeps
        // the content and does not count.
        plainOverwrite = plainOverwrite || match.captured(2) != QLatin1String(">>");
    }
    // ": > file", "true > file", "> file": nothing is written but the file is emptied.
    if (truncatesOnly) {
        // ": > f" has the head ":" and an overwrite, so it empties f. ": >> f" only appends, and
        // "echo hi > f" has a head that prints something, so neither counts. The caller may pass
        // null when it does not need this answer.
        const QString head = words.isEmpty() ? QString() : words.first();
        *truncatesOnly = plainOverwrite
            && (head == QLatin1String(":") || head == QLatin1String("true") || head.startsWith(QLatin1Char('>'))
                || head.contains(QLatin1Char('>')));
    }
    return targets;
}

// The files a command writes, moves away or links: each is judged as a write target.
std::optional<QString> writeRules(const QString& segment)
{
    // Redirections are looked for in all words, wrappers included, since a redirection applies
    // whatever command stands before it.
    const QStringList all = splitWhite(segment);
    bool emptiesFile = false;
    // Output sent to these devices changes no file, so they are not judged as targets.
    static const QSet<QString> streams = { "/dev/null", "/dev/stdout", "/dev/stderr", "/dev/tty" };
    for (const QString& target : redirectionTargets(all, &emptiesFile))
        if (auto reason = streams.contains(target) ? std::nullopt : WriteTargets::writeReason(target))
            return reason;
    // Tested after the targets, so a reason about the place itself wins over the one about
    // emptying.
    if (emptiesFile)
        return reasonEmptyFile;

    QStringList words;
    // The list ends at the first redirection, so in "rm a > log" only a is an operand of rm; log
    // was judged above.
    for (const QString& word : commandWords(segment)) {
        if (word.contains(QLatin1Char('>')) || word.contains(QLatin1Char('<')))
            break;
        words.append(word);
    }
    if (words.isEmpty())
        return std::nullopt;
    const QString head = lastPathPart(words.first());
    const QStringList arguments = words.mid(1);
    const QStringList paths = nonOptions(arguments);
    if (paths.isEmpty())
        return std::nullopt;
    // A plain rm without -r or -f gets its judgement here, as rmArgumentsVerdict lets it through.
    // WriteTargets decides whether there is a reason at all, and a path outside the project only
    // changes the sentence.
    if (head == QLatin1String("rm") || head == QLatin1String("rmdir") || head == QLatin1String("shred")) {
        for (const QString& path : paths)
            if (auto reason = WriteTargets::writeReason(path))
                return WriteTargets::leavesProject(path) ? reasonRmOutside : *reason;
    }
    if (head == QLatin1String("mv")) {
        // All paths but the last are sources. They are tested first because a move takes the file
        // away from where it was, which matters whatever the destination is. The second loop then
        // judges sources and destination alike as writes.
        for (const QString& path : paths.mid(0, paths.size() - 1))
            if (WriteTargets::leavesProject(path))
                return reasonMoveOut;
        for (const QString& path : paths)
            if (auto reason = WriteTargets::writeReason(path))
                return reason;
    }
    if (head == QLatin1String("ln")) {
        // In "ln -s /etc conf" the first path is what the link points to. Once such a link exists,
        // a write to conf/x lands in /etc although its path looks local, so the link itself needs
        // the question.
        const bool symbolic = hasShortOption(arguments, QLatin1Char('s')) || arguments.contains(QStringLiteral("--symbolic"));
        if (symbolic && paths.size() >= 2 && WriteTargets::leavesProject(paths.first()))
            return reasonLinkOut;
        if (auto reason = WriteTargets::writeReason(paths.last()))
            return reason;
    }
    // Only the destination, the last path, is judged; the sources of a copy are merely read. A
    // single path gives no destination, hence the minimum of two.
    static const QSet<QString> copying = { "cp", "install", "rsync", "scp", "ln" };
    if (copying.contains(head) && paths.size() >= 2)
        if (auto reason = WriteTargets::writeReason(paths.last()))
            return reason;
    // Every operand counts as written. The mode in "chmod 644 a" is no exception: 644 is judged
    // too, like a file of that name.
    static const QSet<QString> writingAll = { "tee", "truncate", "chmod", "chown", "chgrp", "touch", "setfacl", "chattr" };
    if (writingAll.contains(head)) {
        for (const QString& path : paths)
            if (auto reason = WriteTargets::writeReason(path))
                return reason;
    }
    // sed -i, perl -i, ruby -i edit their files where they are.
    static const QSet<QString> inPlace = { "sed", "perl", "ruby", "gsed" };
    // For sed the first operand is the script: "sed -i s/a/b/ f.txt" leaves only f.txt to judge.
    // Perl and ruby skip nothing, so a script given as a word of its own is judged along with the
    // files.
    if (inPlace.contains(head) && (hasShortOption(arguments, QLatin1Char('i')) || arguments.contains(QStringLiteral("--in-place"))))
        for (const QString& path : paths.mid(head == QLatin1String("sed") || head == QLatin1String("gsed") ? 1 : 0))
            if (auto reason = WriteTargets::writeReason(path))
                return reason;
    return std::nullopt;
}
} // namespace

// Returns the position and the length of the first whole-word match at or after start. In "farm
// rm" the "rm" at 2 follows a letter and is refused, and the search goes on from 4 and returns (5,
// 2). An empty word or a start past the end gives nothing.
std::optional<std::pair<qsizetype, qsizetype>> findWholeWord(const QString& word, const QString& text, qsizetype start)
{
    if (word.isEmpty())
        return std::nullopt;
    qsizetype from = start;
    while (from <= text.size()) {
        const qsizetype at = text.indexOf(word, from);
        if (at < 0)
            return std::nullopt;
        const qsizetype end = at + word.size();
        const bool startOK = at == 0 || !isWordCharacter(text.at(at - 1));
        // The edge after the word matters only when the word ends in a letter, digit or
        // underscore; "of=" has to match with its value right behind it.
        const bool endOK = !isWordCharacter(word.back()) || end == text.size() || !isWordCharacter(text.at(end));
        if (startOK && endOK)
            return std::make_pair(at, word.size());
        from = end;
    }
    return std::nullopt;
}

// "env A=1 nohup ls -l" becomes "ls -l". The stripping ends at the first word that is no wrapper
// or assignment, an option included. A segment made only of wrappers and assignments leaves an
// empty list, so callers must test for that before reading the first word.
QStringList commandWords(const QString& segment)
{
    QStringList words = splitWhite(segment);
    while (!words.isEmpty()) {
        // This refers into the list and is no longer valid after removeFirst, so nothing may read
        // it later in the same turn.
        const QString& first = words.first();
        if (commandWrappers().contains(first)) {
            words.removeFirst();
        } else if (first.startsWith(QLatin1Char('-'))) {
            // An "=" at position 0 is not an assignment, as no name comes before it.
            break;
        } else if (first.indexOf(QLatin1Char('=')) > 0 && (first.at(0).isLetter() || first.at(0) == QLatin1Char('_'))) {
            words.removeFirst();
        } else {
            break;
        }
    }
    return words;
}

// "/usr/bin/rm" gives "rm". A word of slashes only, or an empty one, has no pieces and comes back
// unchanged, so the result is empty only for an empty word.
QString lastPathPart(const QString& word)
{
    const QStringList pieces = word.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? word : pieces.last();
}

std::optional<QString> findCommandVerdict(const QString& segment)
{
    const QStringList words = commandWords(segment);
    if (words.isEmpty() || lastPathPart(words.first()) != QLatin1String("find"))
        return std::nullopt;
    const QStringList arguments = words.mid(1);
    // Tested before -exec, so a find that has both gets the sentence about deleting.
    if (arguments.contains(QStringLiteral("-delete")))
        return reasonFindDelete;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("-exec") || arguments.at(i) == QLatin1String("-execdir")) {
            // What follows -exec is judged as a segment of its own: "find . -exec rm -rf {} ;"
            // passes on "rm -rf {} ;", whose "{}" is no scratch path, so the rm sentence comes
            // back. The recursion ends because each turn has fewer words. When the inner command
            // raises nothing, running it on every match is still a reason.
            const auto inner = commandRuleVerdict(arguments.mid(i + 1).join(QLatin1Char(' ')), false);
            return inner ? *inner : reasonFindExec;
        }
    }
    return std::nullopt;
}

// Looks at the text alone and never at the disk; rmArgumentsVerdict asks WriteTargets as well
// before it lets a path pass. The leading slash is lost in the split, so "/tmp/x" and "tmp/x" are
// treated alike.
bool isScratchPath(const QString& path)
{
    QString text = path;
    while (!text.isEmpty() && (text.front() == QLatin1Char('"') || text.front() == QLatin1Char('\'')))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == QLatin1Char('"') || text.back() == QLatin1Char('\'')))
        text.chop(1);
    text = text.toLower();
    if (text.isEmpty())
        return false;
    QStringList pieces = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Must come before the folder names are compared: "tmp/../src" contains tmp but names src.
    if (pieces.contains(QStringLiteral("..")))
        return false;
    pieces.removeAll(QStringLiteral("."));
    if (pieces.isEmpty())
        return false;
    // On macOS /tmp and /var are links into /private, so "/private/tmp/x" is reduced to tmp, x and
    // judged like "/tmp/x".
    if (pieces.first() == QLatin1String("private")) {
        pieces.removeFirst();
        if (pieces.isEmpty())
            return false;
    }
    if (pieces.size() >= 2 && pieces.at(0) == QLatin1String("var") && pieces.at(1) == QLatin1String("folders"))
        return true;
    // These names count at any depth, whereas those below count only as the first piece:
    // "a/node_modules/b" and "dist/x" are scratch, "a/dist" is not. The variable is spelled in
    // lower case because the text was lowered above.
    for (const QString& piece : pieces)
        if (piece == QLatin1String("tmp") || piece == QLatin1String(".build") || piece == QLatin1String("node_modules"))
            return true;
    const QString& first = pieces.first();
    return first == QLatin1String("dist") || first == QLatin1String("$tmpdir") || first == QLatin1String("${tmpdir}");
}

// Speaks only for a recursive or forced rm, and every path must be scratch for it to pass: "-rf
// tmp/a src" is refused because of src. Options may stand after the paths, so all words are read
// before anything is decided.
std::optional<QString> rmArgumentsVerdict(const QStringList& arguments)
{
    bool forceful = false;
    QStringList paths;
    for (const QString& word : arguments) {
        if (!word.startsWith(QLatin1Char('-'))) {
            paths.append(word);
            continue;
        }
        if (word.startsWith(QLatin1String("--"))) {
            const QString name = word.mid(2);
            if (name == QLatin1String("recursive") || name == QLatin1String("force"))
                forceful = true;
        } else if (word.mid(1).contains(QLatin1Char('r')) || word.mid(1).contains(QLatin1Char('f'))) {
            forceful = true;
        }
    }
    if (!forceful)
        return std::nullopt;
    // With no path in sight the targets come from elsewhere, as in "xargs rm -rf", and cannot be
    // judged.
    if (paths.isEmpty())
        return reasonRm;
    for (const QString& path : paths)
        if (!isScratchPath(path) || !WriteTargets::staysScratch(path))
            return reasonRm;
    return std::nullopt;
}

// The command's own rm is always examined. With scanEveryRm, any later word rm starts a candidate
// too, so "ssh host rm -rf /data" is judged on "-rf /data". An rm at the head is then examined
// twice, with the same answer.
std::optional<QString> rmVerdict(const QString& segment, bool scanEveryRm)
{
    QList<QStringList> candidates;
    const QStringList words = commandWords(segment);
    if (!words.isEmpty() && lastPathPart(words.first()) == QLatin1String("rm"))
        candidates.append(words.mid(1));
    if (scanEveryRm) {
        const QStringList all = splitWhite(segment);
        for (qsizetype i = 0; i < all.size(); ++i)
            if (lastPathPart(all.at(i)) == QLatin1String("rm"))
                candidates.append(all.mid(i + 1));
    }
    for (const QStringList& candidate : candidates)
        if (auto reason = rmArgumentsVerdict(candidate))
            return reason;
    return std::nullopt;
}

// The entry point of the chain. The steps run from the particular sentence to the general one, so
// moving one changes which reason is given even where the segment is caught either way.
std::optional<QString> commandRuleVerdict(const QString& rawSegment, bool scanEveryRm)
{
    const QString segment = rawSegment.trimmed();
    if (segment.isEmpty())
        return std::nullopt;
    for (const Rule& rule : destructiveRules())
        if (wordsInOrder(rule.words, segment))
            return rule.reason;

    static const QRegularExpression pushForce = pattern("(^|\\s)(--force(-with-lease)?|-f)(\\s|$)");
    // A "+" before a refspec forces that one ref without any option, as in "git push origin
    // +main".
    static const QRegularExpression pushRefspec = pattern("(^|\\s)\\+[a-z0-9_./~^:-]+(\\s|$)");
    if (wordsInOrder({ "git", "push" }, segment)) {
        if (pushForce.match(segment).hasMatch())
            return reasonPushForce;
        if (pushRefspec.match(segment).hasMatch())
            return reasonPushRefspec;
    }
    if (auto reason = findCommandVerdict(segment))
        return reason;
    // Finds the f among bundled letters, so "-xdf" matches, while the dry run "-n" does not.
    static const QRegularExpression cleanForce = pattern("(^|\\s)-[a-z]*f[a-z]*(\\s|$)");
    if (wordsInOrder({ "git", "clean" }, segment) && cleanForce.match(segment).hasMatch())
        return reasonGitClean;
    // The question is about the remote database, so an execute without this option passes this
    // step.
    static const QRegularExpression remote = pattern("(^|\\s)--remote(\\s|$)");
    if (wordsInOrder({ "wrangler", "d1", "execute" }, segment) && remote.match(segment).hasMatch())
        return reasonD1;
    static const QRegularExpression chmod = pattern("\\bchmod\\b");
    // Stands before commandWordRules to give open modes their own sentence: a recursive 777, or
    // 0777, ends here, a recursive 755 gets the general one about whole trees.
    static const QRegularExpression recursive = pattern("(^|\\s)-[a-z]*r[a-z]*(\\s|$)");
    if (chmod.match(segment).hasMatch() && recursive.match(segment).hasMatch()
        && segment.contains(QLatin1String("777")))
        return reasonChmod;
    if (auto reason = commandWordRules(commandWords(segment)))
        return reason;
    if (auto reason = rmVerdict(segment, scanEveryRm))
        return reason;
    // Last, because it needs the paths judged one by one and the steps above name the danger more
    // precisely.
    return writeRules(segment);
}
} // namespace CommandSegmentRules
