#include "support/XvfbSession.h"

#include "platform/AppPaths.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <chrono>

using namespace std::chrono_literals;

namespace {
// The last lines a peer wrote to its log, for a failure message.
QString logTail(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no output)");
    const QByteArray text = file.readAll().trimmed();
    return text.isEmpty() ? QStringLiteral("(no output)") : QString::fromLocal8Bit(text.right(600));
}

QString howItEnded(ChildProcess& child)
{
    return QStringLiteral("exit status %1").arg(child.exitCode().value_or(-1));
}
} // namespace

XvfbSession::XvfbSession(QSize screen, ManagerKeys keys)
{
    // One deadline for the whole desktop: the server, then the window manager.
    const QDeadlineTimer deadline(peerDeadline);
    const QString base = temporaryDirectory() + QStringLiteral("/xvfb-%1-%2")
                                                    .arg(QCoreApplication::applicationPid())
                                                    .arg(quintptr(this));
    // Xvfb picks a free display number itself and writes it to the given descriptor once it accepts
    // connections: no race with other tests starting displays at the same time.
    const QString numberFile = base + QStringLiteral("-display");
    const QString serverLog = base + QStringLiteral("-xvfb.log");
    ChildProcess::Options options;
    options.program = QStringLiteral("Xvfb");
    options.arguments = { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
        QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
        QStringLiteral("-nolisten"), QStringLiteral("tcp"),
        // No reset when the last client leaves: a reset between the readiness probe's connections and
        // the window manager's would greet the manager with a server in the middle of regenerating.
        QStringLiteral("-noreset") };
    options.stdoutPath = numberFile;
    options.stderrPath = serverLog;
    m_server = ChildProcess::spawn(options, &m_error);
    if (!m_server) {
        m_error = QStringLiteral("Xvfb could not be started: ") + m_error;
        return;
    }
    while (m_display.isEmpty()) {
        QFile file(numberFile);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray line = file.readAll();
            if (line.endsWith('\n')) // the whole number is there
                m_display = QStringLiteral(":") + QString::fromLatin1(line.trimmed());
        }
        if (!m_display.isEmpty())
            break;
        if (!m_server->isRunning()) {
            m_error = QStringLiteral("Xvfb ended at start (%1): %2").arg(howItEnded(*m_server), logTail(serverLog));
            return;
        }
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("Xvfb did not report its display within %1 s: %2")
                          .arg(peerDeadline.count() / 1000)
                          .arg(logTail(serverLog));
            return;
        }
        QThread::msleep(20);
    }
    QFile::remove(numberFile);
    m_running = true;
    // openbox without key bindings unless asked: its default ones (Alt+Space for the window menu) would take the
    // shortcuts the tests register.
    const QString config = base + QStringLiteral("-openbox-rc.xml");
    const QByteArray bindings = keys == ManagerKeys::windowMenu
        ? QByteArrayLiteral("<keyboard><keybind key=\"A-space\"><action name=\"ShowMenu\"><menu>client-menu</menu>"
                            "</action></keybind></keyboard>")
        : QByteArrayLiteral("<keyboard/>");
    QFile rc(config);
    if (rc.open(QIODevice::WriteOnly))
        rc.write("<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">"
                 "<focus><focusNew>yes</focusNew></focus>"
            + bindings + "<mouse/></openbox_config>\n");
    rc.close();
    const QString managerLog = base + QStringLiteral("-openbox.log");
    ChildProcess::Options manager;
    manager.program = QStringLiteral("openbox");
    manager.arguments = { QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), config };
    manager.extraEnvironment.insert(QStringLiteral("DISPLAY"), m_display);
    manager.stderrPath = managerLog;
    const QString managerOutput = base + QStringLiteral("-openbox.out");
    manager.stdoutPath = managerOutput;
    m_windowManager = ChildProcess::spawn(manager, &m_error);
    if (!m_windowManager) {
        m_error = QStringLiteral("openbox could not be started: ") + m_error;
        m_running = false;
        return;
    }
    // openbox is ready once it announces itself on the root window.
    QString lastAnswer;
    for (;;) {
        const auto r = runCommand(QStringLiteral("env"),
            { QStringLiteral("DISPLAY=") + m_display, QStringLiteral("xprop"), QStringLiteral("-root"),
                QStringLiteral("_NET_SUPPORTING_WM_CHECK") },
            10s);
        if (r.succeeded() && r.standardOutput.contains("window id"))
            return;
        lastAnswer = QString::fromLocal8Bit((r.standardOutput + r.standardError).trimmed());
        if (!m_windowManager->isRunning()) {
            m_error = QStringLiteral("openbox ended at start on %1 (%2): %3")
                          .arg(m_display, howItEnded(*m_windowManager),
                              logTail(managerLog) + QStringLiteral(" / ") + logTail(managerOutput));
            break;
        }
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("openbox did not announce itself (_NET_SUPPORTING_WM_CHECK) on %1 within %2 s; "
                                     "xprop said \"%3\"; openbox wrote: %4")
                          .arg(m_display)
                          .arg(peerDeadline.count() / 1000)
                          .arg(lastAnswer, logTail(managerLog));
            break;
        }
        QThread::msleep(50);
    }
    m_running = false;
}

XvfbSession::~XvfbSession()
{
    stop();
}

void XvfbSession::stop()
{
    if (m_windowManager)
        m_windowManager->terminate();
    if (m_server)
        m_server->terminate();
    m_windowManager.reset();
    m_server.reset();
    m_running = false;
}

std::unique_ptr<ChildProcess> XvfbSession::spawn(const QString& program, const QStringList& arguments) const
{
    ChildProcess::Options options;
    options.program = program;
    options.arguments = arguments;
    options.extraEnvironment.insert(QStringLiteral("DISPLAY"), m_display);
    QString error;
    auto child = ChildProcess::spawn(options, &error);
    if (!child)
        qWarning("cannot start %s: %s", qPrintable(program), qPrintable(error));
    return child;
}

bool XvfbSession::xdotool(const QStringList& arguments) const
{
    return xdotoolResult(arguments).succeeded();
}

CommandResult XvfbSession::xdotoolResult(const QStringList& arguments) const
{
    return runCommand(QStringLiteral("env"),
        QStringList { QStringLiteral("DISPLAY=") + m_display, QStringLiteral("xdotool") } + arguments, 30s);
}
