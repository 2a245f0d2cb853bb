/*
 * Runs a floating panel from its placement to its dismissal. popUp() measures the anchor and its
 * screen, placeFor() turns them into a PopoverLook that sets the window's size, mask and position,
 * and paintEvent() fills that same shape, so placeFor() has to come before the first paint. A
 * watcher made by the first popUp() passes outside clicks on as dismissed(), and the owner answers
 * with dismissLater().
 */
#include "uikit/KitPopover.h"

#include "uikit/FloatingPanelFlags.h"
#include "uikit/KitPaint.h"
#include "uikit/OutsideClickWatcher.h"
#include "uikit/QVTheme.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

KitPopover::KitPopover(QWidget* anchor, QWidget* content, double padding, std::optional<double> width)
    : m_anchor(anchor)
    , m_content(content)
    , m_padding(padding)
    , m_width(width)
{
    setWindowFlags(floatingPanelFlags() | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    QVTheme::setScheme(this, QVTheme::schemeOf(anchor));
    auto* layout = new QVBoxLayout(this);
    const int p = int(std::lround(padding));
    // The top margin also holds the arrow's height, so the content starts below the arrow.
    layout->setContentsMargins(p, p + int(PopoverLook::arrowHeight), p, p);
    layout->addWidget(content);
}

KitPopover::~KitPopover() = default;

void KitPopover::keyPressEvent(QKeyEvent* event)
{
    event->setAccepted(false);
    // An event the content let go comes back here on its way up: it stops.
    if (!m_content || m_forwarding)
        return;
    // A list somewhere inside the content answers them (a language list under its title).
    QWidget* target = m_content;
    // The first descendant that carries the property gets the keys; with none, the content itself
    // does.
    for (QWidget* child : m_content->findChildren<QWidget*>())
        if (child->property(keysProperty).toBool()) {
            target = child;
            break;
        }
    // An event left unaccepted climbs the parents back to this popover; without the flag it would
    // be sent down again without end.
    m_forwarding = true;
    QCoreApplication::sendEvent(target, event);
    m_forwarding = false;
}

void KitPopover::popUp()
{
    if (!m_anchor)
        return;
    const QRectF anchor(m_anchor->mapToGlobal(QPoint(0, 0)), QSizeF(m_anchor->size()));
    QScreen* screen = m_anchor->screen() ? m_anchor->screen() : QGuiApplication::primaryScreen();
    const QRectF visible = screen ? QRectF(screen->availableGeometry()) : QRectF(m_anchor->window()->geometry());
    placeFor(anchor, visible);
    show();
    if (!m_watcher)
        m_watcher = std::make_unique<OutsideClickWatcher>(
            this, m_anchor, [this](OutsideClickWatcher::Reason) { Q_EMIT dismissed(); });
}

void KitPopover::dismissLater()
{
    // The watcher is only disarmed, not destroyed, as this call may come from inside its own
    // callback. deleteLater() puts off the popover's deletion for the same reason.
    if (m_watcher)
        m_watcher->disarm();
    hide();
    deleteLater();
}

void KitPopover::placeFor(const QRectF& anchor, const QRectF& visible)
{
    QSize body = layout()->sizeHint();
    if (m_width) {
        body.setWidth(int(std::lround(*m_width)));
        // Text that wraps at the fixed width needs another height than the size hint gave.
        if (layout()->hasHeightForWidth())
            body.setHeight(layout()->totalHeightForWidth(body.width()));
    }
    // The layout's height includes the arrow through the top margin, while the look is made from
    // the body alone.
    body.setHeight(body.height() - int(PopoverLook::arrowHeight));
    m_look = PopoverLook::make(anchor, QSizeF(body), visible);
    setFixedSize(m_look.frame.size().toSize());
    // Without a compositor a window has no alpha: the mask keeps the body's and the arrow's shape.
    setMask(QRegion(m_look.shape().toFillPolygon().toPolygon()));
    move(m_look.frame.topLeft().toPoint());
}

void KitPopover::paintEvent(QPaintEvent*)
{
    const QVTheme theme(QVTheme::schemeOf(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    KitPaint::fillAndStroke(painter, m_look.shape(), theme.surface(), theme.divider(), 1);
}
