/*
 * Checks that hook settings can be installed, updated and removed without harming what the user
 * already has. The fixture tests write real files in a home of their own and read them back with
 * jq, raw bytes, inode numbers and file modes. The rule tests work in memory on command quoting,
 * on recognising own commands, and on random documents run through both merge and removal. The
 * last test installs the scripts that the settings point to.
 */
#include "BridgeTestSupport.h"

#include "agent/bridge/AgentHooksInstaller.h"
#include "platform/AtomicFile.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
// The settings tests use this path only as text. It holds no character that needs quoting, so the
// written command equals it exactly and can be compared directly.
const QString scriptPath = QStringLiteral("/home/u/.local/share/Quenvale/hooks/qv-hook.sh");

// Runs jq on a file and returns its trimmed output.
std::string jq(const QString& filter, const QString& file)
{
    // The -c option prints compact JSON on one line, which lets tests compare with exact strings.
    QProcess process;
    process.start(QStringLiteral("jq"), { QStringLiteral("-c"), filter, file });
    process.waitForFinished(10000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().trimmed().toStdString();
}

// A failed assertion returns from this helper only; the calling test carries on with the failure
// recorded.
void writeFile(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(writeFileAtomically(path, bytes));
}

// Replacing a file by renaming another over it changes the inode, so an unchanged number shows
// that the file was not replaced.
ino_t inodeOf(const QString& path)
{
    struct stat info { };
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_ino;
}

// Gives each test its own home folder and the two settings paths inside it, so files and backups
// of one test cannot affect another.
class AgentHooksInstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a missing jq is reported
        // once and clearly.
        ASSERT_TRUE(haveProgram(QStringLiteral("jq"))) << "jq checks the written settings";
        home = QDir(testHome()).filePath(QStringLiteral("home%1").arg(counter++));
        claude = AgentHooksInstaller::claudeSettingsPath(home);
        codex = AgentHooksInstaller::codexHooksPath(home);
    }
    // Static because a new fixture object is built for every test; a plain member would restart at
    // 0 and reuse home0.
    static inline int counter = 0;
    QString home, claude, codex;
};
} // namespace

TEST_F(AgentHooksInstallerTest, AMissingClaudeSettingsFileIsCreatedOnlyWhenAsked)
{
    // The last argument decides whether a missing file may be created; with false the call fails
    // and leaves nothing behind.
    EXPECT_FALSE(AgentHooksInstaller::writeClaudeHooks(claude, scriptPath, false));
    EXPECT_FALSE(QFileInfo::exists(claude));
    ASSERT_TRUE(AgentHooksInstaller::writeClaudeHooks(claude, scriptPath, true));
    // jq's keys sorts the names, so this compares the set of events, not their order in the file.
    EXPECT_EQ(jq(QStringLiteral(".hooks | keys"), claude),
        std::string(R"(["Notification","PermissionRequest","PostToolUse","PreToolUse","SessionEnd",)"
                    R"("SessionStart","Stop","UserPromptSubmit"])"));
    // Collapsing the list lengths to [1] proves that every event has exactly one entry.
    EXPECT_EQ(jq(QStringLiteral("[.hooks[] | length] | unique"), claude), std::string("[1]"));
    // The whole object is compared, so an extra or renamed member fails as well as a wrong value.
    EXPECT_EQ(jq(QStringLiteral(".hooks.PermissionRequest[0].hooks[0]"), claude),
        std::string(R"({"command":"/home/u/.local/share/Quenvale/hooks/qv-hook.sh",)"
                    R"("statusMessage":"In attesa della risposta in Quenvale","timeout":600,"type":"command"})"));
    EXPECT_EQ(jq(QStringLiteral(".hooks.PreToolUse[0].matcher"), claude), std::string("\"AskUserQuestion\""));
    // No file existed before, so there was nothing to back up.
    EXPECT_FALSE(QFileInfo::exists(AgentHooksInstaller::backupPath(claude)));
    const QByteArray bytes = *readWholeFile(claude);
    EXPECT_TRUE(bytes.endsWith('\n'));
    // Slashes must be written plainly, not in the escaped form that JSON also permits.
    EXPECT_FALSE(bytes.contains("\\/"));
    EXPECT_TRUE(AgentHooksInstaller::claudeHooksAligned(bytes, scriptPath));
}

