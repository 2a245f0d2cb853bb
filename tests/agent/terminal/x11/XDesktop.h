#pragma once

#include "platform/ChildProcess.h"
#include "support/DesktopTestHelpers.h"
#include "support/XvfbSession.h"

#include <QFileInfo>
#include <QStringList>

#include <memory>
#include <vector>

// A private display (Xvfb and openbox, ready before use), and xterms whose tty is raw so every byte
// they send lands in a file at once. The display becomes this process's DISPLAY.
class XDesktop {
public:
    XDesktop()
    {
        if (m_session.isRunning())
            qputenv("DISPLAY", m_session.displayName().toUtf8());
    }

    [[nodiscard]] bool isRunning() const { return m_session.isRunning(); }
    [[nodiscard]] QString error() const { return m_session.error(); }

    // An xterm of the given class whose raw tty bytes go to output; extra runs in its shell first
    // (in the background). Answers the window id, empty when it did not start.
    QString startTerminal(const QString& output, const QString& windowClass = QStringLiteral("QvAgentTerm"),
        const QString& extra = QString())
    {
        m_terminals.push_back(m_session.spawn(QStringLiteral("xterm"),
            { QStringLiteral("-class"), windowClass, QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("stty raw -echo; %2 exec cat > '%1'").arg(output, extra) }));
        const auto found
            = xdotool({ QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--class"), windowClass });
        if (!found.succeeded())
            return {};
        const QString window = QString::fromUtf8(found.standardOutput).split(u'\n').value(0).trimmed();
        activate(window);
        // The shell in the terminal creates the file once its tty is raw: the terminal is ready.
        return waitFor([&] { return QFileInfo::exists(output); }, int(peerDeadline.count())) ? window : QString();
    }

    [[nodiscard]] qint32 terminalPID(size_t index) const
    {
        return m_terminals.at(index) ? m_terminals.at(index)->pid() : 0;
    }
    [[nodiscard]] QString display() const { return m_session.displayName(); }

    bool activate(const QString& window) const
    {
        return xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), window }).succeeded();
    }

    [[nodiscard]] CommandResult xdotool(const QStringList& arguments) const
    {
        return m_session.xdotoolResult(arguments);
    }

private:
    XvfbSession m_session;
    std::vector<std::unique_ptr<ChildProcess>> m_terminals;
};
