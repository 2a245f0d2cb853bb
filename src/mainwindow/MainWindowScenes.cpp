/*
 * Builds the scenes the screenshot renderer draws. Each main-window scene carries a callback that
 * makes a fresh MainAppView for one section, with the stored settings overridden so that the view
 * reads the wanted state. The two overrides end at different times: the seen version when the
 * build returns, the dictation switch when the view is destroyed. The callbacks hold defaults by
 * reference, so it must outlive the list and the views made from it.
 */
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
    // The old value is read in the initialiser list, before the constructor's body overwrites it.
    // Two guards on one key must end in reverse order of their making, or the later restore brings
    // back the other's value.
    UserDefaults& defaults;
    Setting<T> setting;
    std::optional<QVariant> previous;
    template <typename V>
    ScopedDefault(UserDefaults& store, const Setting<T>& key, const V& value)
        : defaults(store)
        , setting(key)
        , previous(storedValue(store, key))
    {
        writeSetting(defaults, StoredSetting<T>(setting), value);
    }
    ~ScopedDefault() { restoreStoredValue(defaults, setting, previous); }
};

// Deleting the returned view is what puts the dictation setting back.
QWidget* window(UserDefaults& defaults, MainSection section, const std::shared_ptr<MainWindowParts>& parts,
    bool dictationOn, bool unseen)
{
    auto navigator = std::make_shared<MainNavigator>();
    navigator->setSection(section);
    // The pill follows the switch's changes: the scene's switch stays until its window goes.
    auto enabled = std::make_shared<ScopedDefault<bool>>(defaults, SettingsKeys::dictationEnabled, dictationOn);
    // A local guard: it must be declared before the view is made, and it restores on return.
    const ScopedDefault seen(defaults, SettingsKeys::whatsNewLastSeenVersion,
        unseen ? QString()
               : WhatsNewNotes::newestVersion(WhatsNewNotes::whatsNewEntries(*parts->notchedScreen()), QString()));
    auto* view = new MainAppView(defaults, stillFrames(), std::move(navigator), parts);
    // The lambda holds the last reference to the guard once this function returns. Sharing one
    // guard lets Qt copy the lambda without restoring twice.
    QObject::connect(view, &QObject::destroyed, [enabled]() mutable { enabled.reset(); });
    return view;
}
} // namespace

QList<UIShots::Scene> scenes(UserDefaults& defaults, std::shared_ptr<MainWindowParts> parts)
{
    // window() and the panel scene both dereference parts, so a null one is replaced first.
    if (!parts)
        parts = std::make_shared<NullMainWindowParts>();
    QList<UIShots::Scene> list;
    for (MainSection section : MainSections::allCases) {
        list.append({ QStringLiteral("main-window-") + MainSections::rawValue(section),
            MainWindowPlacement::defaultWidth, MainWindowPlacement::defaultHeight,
            [&defaults, parts, section](ColorScheme) { return window(defaults, section, parts, true, false); } });
    }
    list.append({ QStringLiteral("main-window-paused-unseen"), MainAppView::minimumWidth, MainAppView::minimumHeight,
        [&defaults, parts](ColorScheme) { return window(defaults, MainSection::insights, parts, false, true); } });
    // The screens are taken when the list is built, not when the scene is drawn.
    list.append({ QStringLiteral("whats-new"), WhatsNewPanel::panelWidth, WhatsNewPanel::panelHeight,
        [screens = parts->notchedScreen()](ColorScheme) {
            // A rendering marks nothing as seen.
            return new WhatsNewPanel(screens);
        } });
    return list;
}

} // namespace MainWindowScenes