TEST_F(AgentHooksInstallerTest, OtherToolsHooksSurviveAndOursComeLast)
{
    // Covers the mixed cases at once: another tool's entry, an entry shared by an own command from
    // an old folder and a foreign one, an own command under an event that is not installed, an
    // empty hook list, and an entry without hooks.
    const QByteArray original = R"({"model":"opus","hooks":{
        "PreToolUse":[{"matcher":"Bash","hooks":[{"type":"command","command":"/usr/bin/guard"}]},
                      {"matcher":"AskUserQuestion","hooks":[{"type":"command","command":"/old/place/qv-hook.sh codex-hook"},
                                                            {"type":"command","command":"lint-it"}]}],
        "PostCompact":[{"hooks":[{"type":"command","command":"/x/qv-hook.sh"}]}],
        "Stop":[{"hooks":[]},{"matcher":"m"}]}})";
    writeFile(claude, original);
    ASSERT_TRUE(AgentHooksInstaller::writeClaudeHooks(claude, scriptPath, false));
    EXPECT_EQ(jq(QStringLiteral(".model"), claude), std::string("\"opus\""));
    // The old own command is taken out of the shared entry, lint-it stays there with its matcher,
    // and the new own entry is appended last.
    EXPECT_EQ(jq(QStringLiteral("[.hooks.PreToolUse[] | [.matcher, (.hooks | map(.command))]]"), claude),
        std::string(R"([["Bash",["/usr/bin/guard"]],["AskUserQuestion",["lint-it"]],)"
                    R"(["AskUserQuestion",["/home/u/.local/share/Quenvale/hooks/qv-hook.sh"]]])"));
    // Events outside the table are left alone, own hooks included; an empty hook list is dropped,
    // an entry without "hooks" stays.
    EXPECT_EQ(jq(QStringLiteral(".hooks.PostCompact[0].hooks[0].command"), claude), std::string("\"/x/qv-hook.sh\""));
    // The null is the entry just added for Stop, which has no matcher.
    EXPECT_EQ(jq(QStringLiteral("[.hooks.Stop[] | .matcher]"), claude), std::string(R"(["m",null])"));
    // The backup holds the bytes as they were, not a reformatted copy.
    EXPECT_EQ(*readWholeFile(AgentHooksInstaller::backupPath(claude)), original);

    // Writing again changes nothing: no rewrite, and the first backup stays.
    const ino_t before = inodeOf(claude);
    ASSERT_TRUE(AgentHooksInstaller::writeClaudeHooks(claude, scriptPath, false));
    // A rewrite with equal content would pass a byte comparison; the inode shows that the file was
    // left untouched.
    EXPECT_EQ(inodeOf(claude), before);
    // A later change keeps the user's original backup.
    writeFile(claude, R"({"hooks":{}})");
    ASSERT_TRUE(AgentHooksInstaller::writeClaudeHooks(claude, scriptPath, false));
    // The backup is made once. Were it refreshed on each write, the file as it was before the
    // first installation would be lost.
    EXPECT_EQ(*readWholeFile(AgentHooksInstaller::backupPath(claude)), original);

    // Removal takes only ours.
    const QByteArray removed = AgentHooksInstaller::removeOwnHooks(readWholeFile(claude), scriptPath);
    EXPECT_FALSE(AgentHooksInstaller::hasOwnHooks(removed, scriptPath));
    // An absent document is treated as an empty object.
    EXPECT_EQ(AgentHooksInstaller::removeOwnHooks(std::nullopt, scriptPath), QByteArray("{}\n"));
}

