#pragma once

#include "mainwindow/MainSection.h"
#include "mainwindow/MainWindowHooks.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class MainAppView;
class MainNavigator;
class QVTitlebarZoomWindow;

// Owns the program's one main window: made at the first show, then kept for the whole run (closing
// only hides it). Each show brings it to the front; a window that was not on screen is first moved
// to the screen under the pointer when its centre lies on another. The window's views and pages navigate
// through the navigator given. Main thread only.
class MainWindowController final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindowController)
public:
    explicit MainWindowController(
        std::shared_ptr<MainNavigator> navigator, MainWindowHooks hooks = {}, QObject* parent = nullptr);
    ~MainWindowController() override;

    // The hooks the window's views call; they may be filled after the window was made.
    void setHooks(MainWindowHooks hooks);
    [[nodiscard]] const MainWindowHooks& hooks() const { return *m_hooks; }
    [[nodiscard]] const std::shared_ptr<MainNavigator>& navigator() const { return m_navigator; }

    // With a section, selects it first (also when the window is already open).
    void show(std::optional<MainSection> section = std::nullopt);
    // Orders the window out (it stays made).
    void hide();
    [[nodiscard]] QVTitlebarZoomWindow* window() const;
    [[nodiscard]] MainAppView* view() const;
    [[nodiscard]] bool isVisible() const;
    void placeOnMouseScreen();

private:
    void build();

    std::shared_ptr<MainNavigator> m_navigator;
    std::shared_ptr<MainWindowHooks> m_hooks;
    QPointer<QVTitlebarZoomWindow> m_window;
    QPointer<MainAppView> m_view;
};
