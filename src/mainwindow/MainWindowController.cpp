/*
 * Makes the main window on demand, then shows, hides and places it. A show selects the section,
 * builds window and view if there is no window, settles the focus, brings the window forward and,
 * if it was not visible, places it by the pointer. Requests from the view go out as the
 * controller's own signals, or to the log when nothing is connected. The window and view are held
 * by QPointer, so they read as null before the build and after destruction.
 */
#include "mainwindow/MainWindowController.h"

#include "mainwindow/MainAppView.h"
#include "mainwindow/MainNavigator.h"
#include "mainwindow/MainSidebar.h"
#include "mainwindow/MainWindowParts.h"
#include "mainwindow/MainWindowPlacement.h"
#include "mainwindow/QVTitlebarZoomWindow.h"
#include "mainwindow/SidebarRow.h"
#include "platform/Log.h"
#include "uikit/WindowFit.h"
#include "uikit/WindowPlacement.h"

#include <QCursor>
#include <QMetaMethod>
#include <QGuiApplication>
#include <QScreen>

// The navigator must not be null, since show uses it unchecked; missing parts are replaced by the
// Null ones.
MainWindowController::MainWindowController(UserDefaults& defaults, Scheduler& scheduler,
    std::shared_ptr<MainNavigator> navigator, std::shared_ptr<MainWindowParts> parts, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_scheduler(scheduler)
    , m_navigator(std::move(navigator))
    , m_parts(parts ? std::move(parts) : std::make_shared<NullMainWindowParts>())
{
}

MainWindowController::~MainWindowController()
{
    delete m_window.data();
}

SlotInventory MainWindowController::slotInventory() const
{
    // Tells what is connected at the moment of the call, so an inventory taken before the wiring
    // reports the signals as unheard.
    const auto heard = [this](auto signal) { return isSignalConnected(QMetaMethod::fromSignal(signal)); };
    return SlotInventory("MainWindowController")
        .role("parts", m_parts)
        .slot("globalDictationSwitched", heard(&MainWindowController::globalDictationSwitched))
        .slot("settingsRequested", heard(&MainWindowController::settingsRequested));
}

QVTitlebarZoomWindow* MainWindowController::window() const
{
    return m_window;
}

MainAppView* MainWindowController::view() const
{
    return m_view;
}

bool MainWindowController::isVisible() const
{
    // Qt still calls a minimised window visible. Here it counts as not visible, so show places it
    // again like a hidden one.
    return m_window && m_window->isVisible() && !m_window->isMinimized();
}

void MainWindowController::build()
{
    m_view = new MainAppView(m_defaults, m_scheduler, m_navigator, m_parts);
    // The connection is checked at each switch, not at build time, so a listener attached later is
    // still reached.
    connect(m_view, &MainAppView::globalDictationSwitched, this, [this](bool on) {
        if (isSignalConnected(QMetaMethod::fromSignal(&MainWindowController::globalDictationSwitched)))
            Q_EMIT globalDictationSwitched(on);
        else
            qv::log(QStringLiteral("finestra principale: interruttore globale non collegato"));
    });
    connect(m_view, &MainAppView::settingsRequested, this, [this](const std::optional<QString>& page) {
        if (isSignalConnected(QMetaMethod::fromSignal(&MainWindowController::settingsRequested)))
            Q_EMIT settingsRequested(page);
        else
            qv::log(QStringLiteral("finestra principale: impostazioni non disponibili in questa build"));
    });
    m_window = new QVTitlebarZoomWindow(m_defaults, m_view);
    // Centred at its default size where the screen has room, else as large as the screen lets it be; a
    // restored frame too is kept on the screen.
    WindowFit::keepOnScreen(m_window,
        QSize(int(MainWindowPlacement::defaultWidth), int(MainWindowPlacement::defaultHeight)),
        QSize(MainAppView::minimumWidth, MainAppView::minimumHeight));
    m_window->restoreFrame();
}

void MainWindowController::show(std::optional<MainSection> section)
{
    // Comes before the build, so a new sidebar marks the requested section from the start.
    if (section)
        m_navigator->setSection(*section);
    // Must be read before the window is brought forward, or it would no longer tell a fresh show
    // from a repeated one. A window already on screen stays where the user put it.
    const bool wasVisible = isVisible();
    if (!m_window)
        build();
    // The window opens on its selected section, a control a screen reader names, unless the focus is already
    // somewhere in it (where the user left it).
    if (!m_window->focusWidget() || m_window->focusWidget() == m_window)
        if (SidebarRow* row = m_view->sidebar()->rowFor(m_navigator->section()))
            row->setFocus(Qt::ActiveWindowFocusReason);
    bringWindowToFront(m_window);
    if (!wasVisible) {
        placeOnMouseScreen();
        qv::log(QStringLiteral("finestra principale: mostrata (sezione ")
            + MainSections::rawValue(m_navigator->section()) + QStringLiteral(")"));
    }
}

void MainWindowController::hide()
{
    if (m_window)
        m_window->hide();
}

void MainWindowController::placeOnMouseScreen()
{
    if (!m_window)
        return;
    QList<MainWindowPlacement::Screen> screens;
    // Stays -1 when no primary screen is found, which leaves the placement rule without a fallback
    // screen.
    int mainScreen = -1;
    const QList<QScreen*> all = QGuiApplication::screens();
    for (int i = 0; i < all.size(); ++i) {
        screens.append({ QRectF(all[i]->geometry()), QRectF(all[i]->availableGeometry()) });
        if (all[i] == QGuiApplication::primaryScreen())
            mainScreen = i;
    }
    const QRect frame = m_window->frameGeometry();
    const auto placed = MainWindowPlacement::placeOnMouseScreen(
        QPointF(QCursor::pos()), screens, mainScreen, QRectF(frame), m_window->isFullScreen());
    if (!placed)
        return;
    // The rule speaks of the outer frame; the window is set by its inside, without the decorations.
    const QRect outer = placed->toRect();
    // Each margin is the gap between the outer frame and the inside. With a top margin of 30 and a
    // bottom one of 8, an outer rectangle at y 200 and 700 high gives an inside at y 230 and 662
    // high.
    const QMargins decorations(m_window->geometry().left() - frame.left(), m_window->geometry().top() - frame.top(),
        frame.right() - m_window->geometry().right(), frame.bottom() - m_window->geometry().bottom());
    m_window->setGeometry(outer.marginsRemoved(decorations));
    m_window->update();
}