TEST_F(AgentHooksInstallerTest, TheUsersNumbersAreWrittenBackExactly)
{
    // These numbers do not survive a trip through double with their spelling intact.
    // 12345678901234567 lies above 2^53 and would come back as 12345678901234568; 1.0 could turn
    // into 1, and -1E-3 could lose its exponent form.
    const QByteArray original = R"({"cleanupPeriodDays":12345678901234567,"big":1e20,"zero":-0.0,"one":1.0,)"
                                R"("nested":{"list":[3.14159265358979323846,-1E-3]}})";
    writeFile(claude, original);
    ASSERT_TRUE(AgentHooksInstaller::writeClaudeHooks(claude, scriptPath, false));
    const QByteArray written = *readWholeFile(claude);
    // The separators belong to the check: with the comma included, extra digits after the number
    // cannot slip through. -1E-3 ends its list, hence a newline instead.
    for (const QByteArray& number : { QByteArray("\"cleanupPeriodDays\" : 12345678901234567,"),
             QByteArray("\"big\" : 1e20,"), QByteArray("\"zero\" : -0.0"), QByteArray("\"one\" : 1.0,"),
             QByteArray("3.14159265358979323846,"), QByteArray("-1E-3\n") }) {
        SCOPED_TRACE(number.constData());
        EXPECT_TRUE(written.contains(number)) << written.constData();
    }
    EXPECT_EQ(jq(QStringLiteral(".hooks.PermissionRequest[0].hooks[0].timeout"), claude), std::string("600"));
    EXPECT_TRUE(AgentHooksInstaller::claudeHooksAligned(written, scriptPath));
    // Removal has to keep the digits too, not only the merge.
    const QByteArray removed = AgentHooksInstaller::removeOwnHooks(written, scriptPath);
    EXPECT_TRUE(removed.contains("12345678901234567,")) << removed.constData();
}

TEST_F(AgentHooksInstallerTest, AFileThatDoesNotParseIsNeverOverwritten)
{
    // The comment and the unclosed brackets make this invalid JSON, as a hand-edited file may be.
    const QByteArray broken = "{ \"hooks\": { \"Stop\": [ // my note\n";
    writeFile(claude, broken);
    // Permission to create covers a missing file only; one that exists but cannot be parsed is
    // still refused.
    EXPECT_FALSE(AgentHooksInstaller::writeClaudeHooks(claude, scriptPath, true));
    EXPECT_FALSE(AgentHooksInstaller::writeCodexHooks(claude, scriptPath));
    EXPECT_EQ(*readWholeFile(claude), broken);
    EXPECT_FALSE(QFileInfo::exists(AgentHooksInstaller::backupPath(claude)));
}

