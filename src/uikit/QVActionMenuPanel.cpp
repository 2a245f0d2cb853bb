#include "uikit/QVActionMenuPanel.h"

#include "uikit/ActionMenuLook.h"
#include "uikit/KitPaint.h"
#include "uikit/QVActionMenuView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWidget>

QVActionMenuPanel& QVActionMenuPanel::shared()
{
    static auto* panel = new QVActionMenuPanel;
    return *panel;
}

void QVActionMenuPanel::present(QList<QVActionMenuItem> items, QWidget* anchor, std::function<void()> onClose)
{
    close();
    if (!anchor || !anchor->isVisible()) {
        if (onClose)
            onClose();
        return;
    }
    m_onClose = std::move(onClose);
    QPointer<QVActionMenuPanel> self(this);
    auto pick = [self](const QVActionMenuItem& item) {
        if (self)
            self->close();
        if (item.action)
            QTimer::singleShot(0, qApp, item.action);
    };
    auto* view = new QVActionMenuView(std::move(items), pick, false);
    view->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint
        | Qt::NoDropShadowWindowHint);
    view->setAttribute(Qt::WA_ShowWithoutActivating);
    view->setAttribute(Qt::WA_DeleteOnClose);
    QVTheme::setScheme(view, QVTheme::schemeOf(anchor));
    const ActionMenuLook look = view->look();
    view->resize(look.size.toSize());
    // Without a compositor a window has no alpha: the mask keeps the card's rounded shape.
    view->setMask(QRegion(KitPaint::rounded(look.card, ActionMenuLook::radius).toFillPolygon().toPolygon()));
    const QRectF anchorRect(anchor->mapToGlobal(QPoint(0, 0)), QSizeF(anchor->size()));
    QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    const QRectF visible = screen ? QRectF(screen->availableGeometry()) : QRectF(anchor->window()->geometry());
    view->move(actionMenuOrigin(anchorRect, look.size, visible).toPoint());
    view->show();
    m_panel = view;
    m_anchor = anchor;
    qApp->installEventFilter(this);
}

void QVActionMenuPanel::close()
{
    qApp->removeEventFilter(this);
    if (m_panel) {
        m_panel->close();
        m_panel = nullptr;
    }
    if (m_onClose) {
        auto onClose = std::move(m_onClose);
        m_onClose = nullptr;
        onClose();
    }
}

bool QVActionMenuPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_panel)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget == m_anchor.data())
            return false;
        if (!widget || widget->window() != m_panel.data())
            close();
        return false; // the click goes on to its target
    }
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        return false;
    case QEvent::ApplicationStateChange:
        if (QGuiApplication::applicationState() != Qt::ApplicationActive)
            QTimer::singleShot(0, this, [this] { close(); });
        return false;
    default:
        return false;
    }
}
