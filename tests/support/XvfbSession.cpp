#include "support/XvfbSession.h"

#include "platform/AppPaths.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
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

// Writes a configuration file; false when it cannot.
bool writeConfig(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The window manager's command line, with a configuration of the test's own written beside the display's files: no
// key bindings (their defaults take the shortcuts the tests press, Alt+Space among them), nothing shown besides the
// windows (no panel, no tray, no background program), and a home of its own, so it writes nothing into the test's.
ChildProcess::Options windowManagerOptions(WindowManager manager, bool holdWindowMenu, const QString& base)
{
    ChildProcess::Options options;
    options.program = windowManagerProgram(manager);
    const QString home = base + QStringLiteral("-wm-home");
    QDir().mkpath(home);
    options.extraEnvironment.insert(QStringLiteral("HOME"), home);
    switch (manager) {
    case WindowManager::openbox: {
        const QString config = home + QStringLiteral("/rc.xml");
        // Alt+Space for the window menu only when asked, as openbox holds it on a desktop.
        const QByteArray bindings = holdWindowMenu
            ? QByteArrayLiteral("<keyboard><keybind key=\"A-space\"><action name=\"ShowMenu\"><menu>client-menu"
                                "</menu></action></keybind></keyboard>")
            : QByteArrayLiteral("<keyboard/>");
        writeConfig(config,
            "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">"
            "<focus><focusNew>yes</focusNew></focus>"
                + bindings + "<mouse/></openbox_config>\n");
        options.arguments = { QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), config };
        break;
    }
    case WindowManager::fluxbox: {
        // Its files in place before it starts: without them it copies its defaults over the configuration given.
        // A plain background: the default style's wallpaper setter opens a message window when it finds no tool.
        const QString dir = home + QStringLiteral("/.fluxbox");
        QDir().mkpath(dir);
        for (const char* empty : { "keys", "apps", "overlay", "windowmenu", "slitlist" })
            writeConfig(dir + QLatin1Char('/') + QLatin1String(empty), QByteArray());
        writeConfig(dir + QStringLiteral("/menu"), "[begin] (menu)\n[end]\n");
        writeConfig(dir + QStringLiteral("/style"), "background: solid\nbackground.color: #336699\n");
        const QString init = dir + QStringLiteral("/init");
        writeConfig(init,
            QStringLiteral("session.keyFile: %1/keys\nsession.appsFile: %1/apps\nsession.menuFile: %1/menu\n"
                           "session.styleFile: %1/style\nsession.styleOverlay: %1/overlay\n"
                           "session.screen0.windowMenu: %1/windowmenu\nsession.slitlistFile: %1/slitlist\n"
                           "session.screen0.toolbar.visible: false\nsession.screen0.toolbar.tools: clock\n"
                           "session.screen0.focusNewWindows: true\n"
                           "session.configVersion: 13\n")
                .arg(dir)
                .toUtf8());
        options.arguments = { QStringLiteral("-rc"), init };
        break;
    }
    case WindowManager::icewm: {
        // Every shortcut it knows (the list its package ships) set to none, and no task bar.
        QByteArray preferences = "ShowTaskBar=0\nWin95Keys=0\nModSuperIsCtrlAlt=0\n";
        QFile shipped(QStringLiteral("/usr/share/icewm/preferences"));
        if (shipped.open(QIODevice::ReadOnly)) {
            static const QRegularExpression key(QStringLiteral("^#\\s*(Key\\w+)="));
            for (const QByteArray& line : shipped.readAll().split('\n'))
                if (const auto match = key.match(QString::fromLatin1(line)); match.hasMatch())
                    preferences += match.captured(1).toLatin1() + "=\"\"\n";
        }
        writeConfig(home + QStringLiteral("/preferences"), preferences);
        writeConfig(home + QStringLiteral("/keys"), QByteArray());
        writeConfig(home + QStringLiteral("/toolbar"), QByteArray());
        options.extraEnvironment.insert(QStringLiteral("ICEWM_PRIVCFG"), home);
        break;
    }
    }
    return options;
}
} // namespace

QString windowManagerProgram(WindowManager manager)
{
    switch (manager) {
    case WindowManager::openbox:
        return QStringLiteral("openbox");
    case WindowManager::fluxbox:
        return QStringLiteral("fluxbox");
    case WindowManager::icewm:
        return QStringLiteral("icewm");
    }
    return QString();
}

XvfbSession::XvfbSession(QSize screen, WindowManager manager, ManagerKeys keys)
    : m_manager(manager)
    , m_keys(keys)
{
    // One deadline for the whole desktop: the server, then the window manager.
    const QDeadlineTimer deadline(peerDeadline);
    const QString base = temporaryDirectory()
        + QStringLiteral("/xvfb-%1-%2").arg(QCoreApplication::applicationPid()).arg(quintptr(this));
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
    m_running = startWindowManager(base, deadline);
}

bool XvfbSession::startWindowManager(const QString& base, const QDeadlineTimer& deadline)
{
    const QString name = windowManagerProgram(m_manager);
    if (!haveProgram(name)) {
        m_error = name + QStringLiteral(" is needed for the X11 tests (scripts/setup installs it)");
        return false;
    }
    ChildProcess::Options manager = windowManagerOptions(m_manager, m_keys == ManagerKeys::windowMenu, base);
    manager.extraEnvironment.insert(QStringLiteral("DISPLAY"), m_display);
    const QString managerLog = base + QStringLiteral("-wm.log");
    manager.stderrPath = managerLog;
    const QString managerOutput = base + QStringLiteral("-wm.out");
    manager.stdoutPath = managerOutput;
    m_windowManager = ChildProcess::spawn(manager, &m_error);
    if (!m_windowManager) {
        m_error = name + QStringLiteral(" could not be started: ") + m_error;
        return false;
    }
    // The window manager is ready once it announces itself on the root window and has taken the keyboard focus from
    // the server's default (the focus following the pointer): every one of these puts it somewhere of its own.
    QString lastAnswer;
    for (;;) {
        const auto r = runCommand(QStringLiteral("env"),
            { QStringLiteral("DISPLAY=") + m_display, QStringLiteral("xprop"), QStringLiteral("-root"),
                QStringLiteral("_NET_SUPPORTING_WM_CHECK") },
            10s);
        if (r.succeeded() && r.standardOutput.contains("window id")) {
            const auto focus = xdotoolResult({ QStringLiteral("getwindowfocus"), QStringLiteral("-f") });
            bool ok = false;
            const quint64 window = QString::fromLatin1(focus.standardOutput.trimmed()).toULongLong(&ok);
            if (focus.succeeded() && ok && window > 1) {
                m_idleFocus = window;
                return true;
            }
            lastAnswer
                = QStringLiteral("the keyboard focus still on ") + QString::fromLatin1(focus.standardOutput.trimmed());
        } else {
            lastAnswer = QString::fromLocal8Bit((r.standardOutput + r.standardError).trimmed());
        }
        if (!m_windowManager->isRunning()) {
            m_error = QStringLiteral("%1 ended at start on %2 (%3): %4")
                          .arg(name, m_display, howItEnded(*m_windowManager),
                              logTail(managerLog) + QStringLiteral(" / ") + logTail(managerOutput));
            return false;
        }
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("%1 was not ready (_NET_SUPPORTING_WM_CHECK and the focus) on %2 within %3 s; "
                                     "it said \"%4\"; %1 wrote: %5")
                          .arg(name, m_display)
                          .arg(peerDeadline.count() / 1000)
                          .arg(lastAnswer, logTail(managerLog));
            return false;
        }
        QThread::msleep(50);
    }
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
