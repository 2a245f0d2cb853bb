/*
 * Fills the main menu into every registered menu bar and window menu, and carries out the window,
 * update, settings and language actions by passing each to a service. Both installMainMenu
 * overloads record their target through weak pointers and then rebuild all targets, so they stay
 * alike. Menu items come back through perform, guarded by a weak pointer to the delegate. Payloads
 * from the menu are checked before they reach a setting. Work that runs later holds either its own
 * copies or a weak pointer, never a bare reference to the delegate.
 */
#include "app/shell/AppDelegate.h"

#include "app/shell/MainMenuModel.h"
#include "app/shell/MenuBuilder.h"
#include "app/shell/ShellSettings.h"
#include "core/Localization.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QThreadPool>

using namespace std::chrono_literals;

// The main menu, the window openers and the shortcuts to the desktop's permission settings.

void AppDelegate::buildMainMenu()
{
    // Read once per build and used for every target below, so bars and window menus show the same
    // entries.
    m_mainMenu = MainMenuModel::entries(&ShellSettings::translate);
    // The filled items belong to menus that may outlive the delegate; choosing one after it is
    // gone does nothing.
    QPointer<AppDelegate> weak(this);
    const auto dispatch = [weak](MenuAction action, const QVariant& payload) {
        if (weak)
            weak->perform(action, payload);
    };
    // Dead bars are only skipped here; the list is pruned when the next bar is installed.
    for (const QPointer<QMenuBar>& bar : std::as_const(m_menuBars)) {
        if (!bar)
            continue;
        // Filling adds to what is there, so without the clear each rebuild would repeat the menu.
        bar->clear();
        MenuBuilder::fill(bar.data(), m_mainMenu, dispatch);
    }
    // Marks the actions this method put on a window, so a rebuild takes off only those and leaves
    // the window's own actions in place.
    static const char* const kWindowKey = "qvMainMenuKey";
    for (const auto& [menu, window] : m_windowMenus) {
        if (!menu || !window)
            continue;
        // The window holds the items with keys too, so the keys work without the menu open; they leave it first,
        // or clearing the menu would keep them (an item shown elsewhere is not deleted) under doubled keys.
        for (QAction* action : window->actions())
            if (action->property(kWindowKey).toBool())
                window->removeAction(action);
        menu->clear();
        MenuBuilder::fill(menu.data(), m_mainMenu, dispatch);
        // Only the direct items of each top-level submenu are looked at: a shortcut nested deeper,
        // or set on a top-level item itself, is not given to the window.
        for (QAction* top : menu->actions()) {
            if (!top->menu())
                continue;
            for (QAction* action : top->menu()->actions()) {
                if (action->shortcut().isEmpty())
                    continue;
                action->setProperty(kWindowKey, true);
                window->addAction(action);
            }
        }
    }
}

// The pair is recorded first because the rebuild fills only recorded targets. Installing the same
// pair twice is harmless: it is filled twice, and the second pass clears the first.
void AppDelegate::installMainMenu(QMenu* menu, QWidget* window)
{
    if (!menu || !window)
        return;
    // A pair is useless once either half is destroyed: the menu has nowhere to show, or the window
    // cannot take the keys.
    std::erase_if(m_windowMenus, [](const auto& entry) { return entry.first.isNull() || entry.second.isNull(); });
    m_windowMenus.emplace_back(menu, window);
    buildMainMenu();
}

void AppDelegate::installMainMenu(QMenuBar* bar)
{
    if (!bar)
        return;
    m_menuBars.erase(
        std::remove_if(m_menuBars.begin(), m_menuBars.end(), [](const QPointer<QMenuBar>& b) { return b.isNull(); }),
        m_menuBars.end());
    m_menuBars.push_back(bar);
    buildMainMenu();
}

void AppDelegate::hideProgramWindows()
{
    // Top-level widgets include open menus, which stay up. Hiding sends no close event, so the
    // windows keep their state and can be shown again.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && !qobject_cast<QMenu*>(widget))
            widget->hide();
    }
}

// The slot is looked up by name at run time, so a widget without it makes the call fail quietly
// instead of breaking the build. With no focused widget nothing is sent.
void AppDelegate::sendToFocusedWidget(const char* slot)
{
    // Text widgets answer these by name; other widgets have nothing to undo or copy.
    if (QWidget* focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, slot);
}

void AppDelegate::openSettings()
{
    m_services.windows->showSettings(QString());
}

void AppDelegate::openMainWindow()
{
    m_services.windows->showMainWindow();
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    // The main window opens only when nothing is visible; the answer is true in both cases.
    if (!hasVisibleWindows)
        openMainWindow();
    return true;
}

void AppDelegate::openAnalytics()
{
    m_services.windows->showAnalytics();
}

void AppDelegate::openAdminDashboard()
{
    m_services.windows->showAdminDashboard();
}

void AppDelegate::openFeedbackAction()
{
    m_services.windows->showFeedback();
}

void AppDelegate::installUpdate()
{
    // Offers only a version the updater already knows of; it starts no check itself.
    if (m_services.updater->availableVersion())
        m_services.updater->offerAvailableUpdate();
}

