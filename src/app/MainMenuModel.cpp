/*
 * Describes the menu bar as plain data: three submenus holding titled actions, shortcuts as text,
 * and separators. Nothing here carries out an action; whoever reads the entries has to map each
 * MenuAction to its work. The titles are fixed when entries() is called, so a change of language
 * needs a new call.
 */
#include "app/MainMenuModel.h"

namespace {
MenuEntry item(const QString& title, MenuAction action, const QString& shortcut)
{
    MenuEntry entry;
    entry.title = title;
    entry.action = action;
    entry.shortcut = shortcut;
    return entry;
}

// hasSubmenu is set apart from the list, so a menu without items still counts as one. The action
// keeps MenuEntry's default, as a menu only holds others.
MenuEntry menu(const QString& title, std::vector<MenuEntry> items)
{
    MenuEntry entry;
    entry.title = title;
    entry.hasSubmenu = true;
    entry.submenu = std::move(items);
    return entry;
}
} // namespace

// tr takes the Italian text first and the English second. Both are QStrings, so swapped arguments
// would compile and show the wrong language.
std::vector<MenuEntry> MainMenuModel::entries(const Translate& tr)
{
    // The program's name and "Zoom" skip tr because they read the same in both languages. No
    // shortcut occurs twice, and a new entry needs a free one: Ctrl+Z undoes, so redo takes
    // Ctrl+Shift+Z.
    return {
        menu(QStringLiteral("Quenvale"),
            {
                item(tr(QStringLiteral("Impostazioni…"), QStringLiteral("Settings…")), MenuAction::openSettings,
                    QStringLiteral("Ctrl+,")),
                MenuEntry::separator(),
                item(tr(QStringLiteral("Nascondi Quenvale"), QStringLiteral("Hide Quenvale")), MenuAction::hide,
                    QStringLiteral("Ctrl+H")),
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
                item(QStringLiteral("Zoom"), MenuAction::zoom, QString()),
            }),
    };
}
