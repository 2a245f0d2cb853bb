#pragma once

#include <QtGlobal>

#include <memory>

class InputMonitor;

// The one global input monitor that the outside-click watchers of popovers and action menus listen to. Those
// panels are made by buttons deep inside every page, so the monitor is given here once instead of to each. The
// program's start gives it the desktop's monitor; tests give theirs and put the previous one back. Main
// thread only.
class OutsideClickMonitor final {
public:
    OutsideClickMonitor() = default;
    Q_DISABLE_COPY_MOVE(OutsideClickMonitor)

    static OutsideClickMonitor& shared();

    // From now on the watchers made listen to this monitor (none: to none). Answers the one given before.
    std::shared_ptr<InputMonitor> setMonitor(std::shared_ptr<InputMonitor> monitor);
    // The monitor given; none until one is, and then a watcher sees no press in another program.
    [[nodiscard]] const std::shared_ptr<InputMonitor>& monitor() const { return m_monitor; }

private:
    std::shared_ptr<InputMonitor> m_monitor;
};
