#include "BridgeTestSupport.h"

#include "agent/bridge/AgentHooksInstaller.h"
#include "platform/AtomicFile.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {
class CodexLauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = QDir(testHome()).filePath(QStringLiteral("codex%1").arg(counter++));
        link = QDir(root).filePath(QStringLiteral(".local/bin/codex"));
        kept = QDir(root).filePath(QStringLiteral(".local/bin/codex.quenvale-original"));
        launcher = QDir(root).filePath(QStringLiteral("hooks/qv-codex-launcher.sh"));
        appCodex = QDir(root).filePath(QStringLiteral("app/codex"));
        ASSERT_TRUE(writeFileAtomically(appCodex, "#!/bin/sh\n"));
        ASSERT_TRUE(writeFileAtomically(launcher, "#!/bin/sh\n"));
        QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(QFileInfo(link).absolutePath());
    }
    std::string destination(const QString& path) { return fs::read_symlink(path.toStdString()).string(); }
    static inline int counter = 0;
    QString root, link, kept, launcher, appCodex;
};
} // namespace

TEST_F(CodexLauncherTest, ActivationTakesOverOnlyTheAppsCodexAndRestoreUndoesIt)
{
    // A relative link to the app's Codex, as an installer might write it.
    const std::string relative = "../../app/codex";
    fs::create_symlink(relative, link.toStdString());
    ASSERT_TRUE(AgentHooksInstaller::activateCodexLauncher(link, kept, launcher, appCodex));
    EXPECT_EQ(destination(link), fs::absolute(launcher.toStdString()).string());
    EXPECT_EQ(destination(kept), relative);
    EXPECT_TRUE(AgentHooksInstaller::activateCodexLauncher(link, kept, launcher, appCodex)) << "already active";

    ASSERT_TRUE(AgentHooksInstaller::restoreCodexLauncher(link, kept, launcher));
    EXPECT_EQ(destination(link), relative);
    EXPECT_FALSE(QFileInfo(kept).isSymLink());
    EXPECT_TRUE(AgentHooksInstaller::restoreCodexLauncher(link, kept, launcher)) << "nothing left to restore";
}

TEST_F(CodexLauncherTest, ACodexInstalledAnotherWayIsNeverTouched)
{
    const QString brew = QDir(root).filePath(QStringLiteral("brew/codex"));
    ASSERT_TRUE(writeFileAtomically(brew, "x"));
    fs::create_symlink(brew.toStdString(), link.toStdString());
    EXPECT_FALSE(AgentHooksInstaller::activateCodexLauncher(link, kept, launcher, appCodex));
    EXPECT_EQ(destination(link), brew.toStdString());
    fs::remove(link.toStdString());
    EXPECT_FALSE(AgentHooksInstaller::activateCodexLauncher(link, kept, launcher, appCodex)) << "missing";
    ASSERT_TRUE(writeFileAtomically(link, "plain"));
    EXPECT_FALSE(AgentHooksInstaller::activateCodexLauncher(link, kept, launcher, appCodex)) << "regular file";
    EXPECT_TRUE(AgentHooksInstaller::restoreCodexLauncher(link, kept, launcher));
    EXPECT_EQ(*readWholeFile(link), QByteArray("plain"));

    // A launcher that cannot run is not linked.
    QFile::remove(link);
    fs::create_symlink(appCodex.toStdString(), link.toStdString());
    QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_FALSE(AgentHooksInstaller::activateCodexLauncher(link, kept, launcher, appCodex));
    EXPECT_EQ(destination(link), appCodex.toStdString());

    // A kept link deleted by hand: restore refuses and leaves the launcher linked.
    QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(AgentHooksInstaller::activateCodexLauncher(link, kept, launcher, appCodex));
    QFile::remove(kept);
    EXPECT_FALSE(AgentHooksInstaller::restoreCodexLauncher(link, kept, launcher));
    EXPECT_EQ(destination(link), fs::absolute(launcher.toStdString()).string());
}

TEST(CodexNotifyLine, OnlyACompleteSingleLineAssignmentNamingTheScriptIsRemoved)
{
    const QString script = QStringLiteral("/h/hooks/qv-hook.sh");
    const struct {
        const char* name;
        QString text;
        bool has;
        QString removed;
    } rows[] = {
        { "array with blank line after", "notify = [\"/h/hooks/qv-hook.sh\", \"codex-notify\"]\n\nmodel = \"o3\"\n",
            true, "model = \"o3\"\n" },
        { "indented, tab before =", "  notify\t= [\"/h/hooks/qv-hook.sh\"]\nx = 1", true, "x = 1" },
        { "after a table header", "model = \"o3\"\n[profiles.x]\nnotify = [\"/h/hooks/qv-hook.sh\"]\n", false,
            "model = \"o3\"\n[profiles.x]\nnotify = [\"/h/hooks/qv-hook.sh\"]\n" },
        { "another program", "notify = [\"/usr/bin/notifier\"]\n", false, "notify = [\"/usr/bin/notifier\"]\n" },
        { "a longer key", "notify_program = \"/h/hooks/qv-hook.sh\"\n", false,
            "notify_program = \"/h/hooks/qv-hook.sh\"\n" },
        { "multi-line array", "notify = [\"/h/hooks/qv-hook.sh\",\n  \"codex-notify\",\n]\n", true,
            "notify = [\"/h/hooks/qv-hook.sh\",\n  \"codex-notify\",\n]\n" },
        { "bracket inside a string", "notify = [\"/h/hooks/qv-hook.sh\", \"a]b\"]\nz = 2\n", true, "z = 2\n" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AgentHooksInstaller::hasNotifyLine(row.text, script), row.has);
        EXPECT_EQ(AgentHooksInstaller::removeNotifyLine(row.text, script), row.removed);
    }
}
