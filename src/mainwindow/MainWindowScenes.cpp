#include "mainwindow/MainWindowScenes.h"

#include "core/SettingsKeys.h"

#include "mainwindow/MainAppView.h"
#include "mainwindow/MainNavigator.h"
#include "mainwindow/MainWindowParts.h"
#include "mainwindow/MainWindowPlacement.h"
#include "mainwindow/WhatsNewNotes.h"
#include "mainwindow/WhatsNewPanel.h"
#include "platform/UserDefaults.h"

namespace MainWindowScenes {

namespace {
// The setting and the seen version as a scene wants them, put back once the view is built.
template <typename T> struct ScopedDefault {
    Setting<T> setting;
    std::optional<QVariant> previous;
    template <typename V>
    ScopedDefault(const Setting<T>& key, const V& value)
        : setting(key)
        , previous(storedValue(standardDefaults(), key))
    {
        writeSetting(setting, value);
    }
    ~ScopedDefault() { restoreStoredValue(standardDefaults(), setting, previous); }
};

QWidget* window(MainSection section, const std::shared_ptr<MainWindowParts>& parts, bool dictationOn, bool unseen)
{
    auto navigator = std::make_shared<MainNavigator>();
    navigator->setSection(section);
    // The pill follows the switch's changes: the scene's switch stays until its window goes.
    auto enabled = std::make_shared<ScopedDefault<bool>>(SettingsKeys::dictationEnabled, dictationOn);
    const ScopedDefault seen(SettingsKeys::whatsNewLastSeenVersion,
        unseen ? QString()
               : WhatsNewNotes::newestVersion(WhatsNewNotes::whatsNewEntries(*parts->notchedScreen()), QString()));
    auto* view = new MainAppView(std::move(navigator), parts);
    QObject::connect(view, &QObject::destroyed, [enabled]() mutable { enabled.reset(); });
    return view;
}
} // namespace

QList<UIShots::Scene> scenes(std::shared_ptr<MainWindowParts> parts)
{
    if (!parts)
        parts = std::make_shared<NullMainWindowParts>();
    QList<UIShots::Scene> list;
    for (MainSection section : MainSections::allCases) {
        list.append({ QStringLiteral("main-window-") + MainSections::rawValue(section),
            MainWindowPlacement::defaultWidth, MainWindowPlacement::defaultHeight,
            [parts, section](ColorScheme) { return window(section, parts, true, false); } });
    }
    list.append({ QStringLiteral("main-window-paused-unseen"), MainAppView::minimumWidth, MainAppView::minimumHeight,
        [parts](ColorScheme) { return window(MainSection::insights, parts, false, true); } });
    list.append({ QStringLiteral("whats-new"), WhatsNewPanel::panelWidth, WhatsNewPanel::panelHeight,
        [screens = parts->notchedScreen()](ColorScheme) {
            // A rendering marks nothing as seen.
            return new WhatsNewPanel(screens, {}, WhatsNewPanel::Marking::never);
        } });
    return list;
}

} // namespace MainWindowScenes
