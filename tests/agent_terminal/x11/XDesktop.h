/*
 * Brings up a private X display with a window manager, then starts terminals on it whose input
 * ends up in files a test can read. The constructor must find a display and start the server
 * before anything else, since the window manager, the terminals and each xdotool call reach it
 * through the stored display name. Starting a terminal also finds its window and activates it, so
 * keys sent afterwards go there.
 */
#pragma once

#include "platform/ChildProcess.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// Xvfb on a free display number, openbox, and an xterm whose tty is raw so every byte it sends
// lands in a file at once.
class XDesktop {
public:
    XDesktop()
    {
        // Starting from the process id keeps parallel test processes apart: pid 1234 gives 90 + 34
        // = 124, so display :124 is tried first. The loop goes on until a spawn returns a process.
        for (int number = 90 + int(QCoreApplication::applicationPid() % 400); number < 999 && !m_xvfb; ++number) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
                || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            m_display = QStringLiteral(":%1").arg(number);
            ChildProcess::Options xvfb;
            xvfb.program = QStringLiteral("Xvfb");
            xvfb.arguments = { m_display, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
                QStringLiteral("-nolisten"), QStringLiteral("tcp") };
            m_xvfb = ChildProcess::spawn(xvfb);
            // The socket's appearance shows that the server is listening; the wait gives up after
            // about 5 seconds.
            for (int i = 0; i < 500 && !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)); ++i)
                std::this_thread::sleep_for(10ms);
        }
        qputenv("DISPLAY", m_display.toUtf8());
        ChildProcess::Options wm;
        wm.program = QStringLiteral("openbox");
        wm.extraEnvironment = { { QStringLiteral("DISPLAY"), m_display } };
        m_wm = ChildProcess::spawn(wm);
    }

    // An xterm of the given class whose raw tty bytes go to output; extra runs in its shell first
    // (in the background). Answers the window id, empty when it did not start.
    QString startTerminal(const QString& output, const QString& windowClass = QStringLiteral("QvAgentTerm"),
        const QString& extra = QString())
    {
        ChildProcess::Options xterm;
        xterm.program = QStringLiteral("xterm");
        // The extra text is pasted right before exec, so it must end with its own separator, such
        // as "&". The shell creates the output file only after stty has run.
        xterm.arguments = { QStringLiteral("-class"), windowClass, QStringLiteral("-e"), QStringLiteral("sh"),
            QStringLiteral("-c"), QStringLiteral("stty raw -echo; %2 exec cat > '%1'").arg(output, extra) };
        xterm.extraEnvironment = { { QStringLiteral("DISPLAY"), m_display } };
        m_terminals.push_back(ChildProcess::spawn(xterm));
        const auto found
            = xdotool({ QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--class"), windowClass });
        if (!found.succeeded())
            return {};
        const QString window = QString::fromUtf8(found.standardOutput).split(u'\n').value(0).trimmed();
        activate(window);
        // The file's existence therefore means the tty is already raw. The caller must pass a path
        // that doesn't exist yet, or this wait ends at once.
        for (int i = 0; i < 1000 && !QFileInfo::exists(output); ++i)
            std::this_thread::sleep_for(10ms);
        return QFileInfo::exists(output) ? window : QString();
    }

    // Indexes follow the order of startTerminal calls, failed ones included; an index past the end
    // throws.
    [[nodiscard]] qint32 terminalPID(size_t index) const
    {
        return m_terminals.at(index) ? m_terminals.at(index)->pid() : 0;
    }
    [[nodiscard]] const QString& display() const { return m_display; }

    bool activate(const QString& window) const
    {
        return xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), window }).succeeded();
    }

    CommandResult xdotool(const QStringList& arguments) const
    {
        return runCommand(QStringLiteral("env"),
            QStringList { QStringLiteral("DISPLAY=") + m_display, QStringLiteral("xdotool") } + arguments, 10000ms);
    }

private:
    // Members are destroyed in reverse order, so the terminals are released first and the X server
    // last.
    QString m_display;
    std::unique_ptr<ChildProcess> m_xvfb;
    std::unique_ptr<ChildProcess> m_wm;
    std::vector<std::unique_ptr<ChildProcess>> m_terminals;
};
