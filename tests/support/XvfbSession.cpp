#include "support/XvfbSession.h"

#include <QFile>
#include <QFileInfo>

#include "platform/AppPaths.h"
#include <QThread>

#include <chrono>

using namespace std::chrono_literals;

XvfbSession::XvfbSession()
{
    // Xvfb picks a free display number itself and writes it to the given descriptor: no race with
    // other tests starting displays at the same time.
    const QString numberFile = temporaryDirectory() + QStringLiteral("/xvfb-display-%1").arg(quintptr(this));
    ChildProcess::Options options;
    options.program = QStringLiteral("Xvfb");
    options.arguments = { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
        QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") };
    options.stdoutPath = numberFile;
    m_server = ChildProcess::spawn(options, &m_error);
    if (!m_server)
        return;
    for (int i = 0; i < 600 && m_display.isEmpty(); ++i) { // up to 15 s on a loaded machine
        QFile file(numberFile);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray line = file.readAll();
            if (line.endsWith('\n')) // the whole number is there
                m_display = QStringLiteral(":") + QString::fromLatin1(line.trimmed());
        }
        if (m_display.isEmpty()) {
            if (!m_server->isRunning()) {
                m_error = QStringLiteral("Xvfb ended at start");
                return;
            }
            QThread::msleep(25);
        }
    }
    QFile::remove(numberFile);
    if (m_display.isEmpty()) {
        m_error = QStringLiteral("Xvfb did not report its display");
        return;
    }
    m_running = true;
    // openbox without key bindings: its default ones (Alt+Space for the window menu) would take the
    // shortcuts the tests register.
    const QString config = temporaryDirectory() + QStringLiteral("/openbox-rc-%1.xml").arg(quintptr(this));
    QFile rc(config);
    if (rc.open(QIODevice::WriteOnly))
        rc.write("<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">"
                 "<focus><focusNew>yes</focusNew></focus><keyboard/><mouse/></openbox_config>\n");
    rc.close();
    m_windowManager
        = spawn(QStringLiteral("openbox"), { QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), config });
    // openbox is ready once it announces itself on the root window.
    for (int i = 0; i < 300; ++i) {
        const auto r = runCommand(QStringLiteral("sh"),
            { QStringLiteral("-c"), QStringLiteral("DISPLAY=%1 xprop -root _NET_SUPPORTING_WM_CHECK").arg(m_display) },
            2000ms);
        if (r.succeeded() && r.standardOutput.contains("window id"))
            return;
        QThread::msleep(50);
    }
    m_error = QStringLiteral("openbox did not start");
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
    QStringList quoted;
    for (const auto& a : arguments)
        quoted << QStringLiteral("'%1'").arg(a);
    const auto r = runCommand(QStringLiteral("sh"),
        { QStringLiteral("-c"), QStringLiteral("DISPLAY=%1 xdotool %2").arg(m_display, quoted.join(QLatin1Char(' '))) },
        5000ms);
    return r.succeeded();
}
