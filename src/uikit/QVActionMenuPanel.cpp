/*
 * Shows one action menu at a time in a floating window and reports its end to whoever opened it.
 * present closes the previous menu, builds and places the new view, then starts a watcher for
 * outside dismissal. Picks, dismissals and replacement all go through close, which stops the
 * watcher, closes the window and runs the callback once.
 */
#include "uikit/QVActionMenuPanel.h"

#include "uikit/ActionMenuLook.h"
#include "uikit/FloatingPanelFlags.h"
#include "uikit/KitPaint.h"
#include "uikit/OutsideClickWatcher.h"
#include "uikit/QVActionMenuView.h"

#include <QApplication>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWidget>

// Defined here, where OutsideClickWatcher is a complete type, as the unique_ptr member needs to
// delete it.
QVActionMenuPanel::QVActionMenuPanel() = default;
QVActionMenuPanel::~QVActionMenuPanel() = default;

QVActionMenuPanel& QVActionMenuPanel::shared()
{
    // Never deleted, so its destructor does not run during program exit.
    static auto* panel = new QVActionMenuPanel;
    return *panel;
}

void QVActionMenuPanel::present(
    QList<QVActionMenuItem> items, QWidget* anchor, std::function<void()> onClose, Scheduler& scheduler)
{
    // Comes before m_onClose is replaced, so the previous opener still gets its own callback.
    close();
    if (!anchor || !anchor->isVisible()) {
        // The opener is told even though nothing was shown, so it can reset its open state.
        if (onClose)
            onClose();
        return;
    }
    m_onClose = std::move(onClose);
    QPointer<QVActionMenuPanel> self(this);
    auto pick = [self](const QVActionMenuItem& item) {
        if (self)
            self->close();
        // The lambda holds the shared trigger, so it outlives the items that closing the view
        // discards.
        QTimer::singleShot(0, qApp, [trigger = item.trigger] { Q_EMIT trigger->triggered(); });
    };
    auto* view = new QVActionMenuView(std::move(items), pick, false, scheduler);
    view->setWindowFlags(floatingPanelFlags() | Qt::NoDropShadowWindowHint);
    view->setAttribute(Qt::WA_ShowWithoutActivating);
    // The window deletes itself after closing; m_panel is a QPointer and so cannot dangle.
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
    // A watcher still waiting to be deleted must not close the menu that replaced its own.
    m_watcher = std::make_unique<OutsideClickWatcher>(
        view, anchor, [self, shown = QPointer<QVActionMenuView>(view)](OutsideClickWatcher::Reason) {
            if (self && shown && self->m_panel == shown)
                self->close();
        });
}

void QVActionMenuPanel::close()
{
    // Closing can come from inside the watcher's own call: it goes at the next turn.
    if (m_watcher) {
        // Disarming first stops further dismissals while the watcher waits for its deletion.
        m_watcher->disarm();
        m_watcher.release()->deleteLater();
    }
    if (m_panel) {
        m_panel->close();
        m_panel = nullptr;
    }
    if (m_onClose) {
        // Moved out before the call, so a callback that closes again does not run twice, and one
        // that opens a new menu keeps that menu's callback.
        auto onClose = std::move(m_onClose);
        m_onClose = nullptr;
        onClose();
    }
}