TEST_F(AgentHooksInstallerTest, ALinkedSettingsFileIsWrittenThroughWithItsMode)
{
    // The real file lives in another folder and the settings path is a link to it, a common way to
    // manage dotfiles.
    const QString target = QDir(home).filePath(QStringLiteral("dotfiles/claude.json"));
    writeFile(target, "{\"theme\":\"dark\"}");
    // Owner read and write plus group read is mode 0640, which differs from both 0600 and 0644, so
    // a default mode would show up below.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // Creating a link does not create its parent folder.
    QDir().mkpath(QFileInfo(claude).absolutePath());
    ASSERT_TRUE(QFile::link(target, claude));
    ASSERT_TRUE(AgentHooksInstaller::writeClaudeHooks(claude, scriptPath, false));
    // Renaming a new file over the link itself would turn it into a plain file and leave the
    // target outdated, so both the link and the target's content are checked.
    EXPECT_TRUE(QFileInfo(claude).isSymLink());
    EXPECT_EQ(jq(QStringLiteral(".theme"), target), std::string("\"dark\""));
    EXPECT_EQ(jq(QStringLiteral(".hooks | length"), target), std::string("8"));
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(AgentHooksInstallerTest, CodexHooksCarryTheArgumentAndAlignmentNoticesEdits)
{
    ASSERT_TRUE(AgentHooksInstaller::writeCodexHooks(codex, scriptPath));
    // One event fewer than the eight written for Claude.
    EXPECT_EQ(jq(QStringLiteral(".hooks | keys | length"), codex), std::string("7"));
    EXPECT_EQ(jq(QStringLiteral(".hooks.SessionEnd[0].hooks[0].timeout"), codex), std::string("3"));
    // The matcher is an alternation that accepts both spellings of the tool name.
    EXPECT_EQ(jq(QStringLiteral(".hooks.PreToolUse[0].matcher"), codex),
        std::string("\"request_user_input|requestUserInput\""));
    // The argument tells the script which agent called it; parseHookEvent receives the same word
    // as its kind.
    EXPECT_EQ(jq(QStringLiteral(".hooks.Stop[0].hooks[0].command"), codex),
        "\"" + scriptPath.toStdString() + " codex-hook\"");
    QByteArray bytes = *readWholeFile(codex);
    EXPECT_TRUE(AgentHooksInstaller::codexHooksAligned(bytes, scriptPath));
    // The two alignments are not interchangeable: a correct Codex document does not pass as a
    // Claude one.
    EXPECT_FALSE(AgentHooksInstaller::claudeHooksAligned(bytes, scriptPath));
    // Changes only the timeouts from 600 to 60, leaving commands and events intact, so alignment
    // must compare more than the presence of the hooks.
    bytes.replace("600", "60");
    EXPECT_FALSE(AgentHooksInstaller::codexHooksAligned(bytes, scriptPath));
    EXPECT_FALSE(AgentHooksInstaller::codexHooksAligned(std::nullopt, scriptPath));
}

TEST(AgentHooksInstallerRules, CommandsAreQuotedAndRecognised)
{
    // A path of plain characters stays bare, while a space, an apostrophe or an accented letter
    // puts it in single quotes. An apostrophe cannot be escaped inside those, so the quote is
    // closed, an escaped one added and the quote reopened: it's becomes 'it'\''s'. The argument
    // stays outside the quotes.
    const struct {
        const char* name;
        QString path;
        std::optional<QString> argument;
        QString command;
    } quoting[] = {
        { "safe path", QStringLiteral("/a/b-c_d.e:f/qv-hook.sh"), std::nullopt,
            QStringLiteral("/a/b-c_d.e:f/qv-hook.sh") },
        { "space", QStringLiteral("/L/Application Support/qv-hook.sh"), QStringLiteral("codex-hook"),
            QStringLiteral("'/L/Application Support/qv-hook.sh' codex-hook") },
        { "apostrophe", QStringLiteral("/it's/qv-hook.sh"), std::nullopt, QStringLiteral("'/it'\\''s/qv-hook.sh'") },
        { "accent", QStringLiteral("/caffè/qv-hook.sh"), std::nullopt, QStringLiteral("'/caffè/qv-hook.sh'") },
    };
    for (const auto& row : quoting) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AgentHooksInstaller::hookCommand(row.path, row.argument), row.command);
        // Whatever hookCommand produces must be recognised again; otherwise the next write would
        // not find the old entry and would add a second one.
        EXPECT_TRUE(AgentHooksInstaller::isOwnCommand(row.command, row.path));
    }
    const QString spaced = QStringLiteral("/Users/x/Library/Application Support/Quenvale/hooks/qv-hook.sh");
    // Recognition looks at the command's first word after quotes and outer blanks are removed. The
    // file name is enough, so a copy in another folder counts as own, but a mention in a later
    // argument does not.
    const struct {
        const char* name;
        QString command;
        bool own;
    } recognition[] = {
        { "quoted path", QStringLiteral("  '") + spaced + QStringLiteral("'\t"), true },
        { "double quoted", QStringLiteral("\"") + spaced + QStringLiteral("\""), true },
        { "other folder with argument", QStringLiteral("/opt/q/qv-hook.sh codex-hook"), true },
        { "another script", QStringLiteral("/opt/q/my-hook.sh"), false },
        { "a command mentioning it later", QStringLiteral("echo qv-hook.sh"), false },
    };
    for (const auto& row : recognition) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AgentHooksInstaller::isOwnCommand(row.command, spaced), row.own);
    }
    // The sample entries carry no type, so detection rests on the command alone, and an absent
    // document has no own hooks.
    const struct {
        const char* name;
        AgentHooksInstaller::Bytes document;
        bool own;
    } detection[] = {
        { "absent", std::nullopt, false },
        { "empty object", QByteArray("{}"), false },
        { "other commands", QByteArray(R"({"hooks":{"Stop":[{"hooks":[{"command":"x"}]}]}})"), false },
        { "ours", QByteArray(R"({"hooks":{"Stop":[{"hooks":[{"command":"/a/qv-hook.sh"}]}]}})"), true },
    };
    for (const auto& row : detection) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AgentHooksInstaller::hasOwnHooks(row.document, spaced), row.own);
    }
}

