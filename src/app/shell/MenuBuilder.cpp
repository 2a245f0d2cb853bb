#include "app/shell/MenuBuilder.h"

#include "app/shell/MenuMnemonics.h"
#include "platform/KeyNames.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace {
// The titles of one level's entries (separators left out) with their Alt+letter keys.
QStringList mnemonicTitles(const std::vector<MenuEntry>& entries)
{
    QStringList titles;
    for (const MenuEntry& entry : entries)
        if (entry.kind != MenuEntry::Kind::separator)
            titles.append(entry.title);
    return MenuMnemonics::assign(titles);
}
} // namespace

void MenuBuilder::fill(QMenu* menu, const std::vector<MenuEntry>& entries, const Dispatch& dispatch)
{
    // A list of choices (microphones, languages) shows as one exclusive group.
    QActionGroup* choices = nullptr;
    const QStringList titles = mnemonicTitles(entries);
    qsizetype shown = 0;
    for (const MenuEntry& entry : entries) {
        if (entry.kind == MenuEntry::Kind::separator) {
            menu->addSeparator();
            continue;
        }
        const QString title = titles[shown++];
        if (entry.hasSubmenu) {
            QMenu* sub = menu->addMenu(title);
            fill(sub, entry.submenu, dispatch);
            continue;
        }
        QAction* action = menu->addAction(title);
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
            const QString keysShown = KeyNames::sequence(keys);
            if (keysShown != keys.toString(QKeySequence::NativeText))
                action->setText(title + QLatin1Char('\t') + keysShown);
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
    const QStringList titles = mnemonicTitles(entries);
    for (size_t i = 0; i < entries.size(); ++i) {
        QMenu* menu = bar->addMenu(titles[qsizetype(i)]);
        fill(menu, entries[i].submenu, dispatch);
    }
}
