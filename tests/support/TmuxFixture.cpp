/*
 * Drives a private tmux server through its command line: calls to it go through tmux(), which
 * blocks until the command ends or 30 seconds pass. startPane has to come first, since it creates
 * the session, and the pane id it answers is the target the other calls take. Agents are watched
 * from outside, through /proc and the key log they write. The waits poll and report a passed
 * deadline in their result.
 */
#include "support/TmuxFixture.h"

#include "platform/ChildProcess.h"
#include "platform/ProcessTable.h"
#include "support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

TmuxFixture::TmuxFixture()
    : m_socket(m_dir.filePath(QStringLiteral("tmux.sock")))
{
}

TmuxFixture::~TmuxFixture()
{
    // Without a started session there is no server to stop. This runs before the members are
    // destroyed, so the socket's folder still exists when tmux connects.
    if (m_started)
        tmux({ QStringLiteral("kill-server") });
}

QString TmuxFixture::tmuxPath()
{
    return findOnPath(QStringLiteral("tmux"));
}

QString TmuxFixture::fakeAgent(const QString& name)
{
    return binaryDir() + QStringLiteral("/tests/support/fakeagent/") + name;
}

bool TmuxFixture::tmux(const QStringList& arguments, QString* output) const
{
    // The socket and configuration options belong to tmux itself and must stand before the
    // subcommand; /dev/null keeps the user's own settings out.
    const auto result = runCommand(tmuxPath(),
        QStringList { QStringLiteral("-S"), m_socket, QStringLiteral("-f"), QStringLiteral("/dev/null") } + arguments,
        30s);
    if (output)
        *output = QString::fromUtf8(result.standardOutput);
    return result.succeeded();
}

std::optional<QString> TmuxFixture::startPane(const QStringList& command)
{
    QString output;
    QStringList arguments;
    // A detached session has no terminal to take its size from, so the first call fixes it at 200
    // columns by 50 rows.
    if (!m_started)
        arguments = { QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-x"), QStringLiteral("200"),
            QStringLiteral("-y"), QStringLiteral("50"), QStringLiteral("-P"), QStringLiteral("-F"),
            QStringLiteral("#{pane_id}") };
    else
        arguments = { m_splitNext ? QStringLiteral("split-window") : QStringLiteral("new-window"), QStringLiteral("-d"),
            QStringLiteral("-P"), QStringLiteral("-F"), QStringLiteral("#{pane_id}") };
    arguments += command;
    if (!tmux(arguments, &output))
        return std::nullopt;
    // Set only after success, so a failed first call is followed by another new-session.
    m_started = true;
    return output.trimmed();
}

std::optional<qint32> TmuxFixture::agentPID(const QString& pane) const
{
    QString output;
    if (!tmux({ QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"), pane,
                  QStringLiteral("#{pane_pid}") },
            &output))
        return std::nullopt;
    const qint32 panePID = output.trimmed().toInt();
    auto isAgent = [](qint32 pid) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            return false;
        // Arguments in cmdline end in a zero byte: "/x/codex", "--log", "f" yields "/x/codex". An
        // empty cmdline matches nothing.
        const QByteArray first = cmdline.readAll().split('\0').value(0);
        return first.endsWith("/claude") || first.endsWith("/codex");
    };
    // The pane's shell may still be starting the agent.
    const QDeadlineTimer deadline(peerDeadline);
    do {
        // The command may have replaced the pane's shell, so the pane's own process is tried
        // before its direct children.
        if (isAgent(panePID))
            return panePID;
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            bool ok = false;
            const qint32 pid = entry.toInt(&ok);
            // Names such as "self" are not numbers and drop out here.
            if (ok && ProcessTable::parentPID(pid) == panePID && isAgent(pid))
                return pid;
        }
        std::this_thread::sleep_for(20ms);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

QString TmuxFixture::capture(const QString& pane) const
{
    QString output;
    tmux({ QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"), pane }, &output);
    return output;
}

bool TmuxFixture::waitForText(const QString& pane, const QString& text) const
{
    const QDeadlineTimer deadline(peerDeadline);
    // A failed capture without output just means another round.
    while (!capture(pane).contains(text)) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(30ms);
    }
    return true;
}

QStringList TmuxFixture::agentKeys(const QString& logPath)
{
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

bool TmuxFixture::waitForAgentKeys(const QString& logPath, const QStringList& expected)
{
    const QDeadlineTimer deadline(peerDeadline);
    // The whole list must match in order, so an extra key keeps this waiting until the deadline.
    // An empty expected list matches at once while no log exists.
    while (agentKeys(logPath) != expected) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}