void AppDelegate::checkForUpdatesFromMenu()
{
    m_services.updater->checkForUpdates();
}

void AppDelegate::openAccessibilitySettings()
{
    m_services.desktop->explain(translate(QStringLiteral("Accessibilità"), QStringLiteral("Accessibility")),
        translate(
            QStringLiteral(
                "Su Linux Quenvale trova il campo di testo attivo e il cursore tramite AT-SPI, il servizio di "
                "accessibilità del desktop. "
                "Attiva le tecnologie assistive nelle impostazioni di accessibilità del desktop (su GNOME: "
                "gsettings set org.gnome.desktop.interface toolkit-accessibility true), poi riavvia le app in cui "
                "detti. "
                "Senza AT-SPI Quenvale scrive comunque il testo, ma non vede il cursore né il testo intorno."),
            QStringLiteral(
                "On Linux Quenvale finds the focused text field and the caret through AT-SPI, the desktop's "
                "accessibility service. "
                "Turn on assistive technologies in the desktop's accessibility settings (on GNOME: "
                "gsettings set org.gnome.desktop.interface toolkit-accessibility true), then restart the apps you "
                "dictate into. "
                "Without AT-SPI Quenvale still types your text, but it cannot see the caret or the text around it.")));
}

void AppDelegate::openMicSettings()
{
    // The explanation is the fallback for a desktop where no sound panel could be opened.
    if (m_services.desktop->openSoundSettings())
        return;
    m_services.desktop->explain(translate(QStringLiteral("Microfono"), QStringLiteral("Microphone")),
        translate(
            QStringLiteral("Questo desktop non ha un pannello audio che Quenvale sappia aprire. Scegli il microfono "
                           "dal menu di Quenvale "
                           "nell'area di notifica, oppure installa pavucontrol."),
            QStringLiteral("This desktop has no sound panel Quenvale knows how to open. Choose the microphone from "
                           "Quenvale's menu in the "
                           "tray, or install pavucontrol.")));
}

void AppDelegate::pasteLastTranscript()
{
    const std::optional<QString> text = m_services.history->lastFinalText();
    if (!text || text->isEmpty())
        return;
    // The task takes its own copies of the paster and the text, so it needs nothing from the
    // delegate when it runs, and a dictation that ends within the 150 ms does not change what is
    // pasted.
    auto injector = m_services.injector;
    m_scheduler.schedule(150ms, [injector, value = *text] { injector->pasteText(value); });
}

void AppDelegate::selectMic(const QVariant& deviceId)
{
    // The type is checked before toString(), which would turn a number such as 5 into the device
    // id "5". An item without a payload is dropped here too.
    if (deviceId.typeId() != QMetaType::QString || deviceId.toString().isEmpty())
        return;
    m_services.microphones->setDefaultInput(deviceId.toString());
}

void AppDelegate::selectLanguage(const QVariant& code)
{
    if (code.typeId() != QMetaType::QString)
        return;
    const QString value = code.toString();
    // The two special words are accepted beside the supported codes. Anything else returns before
    // the write, so the stored language stays as it was.
    if (value != QStringLiteral("auto") && value != QStringLiteral("misto")
        && !ShellSettings::supportedLanguageCodes().contains(value))
        return;
    ShellSettings::setDictationLanguageChosen(m_defaults, value);
}

void AppDelegate::openHelpCenter()
{
    const QUrl url = ShellSettings::helpCenterUrl();
    if (url.isValid())
        m_services.desktop->openUrl(url);
}

void AppDelegate::requestPermissions()
{
    // The sound server may be slow to answer: the microphone's answer is logged from a worker thread.
    QThreadPool::globalInstance()->start([desktop = m_services.desktop] {
        qv::log(QStringLiteral("permesso microfono: ")
            + (desktop->microphoneAccessible() ? QStringLiteral("OK") : QStringLiteral("NEGATO")));
    });
    // Asked on the calling thread while the microphone check runs on the pool, so the two log
    // lines can come in either order. The worker holds its own share of the desktop object, which
    // therefore outlives the check.
    qv::log(QStringLiteral("permesso accessibilità: ")
        + (m_services.desktop->accessibilityUsable() ? QStringLiteral("OK") : QStringLiteral("NEGATO")));
}

void AppDelegate::hideWindowsForSignIn()
{
    m_services.windows->hideWindowsForSignIn();
    m_services.home->activateOverlayIfReady();
}

void AppDelegate::showMainWindowAfterSignIn()
{
    QPointer<AppDelegate> weak(this);
    onMain(this, [weak] {
        if (!weak)
            return;
        // A user who finished onboarding gets the main window at once; for others it waits until
        // the onboarding calls back.
        if (ShellSettings::isUserOnboarded(weak->m_defaults)) {
            weak->m_services.windows->showMainWindow();
            weak->m_services.home->activateOverlayIfReady();
            return;
        }
        weak->m_services.windows->continueOnboardingAfterSignIn([weak] {
            // Checked again because the delegate may have gone while the onboarding was open.
            if (!weak)
                return;
            weak->m_services.windows->showMainWindow();
            weak->m_services.home->activateOverlayIfReady();
        });
    });
}
