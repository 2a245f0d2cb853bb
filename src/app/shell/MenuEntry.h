#pragma once

#include <QString>
#include <QVariant>

#include <vector>

// What a menu item does; the delegate answers each.
enum class MenuAction {
    none,
    // status menu
    openMainWindow,
    checkForUpdates,
    pasteLastTranscript,
    openShortcuts,
    selectMic,
    selectLanguage,
    openHelpCenter,
    talkToSupport,
    openFeedback,
    installUpdate,
    openAdminDashboard,
    quit,
    // main menu
    openSettings,
    hide,
    undo,
    redo,
    cut,
    copy,
    paste,
    selectAll,
    close,
    minimize,
    zoom,
};

// One entry of a menu as a value, so what a menu holds is tested without a display.
struct MenuEntry {
    enum class Kind { item, separator };

    Kind kind = Kind::item;
    QString title;
    MenuAction action = MenuAction::none;
    QString shortcut; // QKeySequence text, empty for none
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    QVariant payload; // the device id or language code the action gets
    std::vector<MenuEntry> submenu; // non-empty (or hasSubmenu) for a submenu
    bool hasSubmenu = false;

    static MenuEntry separator()
    {
        MenuEntry entry;
        entry.kind = Kind::separator;
        return entry;
    }
};
