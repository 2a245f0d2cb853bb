#pragma once

#include "platform/Facility.h"

#include <QString>

#include <memory>
#include <optional>

// The running applications as the desktop shows them: on X11 the top-level windows of the window
// manager's client list grouped by their process (_NET_WM_PID), keyed by the lower-cased WM_CLASS
// class; the frontmost one is the owner of _NET_ACTIVE_WINDOW.
class DesktopApplications {
public:
    struct Application {
        qint32 pid = 0;
        std::optional<QString> appId;
        bool regular = true;
        bool terminated = false;
        bool hidden = false;
        bool operator==(const Application&) const = default;
    };

    virtual ~DesktopApplications() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const = 0;
    virtual std::optional<Application> frontmost() = 0;
    virtual std::optional<Application> applicationForPID(qint32 pid) = 0;
    virtual std::optional<Application> applicationForID(const QString& appId) = 0;
    // Asks the window manager to show and activate the application's window (all of them with
    // allWindows); answers whether the request was sent, not whether it worked.
    virtual bool activate(const Application& application, bool allWindows) = 0;

    static std::shared_ptr<DesktopApplications> makeNull();
};

using DesktopApplicationsFacility = Facility<DesktopApplications>;
