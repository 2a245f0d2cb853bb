#include "app/MenuBuilder.h"

#include "platform/KeyNames.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

void MenuBuilder::fill(QMenu* menu, const std::vector<MenuEntry>& entries, const Dispatch& dispatch)
{
    // A list of choices (microphones, languages) shows as one exclusive group.
    QActionGroup* choices = nullptr;
    for (const MenuEntry& entry : entries) {
        if (entry.kind == MenuEntry::Kind::separator) {
            menu->addSeparator();
            continue;
        }
        if (entry.hasSubmenu) {
            QMenu* sub = menu->addMenu(entry.title);
            fill(sub, entry.submenu, dispatch);
            continue;
        }
        QAction* action = menu->addAction(entry.title);
        action->setEnabled(entry.enabled);
        action->setCheckable(entry.checkable);
        action->setChecked(entry.checked);
        action->setData(entry.payload);
        if (entry.checkable) {
            if (!choices) {
                choices = new QActionGroup(menu);
                choices->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
            }
            choices->addAction(action);
        }
        if (!entry.shortcut.isEmpty()) {
            const QKeySequence keys(entry.shortcut);
            action->setShortcut(keys);
            // The menu writes the keys after a tab in its text in place of Qt's own words, which call Super
            // "Meta"; where the two agree the title stays alone.
            const QString shown = KeyNames::sequence(keys);
            if (shown != keys.toString(QKeySequence::NativeText))
                action->setText(entry.title + QLatin1Char('\t') + shown);
        }
        if (entry.action != MenuAction::none) {
            const MenuAction what = entry.action;
            const QVariant payload = entry.payload;
            QObject::connect(action, &QAction::triggered, menu, [dispatch, what, payload] { dispatch(what, payload); });
        }
    }
}

void MenuBuilder::fill(QMenuBar* bar, const std::vector<MenuEntry>& entries, const Dispatch& dispatch)
{
    for (const MenuEntry& entry : entries) {
        QMenu* menu = bar->addMenu(entry.title);
        fill(menu, entry.submenu, dispatch);
    }
}
