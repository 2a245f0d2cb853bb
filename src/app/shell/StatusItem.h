#pragma once

#include "app/shell/MenuBuilder.h"
#include "app/shell/StatusIconModel.h"

#include <QHash>
#include <QIcon>
#include <QObject>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

// The status item in the desktop's tray: its icon, its tooltip and its menu, refilled each time it opens.
class StatusItem final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusItem)
public:
    using EntriesProvider = std::function<std::vector<MenuEntry>()>;

    explicit StatusItem(QObject* parent = nullptr);
    ~StatusItem() override;

    // A new menu whose entries come from provider each time it opens.
    void rebuildMenu(EntriesProvider provider, MenuBuilder::Dispatch dispatch);
    // Refills the menu now, as opening it does.
    void refreshMenu();
    [[nodiscard]] QMenu* menu() const { return m_menu.get(); }

    void setIcon(const StatusIconModel& model);
    [[nodiscard]] QIcon icon() const;
    // Whether a tray host shows the icon: without one (GNOME's default) its tooltip and menu reach nobody.
    [[nodiscard]] bool isShownInTray() const;
    void setToolTip(const QString& text);
    [[nodiscard]] QString toolTip() const;

    // The icon drawn for a model: the resource image tinted and dimmed, or the theme's fallback.
    [[nodiscard]] static QIcon renderIcon(const StatusIconModel& model);

private:
    QSystemTrayIcon* m_tray = nullptr;
    std::unique_ptr<QMenu> m_menu;
    EntriesProvider m_provider;
    MenuBuilder::Dispatch m_dispatch;
    QHash<QString, QIcon> m_icons; // drawn looks by model and panel colour
};
