#pragma once

#include "platform/ChildProcess.h"
#include "platform/FrontmostApplication.h"
#include "support/DesktopTestHelpers.h"
#include "support/XvfbSession.h"

#include <QFileInfo>

#include <memory>

// Waits until the window of the process is the active one. A window that took the focus before
// openbox managed it is not always made the active one: the window manager is asked, as a click would.
inline bool waitUntilActive(const XvfbSession& xvfb, FrontmostApplication& front, qint64 pid)
{
    int attempts = 0;
    return waitFor([&] {
        const auto app = front.frontmost();
        if (app && app->pid == pid)
            return true;
        if (++attempts % 25 == 0)
            xvfb.xdotool({ QStringLiteral("search"), QStringLiteral("--pid"), QString::number(pid),
                QStringLiteral("windowmap"), QStringLiteral("windowactivate"), QStringLiteral("windowfocus") });
        return false;
    });
}

// Starts the text receiver window on the test's display (writing what it receives to out) and waits
// until the window manager made it the active window. None when it did not get there in time.
inline std::unique_ptr<ChildProcess> startTextReceiver(
    const XvfbSession& xvfb, FrontmostApplication& front, const QString& out, const QString& windowClass)
{
    auto receiver = xvfb.spawn(buildDir() + QStringLiteral("/tests/support/XTextReceiver/qv_x_text_receiver"),
        { out, QStringLiteral("--class"), windowClass });
    if (!receiver || !waitFor([&] { return QFileInfo::exists(out + QStringLiteral(".ready")); }))
        return nullptr;
    return waitUntilActive(xvfb, front, receiver->pid()) ? std::move(receiver) : nullptr;
}
