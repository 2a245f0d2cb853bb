#include "settings/SettingsWindowController.h"

#include "core/SettingsKeys.h"

#include "core/Localization.h"
#include "core/L10nState.h"
#include "platform/UserDefaults.h"
#include "uikit/QVTheme.h"
#include "uikit/WindowFit.h"
#include "uikit/WindowPlacement.h"
#include "settings/SettingsNavigator.h"
#include "settings/SettingsPageIds.h"
#include "settings/SettingsSidebar.h"
#include "settings/SettingsView.h"
#include "uikit/KitFocus.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace {
const QSize windowSize(940, 640);
} // namespace

SettingsWindowController::SettingsWindowController(
    SettingsNavigator& navigator, AuthSession& session, SettingsHost& host, QObject* parent)
    : QObject(parent)
    , m_navigator(navigator)
    , m_session(session)
    , m_host(host)
{
}

SettingsWindowController::~SettingsWindowController()
{
    // The view sends events while the window destroys it, when it is no longer a SettingsView: the
    // filter must be gone by then.
    if (m_view)
        m_view->removeEventFilter(this);
    delete m_window;
}

QString SettingsWindowController::windowTitle()
{
    return translate(QStringLiteral("Impostazioni Quenvale"), QStringLiteral("Quenvale Settings"));
}

void SettingsWindowController::show(const std::optional<QString>& tab)
{
    if (tab)
        m_navigator.setTab(*tab);
    if (!m_window) {
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setObjectName(QStringLiteral("settingsWindow"));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->setWindowTitle(windowTitle());
        // The chosen theme, when the user chose one; otherwise the desktop's.
        if (storedValue(m_host.defaults(), SettingsKeys::darkMode))
            QVTheme::setScheme(window,
                readSetting(m_host.defaults(), SettingsKeys::darkMode) ? ColorScheme::dark : ColorScheme::light);
        m_view = new SettingsView(m_navigator, m_session, m_host);
        // On a small screen or at a large scale the window is as large as the screen allows and the view
        // scrolls inside it.
        QScrollArea* area = WindowFit::holdScrolling(window, m_view);
        WindowFit::keepOnScreen(window, windowSize, windowSize);
        m_window = window;
        m_view->installEventFilter(this);
        connect(m_view, &SettingsView::pageShown, this, [this] { m_awaitingPaint = true; });
        m_awaitingPaint = true;
        connect(&m_navigator, &SettingsNavigator::tabChanged, this, &SettingsWindowController::enlargeForDeveloperPage);
        connect(&L10nState::shared(), &L10nState::langChanged, this, [this] {
            if (m_window)
                m_window->setWindowTitle(windowTitle());
        });
        enlargeForDeveloperPage(m_navigator.tab());
        // It opens at its top, the keyboard on the selected page's entry (with its ring: the keyboard is
        // where a window that opens puts the user).
        if (QWidget* entry = m_view->sidebar()->selectedEntry()) {
            KitFocus::noteFocusReason(entry, Qt::TabFocusReason);
            entry->setFocus(Qt::TabFocusReason);
        }
        area->verticalScrollBar()->setValue(0);
        area->horizontalScrollBar()->setValue(0);
    }
    bringWindowToFront(m_window);
}

void SettingsWindowController::enlargeForDeveloperPage(const QString& tab)
{
    if (tab != SettingsPageIds::dev || !m_window)
        return;
    const QScreen* screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    const auto frame = developerPageFrame(
        m_window->geometry(), screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt);
    if (frame)
        m_window->setGeometry(*frame);
}

bool SettingsWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // The page is painted after the view's own background: the next paint of the view after a new page
    // is in place counts as that page's first.
    // The event's type first: comparing with m_view casts the watched object to a SettingsView, which it
    // no longer is while its QWidget part is being destroyed.
    if (event->type() == QEvent::Paint && m_awaitingPaint && watched == m_view) {
        m_awaitingPaint = false;
        const QString id = m_view->shownPage();
        QMetaObject::invokeMethod(
            this, [this, id] { Q_EMIT pageFirstPainted(id); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
