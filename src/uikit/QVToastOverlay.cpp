/*
 * Paints the centre's toast, working out its motion and text fade from the clock at each paint
 * instead of storing animation progress. The centre's changed signal starts the ticker, the ticker
 * requests repaints, and paintEvent stops it once both animations have settled. An event filter on
 * the host keeps the overlay as large as the host.
 */
#include "uikit/QVToastOverlay.h"

#include "uikit/KitPaint.h"
#include "uikit/QVToastCenter.h"
#include "uikit/ToastLook.h"

#include <QEvent>
#include <QPainter>

// host must not be null: its rectangle is read here and its events are filtered. The ticker is
// given the scheduler the centre has at this moment.
QVToastOverlay::QVToastOverlay(QVToastCenter& center, QWidget* host)
    : QWidget(host)
    , m_center(center)
    , m_ticker(center.clock(), center.scheduler(), [this](std::chrono::milliseconds) { update(); })
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(host->rect());
    host->installEventFilter(this);
    raise();
    connect(&center, &QVToastCenter::changed, this, [this] {
        m_ticker.start();
        update();
    });
}

void QVToastOverlay::setStill(bool still)
{
    m_still = still;
    update();
}

bool QVToastOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

void QVToastOverlay::paintEvent(QPaintEvent*)
{
    const auto since = m_center.clock().uptime() - m_center.changedAt();
    const ToastLook look = ToastLook::make(m_center.kind(), m_center.text());
    // An age of one hour stands for a motion that ended long ago, so a still frame shows its final
    // state.
    const ToastMotion motion = m_still
        ? ToastMotion::at(m_center.isVisible(), std::chrono::hours(1), look.size.height())
        : ToastMotion::at(m_center.isVisible(), since, look.size.height());
    const ToastTextFade fade = m_still || m_center.previousText().isEmpty()
        ? ToastTextFade {}
        : ToastTextFade::at(m_center.clock().uptime() - m_center.textChangedAt());
    // This comes before the early return below, so a toast that has finished leaving also stops
    // the ticker.
    if (motion.settled && fade.settled && m_ticker.isRunning())
        m_ticker.stop();
    if (motion.opacity <= 0 || (!m_center.isVisible() && motion.settled))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = look.frameIn(width());
    painter.setOpacity(motion.opacity);
    // The origin moves to the toast's top centre before scaling, so it shrinks around that point.
    // At scale 0.9, a 200-wide capsule starts 90 left of centre instead of 100.
    painter.translate(frame.center().x(), frame.top() - motion.shiftUp);
    painter.scale(motion.scale, motion.scale);
    painter.translate(-frame.width() / 2, 0);
    const QPainterPath shape = KitPaint::capsule(QRectF(QPointF(0, 0), look.size));
    KitPaint::shadow(painter, shape, QColor(0, 0, 0, 51), ToastLook::shadowBlur / 2, QPointF(0, ToastLook::shadowY));
    KitPaint::fillAndStroke(painter, shape, look.fill, Qt::transparent, 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.badge);
    painter.drawEllipse(look.badgeRect);
    KitPaint::symbol(painter, look.symbol, look.badgeRect.center(), look.symbolSize, Qt::white, 0.8);
    painter.setFont(look.font);
    painter.setPen(look.textColor);
    // setOpacity replaces the painter's value, so the toast's own opacity is kept here and
    // multiplied into each text's fade.
    const double opacity = painter.opacity();
    if (fade.oldOpacity > 0) {
        // The old text may be longer than the new capsule: it fades out inside it.
        painter.setClipPath(shape);
        painter.setOpacity(opacity * fade.oldOpacity);
        // drawText clips to its rectangle; the extra 1000 leaves the cutting of a long old text to
        // the capsule's clip path.
        painter.drawText(look.textRect.adjusted(0, 0, 1000, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            m_center.previousText());
        painter.setClipping(false);
    }
    painter.setOpacity(opacity * fade.newOpacity);
    painter.drawText(look.textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, look.text);
}
