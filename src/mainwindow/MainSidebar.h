#pragma once

#include "mainwindow/MainSection.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class MainNavigator;
class QScrollArea;
class SidebarRow;

// The main window's leading column: the logo, the six section rows (they shrink and scroll when the
// window is short) and the footer's invite, settings and help rows. The selection lives in the window's
// navigator, which outlives the sidebar; the sidebar holds nothing of its own.
class MainSidebar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int sidebarWidth = 232;
    // The settings window, on a page ("team") or its current one (none).
    using OpenSettings = std::function<void(const std::optional<QString>& page)>;

    MainSidebar(MainNavigator& navigator, OpenSettings openSettings, QWidget* parent = nullptr);

    // Symbol of each section's row.
    [[nodiscard]] static QString symbolFor(MainSection section);
    [[nodiscard]] SidebarRow* rowFor(MainSection section) const { return m_rows.at(section); }
    [[nodiscard]] QList<SidebarRow*> footerRows() const { return m_footer; }
    [[nodiscard]] QScrollArea* sectionList() const { return m_list; }

    void openSettings(const std::optional<QString>& page);
    void openHelp();

private:
    void retranslate();
    void showSelection(MainSection section);

    MainNavigator& m_navigator;
    OpenSettings m_openSettings;
    std::map<MainSection, SidebarRow*> m_rows;
    QList<SidebarRow*> m_footer;
    QScrollArea* m_list;
};
