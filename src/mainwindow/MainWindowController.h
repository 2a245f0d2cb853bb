#pragma once

#include "core/SlotInventory.h"
#include "mainwindow/MainSection.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class MainAppView;
class MainNavigator;
class MainWindowParts;
class QVTitlebarZoomWindow;
class Scheduler;
class UserDefaults;

// Owns the program's one main window: made at the first show, then kept for the whole run (closing
// only hides it). Each show brings it to the front; a window that was not on screen is first moved
// to the screen under the pointer when its centre lies on another. The window's views and pages navigate
// through the navigator given, and show the parts the program gives. What the user asks of the program from the
// window (the global switch, the settings) the controller tells through its signals. Main thread only.
class MainWindowController final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindowController)
public:
    // parts: none gives the Null parts. defaults: the settings its window reads and stores, and scheduler: what
    // its controls move on; both outlive it.
    MainWindowController(UserDefaults& defaults, Scheduler& scheduler, std::shared_ptr<MainNavigator> navigator,
        std::shared_ptr<MainWindowParts> parts, QObject* parent = nullptr);
    ~MainWindowController() override;

    [[nodiscard]] const std::shared_ptr<MainNavigator>& navigator() const { return m_navigator; }
    [[nodiscard]] const std::shared_ptr<MainWindowParts>& parts() const { return m_parts; }
    // The settings its window reads and stores, for the production-wiring check.
    [[nodiscard]] const UserDefaults& defaults() const { return m_defaults; }
    // The parts and whether each signal is heard, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const;

    // With a section, selects it first (also when the window is already open).
    void show(std::optional<MainSection> section = std::nullopt);
    // Orders the window out (it stays made).
    void hide();
    [[nodiscard]] QVTitlebarZoomWindow* window() const;
    [[nodiscard]] MainAppView* view() const;
    [[nodiscard]] bool isVisible() const;
    void placeOnMouseScreen();

Q_SIGNALS:
    // The user flipped the global dictation switch in the window's top bar (unheard: the log says so).
    void globalDictationSwitched(bool on);
    // The user asked for the settings window, on a page ("team") or its current one (unheard: the log says so).
    void settingsRequested(const std::optional<QString>& page);

private:
    void build();

    UserDefaults& m_defaults;
    Scheduler& m_scheduler;
    std::shared_ptr<MainNavigator> m_navigator;
    std::shared_ptr<MainWindowParts> m_parts;
    QPointer<QVTitlebarZoomWindow> m_window;
    QPointer<MainAppView> m_view;
};
