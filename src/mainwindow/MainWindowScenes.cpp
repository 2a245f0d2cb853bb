#include "mainwindow/MainWindowScenes.h"

#include "core/SettingsKeys.h"

#include "mainwindow/MainAppView.h"
#include "mainwindow/MainNavigator.h"
#include "mainwindow/MainWindowPlacement.h"
#include "mainwindow/WhatsNewNotes.h"
#include "mainwindow/WhatsNewPanel.h"
#include "platform/UserDefaults.h"

namespace MainWindowScenes {

namespace {
// The setting and the seen version as a scene wants them, put back once the view is built.
struct ScopedDefault {
    QString key;
    std::optional<QVariant> previous;
    ScopedDefault(const QString& name, const QVariant& value)
        : key(name)
    {
        if (UserDefaults::standard().contains(key))
            previous = UserDefaults::standard().object(key);
        UserDefaults::standard().set(key, value);
    }
    ~ScopedDefault()
    {
        if (previous)
            UserDefaults::standard().set(key, *previous);
        else
            UserDefaults::standard().remove(key);
    }
};

QWidget* window(MainSection section, const MainPageFactory& pages, bool dictationOn, bool unseen)
{
    MainNavigator::shared().setSection(section);
    const ScopedDefault enabled(SettingsKeys::dictationEnabled.name(), dictationOn);
    const ScopedDefault seen(WhatsNewNotes::lastSeenKey,
        unseen ? QString() : WhatsNewNotes::newestVersion(WhatsNewNotes::whatsNewEntries(), QString()));
    MainWindowHooks hooks;
    hooks.pages = pages;
    return new MainAppView(hooks);
}
} // namespace

QList<UIShots::Scene> scenes(MainPageFactory pages)
{
    QList<UIShots::Scene> list;
    for (MainSection section : MainSections::allCases) {
        list.append({ QStringLiteral("main-window-") + MainSections::rawValue(section),
            MainWindowPlacement::defaultWidth, MainWindowPlacement::defaultHeight,
            [pages, section](ColorScheme) { return window(section, pages, true, false); } });
    }
    list.append({ QStringLiteral("main-window-paused-unseen"), MainAppView::minimumWidth, MainAppView::minimumHeight,
        [pages](ColorScheme) { return window(MainSection::insights, pages, false, true); } });
    list.append({ QStringLiteral("whats-new"), WhatsNewPanel::panelWidth, WhatsNewPanel::panelHeight, [](ColorScheme) {
                     // A rendering marks nothing as seen.
                     return new WhatsNewPanel({}, WhatsNewPanel::Marking::never);
                 } });
    return list;
}

} // namespace MainWindowScenes