TEST(AgentHooksInstallerRules, TheMergeKeepsEveryEntryThatIsNotOursWhateverTheDocument)
{
    // Random documents built from entries of other tools, ours and odd shapes.
    QRandomGenerator random(7);
    // "Custom" is not an event the installer writes, so the merge must leave its list alone. Among
    // the commands, "qv-hooks.shx" is a near miss that must not be taken for the own script.
    const QStringList events = { "Stop", "PreToolUse", "SessionStart", "Custom", "Notification" };
    const QStringList otherCommands = { "/usr/bin/a", "b --x", "'c d'", "qv-hooks.shx", "\"/e/f\"" };
    for (int round = 0; round < 300; ++round) {
        QJsonObject hooks;
        int foreign = 0;
        for (const QString& event : events) {
            // About a third of the events are left out, and the bounds below allow zero entries
            // and zero hooks, so missing and empty lists occur as well.
            if (random.bounded(3) == 0)
                continue;
            QJsonArray list;
            const int entries = random.bounded(4);
            for (int e = 0; e < entries; ++e) {
                QJsonArray entryHooks;
                const int count = random.bounded(3);
                for (int h = 0; h < count; ++h) {
                    const bool ours = random.bounded(2) == 0;
                    const QString command = ours ? scriptPath : otherCommands.at(random.bounded(otherCommands.size()));
                    // Foreign commands are counted while the document is built, which gives the
                    // expected total without relying on the installer.
                    if (!ours)
                        ++foreign;
                    entryHooks.append(QJsonObject { { "type", "command" }, { "command", command } });
                }
                list.append(QJsonObject { { "hooks", entryHooks } });
            }
            hooks.insert(event, list);
        }
        // The round number under "keep" shows that members outside "hooks" pass through with their
        // value.
        const QByteArray document = QJsonDocument(QJsonObject { { "hooks", hooks }, { "keep", round } }).toJson();
        // Merge and removal treat own entries differently but owe other tools the same, so one
        // check serves both results.
        for (const QByteArray& result : { AgentHooksInstaller::mergeHooks(document, scriptPath,
                                              AgentHooksInstaller::claudeHookSpecs(), std::nullopt),
                 AgentHooksInstaller::removeOwnHooks(document, scriptPath) }) {
            const QJsonObject root = QJsonDocument::fromJson(result).object();
            ASSERT_EQ(root.value("keep").toInt(), round);
            // Only commands that differ from scriptPath add to this count. Own ones cannot be
            // included, since the merge adds some and leaves those under Custom in place.
            int survived = 0;
            for (const QJsonValue& list : root.value("hooks").toObject())
                for (const QJsonValue& entry : list.toArray())
                    for (const QJsonValue& hook : entry.toObject().value("hooks").toArray())
                        if (hook.toObject().value("command").toString() != scriptPath
                            || root.value("hooks").toObject().contains("Custom"))
                            survived += hook.toObject().value("command").toString() != scriptPath ? 1 : 0;
            // Equality catches both a lost foreign hook and a duplicated one.
            ASSERT_EQ(survived, foreign) << result.toStdString();
        }
    }
}

TEST(AgentHooksInstallerScripts, InstallingTheScriptPutsTheSenderBesideItAndKeepsIdenticalBytes)
{
    const QString folder = QDir(testHome()).filePath(QStringLiteral("inst/hooks"));
    const QString script = QDir(folder).filePath(QStringLiteral("qv-hook.sh"));
    ASSERT_TRUE(AgentHooksInstaller::installHookScript(script));
    EXPECT_TRUE(QFileInfo(QDir(folder).filePath(QStringLiteral("qv-hook-send"))).isExecutable());
    // The installed script must match the embedded resource byte for byte.
    EXPECT_EQ(*readWholeFile(script), *AgentHooksInstaller::hookScriptResource());
    // Takes away the write and execute rights, so the second install meets the right content with
    // the wrong mode.
    QFile::setPermissions(script, QFile::ReadOwner);
    const ino_t before = inodeOf(script);
    ASSERT_TRUE(AgentHooksInstaller::installHookScript(script));
    // Matching bytes are not written again; only the permissions are repaired on the file in
    // place.
    EXPECT_EQ(inodeOf(script), before);
    // Executable by the user alone: nobody else may read or change what the user's hooks run.
    EXPECT_EQ(QFileInfo(script).permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    EXPECT_TRUE(QFileInfo(script).isExecutable());
    const QString launcher = QDir(folder).filePath(QStringLiteral("qv-codex-launcher.sh"));
    ASSERT_TRUE(AgentHooksInstaller::installCodexLauncher(launcher));
    EXPECT_TRUE(QFileInfo(launcher).isExecutable());
}
