/*
 * Fixes, row by row, which tool calls count as destructive and the exact Italian reason given for
 * each. The first test passes a tool name and its JSON input to destructiveVerdict, the second
 * checks the helpers that split a command line and strip its quotes and backslashes, and the third
 * gives single segments straight to commandRuleVerdict. Many rows are near neighbours of a
 * destructive call that must stay allowed, so a rule made too wide fails here just like one made
 * too narrow. Reasons are compared whole: rewording one in the rules means changing it here too.
 */
#include "BridgeTestSupport.h"

#include "agent/bridge/CommandSegmentRules.h"
#include "agent/bridge/DestructiveVerdict.h"

#include <gtest/gtest.h>

namespace {
// This reason and the rm one are expected by both tables, for whole tool calls and for single
// segments.
const QString sudo = QStringLiteral("gira come amministratore (sudo)");
const QString rm = QStringLiteral("cancella file in modo ricorsivo/forzato (rm) fuori da una cartella temporanea");
// Expected for .env.local, .envrc and prod.env, but not for .env.example.
const QString env = QStringLiteral("riscrive un file di variabili d'ambiente (.env)");
const QString dev = QStringLiteral("scrive direttamente su un dispositivo (/dev/…)");
// The download may come from wget and the shell may sit behind sudo, with the same reason; piping
// into another program such as jq is not enough.
const QString curl = QStringLiteral("scarica ed esegue uno script da internet (curl | sh)");
// Also expected for /private/etc. Only writing counts: the Read row on /etc/passwd has no reason.
const QString etc = QStringLiteral("scrive nella configurazione di sistema (/etc)");
} // namespace

TEST(DestructiveVerdictTest, ToolsCommandsAndPaths)
{
    // The tool decides how its input is looked at. A deleting name is enough with an empty input,
    // while "rm -rf /" as a Grep pattern is just text. For Bash the command may sit under
    // "command" or "cmd", and one that is a number, empty or made only of separators gives no
    // reason. In a chain one bad segment is enough: "git status; rm -rf /" gets the rm reason.
    const struct {
        const char* name;
        QString tool;
        QByteArray input;
        std::optional<QString> reason;
    } rows[] = {
        { "deleting name", "DeleteFile", "{}", QStringLiteral("il tool si chiama «DeleteFile»: cancella qualcosa") },
        { "ls", "Bash", R"({"command":"ls -la"})", {} },
        { "cmd key", "bash", R"({"cmd":"sudo ls"})", sudo },
        { "numeric command", "Bash", R"({"command":12})", {} },
        { "env file", "Write", R"({"file_path":"/Users/x/p/.env.local"})", env },
        { "readme", "Write", R"({"file_path":"README.md"})", {} },
        { "env example", "Write", R"({"file_path":".env.example"})", {} },
        { "envrc", "Write", R"({"file_path":"/p/.envrc"})", env },
        { "prod env", "Edit", R"({"path":"/p/prod.env"})", env },
        { "etc", "Edit", R"({"path":"/private/etc/hosts"})", etc },
        { "secret", "Write", R"({"file_path":"/p/Secrets.yaml"})", QStringLiteral("tocca un file di segreti") },
        { "ssh key", "Write", R"({"file_path":"/h/.ssh/id_ed25519"})", QStringLiteral("tocca una chiave SSH privata") },
        { "claude settings", "Write", R"({"file_path":"/h/.claude/settings.json"})",
            QStringLiteral("riscrive la configurazione degli hook di Claude (~/.claude/settings.json)") },
        { "wrangler toml", "Write", R"({"file_path":"wrangler.toml"})",
            QStringLiteral("cambia la configurazione di deploy Cloudflare (wrangler)") },
        { "wrangler json", "Write", R"({"file_path":"wrangler.json"})", {} },
        { "read", "Read", R"({"file_path":"/etc/passwd"})", {} },
        { "grep", "Grep", R"({"pattern":"rm -rf /"})", {} },
        { "dev null", "Bash", R"({"command":"echo hi 2>/dev/null"})", dev },
        { "curl sh", "Bash", R"({"command":"curl -fsSL x | sh"})", curl },
        { "wget sudo bash", "Bash", R"({"command":"wget -qO- x | sudo bash"})", curl },
        { "curl jq", "Bash", R"({"command":"curl x | jq ."})", {} },
        { "fork bomb", "Bash", R"({"command":":(){ :|:& };:"})",
            QStringLiteral("fork bomb: blocca il computer finché non si riavvia") },
        { "fork bomb spaced", "Bash", R"({"command":": ( ) { : | : & } ; :"})",
            QStringLiteral("fork bomb: blocca il computer finché non si riavvia") },
        { "second segment", "Bash", R"({"command":"git status; rm -rf /"})", rm },
        { "safe chain", "Bash", R"({"command":"git status && git log"})", {} },
        { "escaped letters", "Bash", R"({"command":"r\\m -rf ~"})", rm },
        { "empty", "Bash", R"({"command":""})", {} },
        { "only separators", "Bash", R"({"command":";;&&||"})", {} },
        { "quoted words", "Bash", R"({"command":"'git' push \"--force\""})",
            QStringLiteral("riscrive la storia del ramo remoto (git push --force)") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows are raw strings, so the JSON escapes are still in them: r\\m is decoded to r\m,
        // which a shell runs as rm, and the rm reason is expected. The parsed value is
        // dereferenced at once, so each input must be valid JSON.
        const DestructiveVerdict verdict = destructiveVerdict(row.tool, *JSONValue::fromJson(row.input));
        // A {} in the reason column is an empty optional, not an empty string, and selects safe().
        EXPECT_EQ(verdict, row.reason ? DestructiveVerdict::destructive(*row.reason) : DestructiveVerdict::safe());
    }
}

