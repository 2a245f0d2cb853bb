#pragma once

#include "mainwindow/MainSection.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class MainNavigator;
class MainWindowParts;
class MainSidebar;
class MainTopBar;
class QVToastOverlay;
class Scheduler;
class UserDefaults;

// The main window's root: the sidebar on the leading side and, beside it, the rounded content card
// with the top bar and the selected section's page. A page is made afresh each time its section is
// selected and discarded when another is. Toasts show over everything; the assistant, while open,
// over the bottom-trailing corner. The navigator given says which section and whether the assistant; the
// view hands it to the pages and the assistant it asks the program's parts for (none: the Null parts). Laid out right-to-left while the UI speaks Arabic
// or Urdu.
class MainAppView final : public QWidget {
    Q_OBJECT
public:
    // The window's minimum where the screen has room for it; on a smaller screen the view compresses.
    static constexpr int minimumWidth = 900;
    static constexpr int minimumHeight = 620;
    static constexpr double cardRadius = 18;
    static constexpr int cardTop = 10;
    static constexpr int cardTrailing = 12;
    static constexpr int cardBottom = 12;

    // defaults: the settings its bars read and store, and scheduler: what their controls move on; both outlive the
    // view.
    MainAppView(UserDefaults& defaults, Scheduler& scheduler, std::shared_ptr<MainNavigator> navigator,
        std::shared_ptr<MainWindowParts> parts, QWidget* parent = nullptr);

    [[nodiscard]] const std::shared_ptr<MainNavigator>& navigator() const { return m_navigator; }
    [[nodiscard]] const std::shared_ptr<MainWindowParts>& parts() const { return m_parts; }
    [[nodiscard]] MainSidebar* sidebar() const { return m_sidebar; }
    [[nodiscard]] MainTopBar* topBar() const { return m_topBar; }
    [[nodiscard]] QWidget* page() const { return m_page; }
    [[nodiscard]] QWidget* contentCard() const { return m_card; }
    [[nodiscard]] QWidget* assistantLayer() const { return m_assistant; }
    // True for the UI languages written right to left.
    [[nodiscard]] static bool isRightToLeft(const QString& language);

Q_SIGNALS:
    // The user flipped the program's global dictation switch in the top bar.
    void globalDictationSwitched(bool on);
    // The user asked for the settings window, on a page ("team") or on its current one (none).
    void settingsRequested(const std::optional<QString>& page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showSection(MainSection section);
    void showAssistant(bool open);
    void applyDirection();
    void placeAssistant();

    std::shared_ptr<MainNavigator> m_navigator;
    std::shared_ptr<MainWindowParts> m_parts;
    MainSidebar* m_sidebar;
    QWidget* m_card;
    MainTopBar* m_topBar;
    QWidget* m_pageHost;
    QWidget* m_corners;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_assistant;
    QVToastOverlay* m_toasts;
};
