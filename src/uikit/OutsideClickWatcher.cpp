#include "uikit/OutsideClickWatcher.h"

#include "platform/InputMonitor.h"
#include "platform/Log.h"
#include "uikit/OutsideClickMonitor.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>

OutsideClickWatcher::OutsideClickWatcher(QWidget* panel, QWidget* anchor, std::function<void(Reason)> dismiss)
    : m_panel(panel)
    , m_anchor(anchor)
    , m_dismiss(std::move(dismiss))
    , m_monitor(OutsideClickMonitor::shared().monitor())
{
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            dismissLater(Reason::deactivation);
    });
    static bool told = false; // once per run, not at every panel
    const auto tellOnce = [](const QString& why) {
        if (!std::exchange(told, true))
            qv::log(QStringLiteral("ui: i clic in altri programmi non chiudono i pannelli (") + why + QStringLiteral(")"));
    };
    if (!m_monitor) {
        tellOnce(QStringLiteral("nessun monitor globale dato dall'avvio"));
        return;
    }
    connect(m_monitor.get(), &InputMonitor::mouseDown, this, [this](int) {
        // The monitor sees our own presses too: those reach the event filter, which decides.
        if (isOutsideOurWindows(QCursor::pos()))
            dismissLater(Reason::clickInOtherProgram);
    });
    // Starting is idempotent and the monitor is shared with the dictation shortcut, so it is left
    // running when the panel closes.
    if (!m_monitor->start())
        tellOnce(m_monitor->unavailableReason());
}

OutsideClickWatcher::~OutsideClickWatcher()
{
    disarm();
}

void OutsideClickWatcher::disarm()
{
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    if (m_monitor)
        disconnect(m_monitor.get(), nullptr, this, nullptr);
    m_dismiss = [](Reason) {};
}

bool OutsideClickWatcher::isOutsideOurWindows(QPoint global)
{
    const auto windows = QApplication::topLevelWidgets();
    return std::none_of(windows.begin(), windows.end(), [global](const QWidget* window) {
        return window->isVisible() && window->windowType() != Qt::Desktop && window->frameGeometry().contains(global);
    });
}

void OutsideClickWatcher::dismissLater(Reason reason)
{
    QTimer::singleShot(0, this, [this, reason] { dismissNow(reason); });
}

bool OutsideClickWatcher::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // A press reaches the window first and then each widget on its way: every copy decides alike.
        QWindow* window = qobject_cast<QWindow*>(watched);
        if (auto* widget = qobject_cast<QWidget*>(watched))
            window = widget->window()->windowHandle();
        if (!window && !watched->isWidgetType())
            return false;
        if (m_panel && window && window == m_panel->windowHandle())
            return false;
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (m_anchor && m_anchor->isVisible() && m_anchor->rect().contains(m_anchor->mapFromGlobal(global)))
            return false;
        dismissNow(Reason::clickElsewhere);
        return false; // the press goes on to its target
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            dismissNow(Reason::escape);
            return true;
        }
        // The panel never takes the focus: the arrows and Return that move through its rows and pick one reach it
        // from whatever keeps the focus. A panel that does not answer them lets them go on.
        static const QList<int> listKeys { Qt::Key_Up, Qt::Key_Down, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space };
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!m_panel || !listKeys.contains(key->key()) || !widget || widget == m_panel.data()
            || m_panel->isAncestorOf(widget))
            return false;
        key->setAccepted(false);
        QCoreApplication::sendEvent(m_panel, key);
        return key->isAccepted();
    }
    default:
        return false;
    }
}

void OutsideClickWatcher::dismissNow(Reason reason)
{
    // The owner may destroy this watcher from inside the call: a copy keeps the function alive.
    const auto dismiss = m_dismiss;
    dismiss(reason);
}
