/*
 * Builds the menu bar's content as plain values, without touching a Qt widget. Two helpers make
 * the leaf items and the submenus, and entries() nests them into one list that MenuBuilder can
 * turn into real menus. Nothing is kept between calls: a title is what the translate function
 * answered at that call, so a change of language needs a new call.
 */
#include "app/shell/MainMenuModel.h"

namespace {
// The remaining fields keep their defaults: enabled, not checkable, no payload. With an empty
// shortcut MenuBuilder sets none.
MenuEntry item(const QString& title, MenuAction action, const QString& shortcut)
{
    MenuEntry entry;
    entry.title = title;
    entry.action = action;
    entry.shortcut = shortcut;
    return entry;
}

// The flag matters for nested menus: MenuBuilder tests hasSubmenu, not the vector, and would show
// an unflagged entry as a plain item.
MenuEntry menu(const QString& title, std::vector<MenuEntry> items)
{
    MenuEntry entry;
    entry.title = title;
    entry.hasSubmenu = true;
    entry.submenu = std::move(items);
    return entry;
}
} // namespace

// The window menu speaks as Linux desktops do: no application-wide hide (Close and Minimize act on a
// window), and the title bar's enlarging is "Maximize".
std::vector<MenuEntry> MainMenuModel::entries(const Translate& tr)
{
    // The order here also decides the Alt letters: in the English Edit menu "Cut" takes c, so
    // "Copy" gets o.
    return {
        menu(QStringLiteral("Quenvale"),
            {
                item(tr(QStringLiteral("Impostazioni…"), QStringLiteral("Settings…")), MenuAction::openSettings,
                    QStringLiteral("Ctrl+,")),
                MenuEntry::separator(),
                item(tr(QStringLiteral("Esci da Quenvale"), QStringLiteral("Quit Quenvale")), MenuAction::quit,
                    QStringLiteral("Ctrl+Q")),
            }),
        menu(tr(QStringLiteral("Modifica"), QStringLiteral("Edit")),
            {
                item(tr(QStringLiteral("Annulla"), QStringLiteral("Undo")), MenuAction::undo, QStringLiteral("Ctrl+Z")),
                item(tr(QStringLiteral("Ripeti"), QStringLiteral("Redo")), MenuAction::redo,
                    QStringLiteral("Ctrl+Shift+Z")),
                MenuEntry::separator(),
                item(tr(QStringLiteral("Taglia"), QStringLiteral("Cut")), MenuAction::cut, QStringLiteral("Ctrl+X")),
                item(tr(QStringLiteral("Copia"), QStringLiteral("Copy")), MenuAction::copy, QStringLiteral("Ctrl+C")),
                item(tr(QStringLiteral("Incolla"), QStringLiteral("Paste")), MenuAction::paste,
                    QStringLiteral("Ctrl+V")),
                item(tr(QStringLiteral("Seleziona tutto"), QStringLiteral("Select All")), MenuAction::selectAll,
                    QStringLiteral("Ctrl+A")),
            }),
        menu(tr(QStringLiteral("Finestra"), QStringLiteral("Window")),
            {
                item(tr(QStringLiteral("Chiudi"), QStringLiteral("Close")), MenuAction::close, QStringLiteral("Ctrl+W")),
                item(tr(QStringLiteral("Minimizza"), QStringLiteral("Minimize")), MenuAction::minimize,
                    QStringLiteral("Ctrl+M")),
                item(tr(QStringLiteral("Ingrandisci"), QStringLiteral("Maximize")), MenuAction::zoom, QString()),
            }),
    };
}
