#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class InputMonitor;

// Watches what dismisses a floating panel from outside while it shows: a mouse press in another of
// our windows (the press still goes on to its target), a press in another program (seen by the
// global input monitor the start gave OutsideClickMonitor, as our windows never receive it; with
// none given, such presses go unseen), the program losing the activation, and Escape, which it
// swallows. Presses on the panel itself and on its anchor are left alone: the anchor's own click
// toggles the panel. The dismissal may come more than once: the owner closes once. Stops watching
// when destroyed.
class OutsideClickWatcher final : public QObject {
    Q_OBJECT
public:
    enum class Reason { clickElsewhere, clickInOtherProgram, deactivation, escape };

    OutsideClickWatcher(QWidget* panel, QWidget* anchor, std::function<void(Reason)> dismiss);
    ~OutsideClickWatcher() override;
    // Stops watching at once (the owner closed; the watcher itself may be deleted later).
    void disarm();

    // True when a point on the screen lies on none of this program's visible windows: a press there
    // belongs to another program.
    [[nodiscard]] static bool isOutsideOurWindows(QPoint global);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dismissNow(Reason reason);
    void dismissLater(Reason reason);

    QPointer<QWidget> m_panel;
    QPointer<QWidget> m_anchor;
    std::function<void(Reason)> m_dismiss;
    std::shared_ptr<InputMonitor> m_monitor;
};
