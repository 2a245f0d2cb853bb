#pragma once

#include "platform/ChildProcess.h"
#include "platform/FrontmostApplication.h"
#include "support/DesktopTestHelpers.h"
#include "support/XvfbSession.h"

#include <QFileInfo>

#include <memory>

// Starts the text receiver window on the test's display (writing what it receives to out) and waits
// until the window manager made it the active window. None when it did not get there in time.
inline std::unique_ptr<ChildProcess> startTextReceiver(
    const XvfbSession& xvfb, FrontmostApplication& front, const QString& out, const QString& windowClass)
{
    auto receiver = xvfb.spawn(buildDir() + QStringLiteral("/tests/support/XTextReceiver/qv_x_text_receiver"),
        { out, QStringLiteral("--class"), windowClass });
    if (!receiver || !waitFor([&] { return QFileInfo::exists(out + QStringLiteral(".ready")); }))
        return nullptr;
    int attempts = 0;
    const bool active = waitFor([&] {
        const auto app = front.frontmost();
        if (app && app->pid == receiver->pid())
            return true;
        if (++attempts % 25 == 0)
            xvfb.xdotool({ QStringLiteral("search"), QStringLiteral("--pid"), QString::number(receiver->pid()),
                QStringLiteral("windowmap"), QStringLiteral("windowactivate"), QStringLiteral("windowfocus") });
        return false;
    });
    return active ? std::move(receiver) : nullptr;
}