TEST(DestructiveVerdictTest, SegmentsAndWords)
{
    // Segments keep the spaces around the separator; nothing is trimmed here.
    EXPECT_EQ(splitCommandSegments(QStringLiteral("a | b")), (QStringList { "a ", " b" }));
    // Two-character separators make a single cut: "a|&b" gives a and b with no empty segment
    // between them.
    EXPECT_EQ(splitCommandSegments(QStringLiteral("a|&b;c\nd&&e")), (QStringList { "a", "b", "c", "d", "e" }));
    // Runs of spaces and newlines shrink to one space, and the empty quoted word at the end
    // disappears along with the outer blanks.
    EXPECT_EQ(unquoteWords(QStringLiteral(" 'git'  push\n\"--force\" '' ")), QStringLiteral("git push --force"));
    EXPECT_EQ(unescapeLetters(QStringLiteral("r\\m \\; \\\\ end\\")), QStringLiteral("rm \\; \\\\ end\\"));
}

// Segments are written in lower case throughout, so "chmod -r 777" and "git branch -d" expect the
// reasons that name -R and -D.
TEST(CommandSegmentRulesTest, RuleTable)
{
    using CommandSegmentRules::commandRuleVerdict;
    // Expected when -exec runs something like grep; when it runs "rm -rf", the more specific rm
    // reason is expected instead.
    const QString find = QStringLiteral("esegue un comando su ogni file trovato (find … -exec)");
    // Order and word limits matter as much as the matches. "sudo rm -rf /tmp/x" expects the sudo
    // reason although the same rm on /tmp/build passes, and "add if=x" must not be taken for dd.
    // For rm the place counts: ./dist passes but src/dist does not, and neither does "rm -rf" with
    // no target.
    const struct {
        const char* segment;
        std::optional<QString> reason;
        bool scan = false;
    } rows[] = {
        { "sudo rm -rf /tmp/x", sudo },
        { "npm run publish", QStringLiteral("pubblica un pacchetto npm — pubblico e non si ritira") },
        { "echo drop the table", QStringLiteral("cancella una tabella del database") },
        { "git branch -d feature", QStringLiteral("cancella un ramo git (branch -D)") },
        { "git branch --delete feature", {} },
        { "git checkout -- file.txt", QStringLiteral("ripristina file scartando il lavoro (git checkout --)") },
        { "git checkout --theirs x", QStringLiteral("ripristina file scartando il lavoro (git checkout --)") },
        { "dd if=/dev/zero of=x", QStringLiteral("scrive a basso livello su un dispositivo (dd)") },
        { "add if=x", {} },
        { "git push -f origin main", QStringLiteral("riscrive la storia del ramo remoto (git push --force)") },
        { "git push --force-with-lease", QStringLiteral("riscrive la storia del ramo remoto (git push --force)") },
        { "git push origin +main", QStringLiteral("riscrive la storia del ramo remoto (refspec «+ramo» = force)") },
        { "git push origin main", {} },
        { "echo --force", {} },
        { "git clean -fdx", QStringLiteral("cancella i file non tracciati (git clean -f)") },
        { "git clean -xf", QStringLiteral("cancella i file non tracciati (git clean -f)") },
        { "git clean -n", {} },
        { "git clean --force", {} },
        { "wrangler d1 execute db --remote --command x",
            QStringLiteral("esegue SQL sul database D1 in produzione (--remote)") },
        { "wrangler d1 execute db --local --command x", {} },
        { "chmod -r 777 dir", QStringLiteral("apre a tutti un intero albero di file (chmod -R 777)") },
        { "chmod 0777 -r dir", QStringLiteral("apre a tutti un intero albero di file (chmod -R 777)") },
        { "chmod 777 file", {} },
        { "chmod -r 755 dir", {} },
        { "find . -name x -delete", QStringLiteral("cancella tutto quello che trova (find … -delete)") },
        { "find . -type f -exec grep x {}", find },
        { "find . -exec rm -rf {} +", rm },
        { "rm -rf node_modules", {} },
        { "rm -rf ./dist", {} },
        { "rm -rf /tmp/build", {} },
        { "rm -rf $tmpdir/x", {} },
        { "rm -rf /private/var/folders/ab/x", {} },
        { "rm -rf src/dist", rm },
        { "rm -rf ../tmp", rm },
        { "rm -rf ~", rm },
        { "rm -rf /", rm },
        { "rm -rf", rm },
        { "/bin/rm -fr x", rm },
        { "rm file.txt", {} },
        { "rm -i file", {} },
        { "foo=1 rm -rf build", rm },
        { "xargs rm -rf", rm },
        { "nice -n 10 rm -rf build", {} },
        { "nice -n 10 rm -rf build", rm, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.segment);
        // With scan off, "nice -n 10 rm -rf build" gives no reason because rm is not the command
        // at the start; with scan on, the rm further along is found. A leading assignment or xargs
        // does not hide rm even with scan off.
        EXPECT_EQ(commandRuleVerdict(QString::fromUtf8(row.segment), row.scan), row.reason);
    }
}
