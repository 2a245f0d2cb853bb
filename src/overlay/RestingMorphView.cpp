/*
 * Paints the resting bar and turns mouse events into hover, drag, snap and click signals. The
 * setters store their input and ask for a repaint; paintEvent then collects the stored state
 * through describe(), so a setter never draws by itself. Mouse positions are converted to the y-up
 * screen space and handed to pressed, dragged and released, which rely on that order because they
 * share m_pressed, m_isDragging and m_mouseDownAt. Two tickers cause repaints over time: one runs
 * while a thinking phase is set, the other during the keycap pop that setProgress starts.
 */
#include "overlay/RestingMorphView.h"

#include "overlay/OverlayHelpers.h"
#include "overlay/OverlayPaint.h"
#include "overlay/ScreenSpace.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
// Both the ticker callback and keycapPop() measure against this, so the pop reaches 1 at the
// moment its ticker stops.
constexpr double popSeconds = 0.3;
}

RestingMorphView::RestingMorphView(const UserDefaults& defaults, Clock& clock, Scheduler& scheduler)
    : m_defaults(defaults)
    , m_clock(clock)
    , m_thinkingStart(clock.now())
    , m_thinkingTicker(clock, scheduler, [this](std::chrono::milliseconds) { update(); })
    , m_popTicker(clock, scheduler,
          [this](std::chrono::milliseconds elapsed) {
              // The ended flag is set before the repaint, so the last frame of the pop draws it at
              // exactly 1.
              if (double(elapsed.count()) / 1000.0 >= popSeconds) {
                  m_popTicker.stop();
                  m_popEnded = true;
              }
              update();
          })
    , m_activeTarget(buttonTarget(defaults))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, Qt delivers move events only while a button is held, and mouseMoveEvent
    // would miss plain hovering.
    setMouseTracking(true);
    setCursor(Qt::OpenHandCursor);
}

// A label 60 wide gives 92 x 36; one 30 wide gives 62, which is raised to the minimum of 70.
QSizeF RestingMorphView::buttonTarget(const UserDefaults& defaults)
{
    return { std::max(OverlayHelpers::restingBarLabelWidth(defaults) + 32, 70.0), 36 };
}

// Position of the pop from 0 to 1, linear in time: 150 ms in, it is 0.15 / 0.3 = 0.5. The ended
// flag is tested first because a stopped ticker alone would read as 0, while the resting value is
// 1.
double RestingMorphView::keycapPop() const
{
    if (m_popEnded)
        return 1;
    if (!m_popTicker.isRunning())
        return 0;
    return std::clamp(double(m_popTicker.elapsed().count()) / 1000.0 / popSeconds, 0.0, 1.0);
}

void RestingMorphView::setProgress(double value)
{
    // The old value is needed to detect the upward crossing: 0.95 to 1.0 starts a pop, while 1.0
    // to 1.0 does not.
    const double previous = m_progress;
    m_progress = value;
    // One pop per expansion: a wobble that stays above 0.6 does not play it again.
    if (value >= 0.999 && previous < 0.999 && m_popArmed) {
        m_popArmed = false;
        m_popEnded = false;
        m_popTicker.start();
    } else if (value < 0.6) {
        m_popArmed = true;
        // Shrinking in mid-pop cuts the animation short; setting the flag as well as stopping the
        // ticker makes keycapPop() jump to 1 instead of falling back to 0.
        if (!m_popEnded) {
            m_popTicker.stop();
            m_popEnded = true;
        }
    }
    update();
}

// The ticker only triggers repaints so that the phase time advances on screen; the time itself is
// counted in describe() from start. Passing no phase leaves the ticker stopped.
void RestingMorphView::setThinking(std::optional<CaretIndicatorPhase> phase, const QDateTime& start)
{
    m_thinkingPhase = phase;
    m_thinkingStart = start;
    m_thinkingTicker.stop();
    if (phase)
        m_thinkingTicker.start();
    update();
}

void RestingMorphView::setThinkingWords(std::optional<int> words)
{
    m_thinkingWords = words;
    update();
}

void RestingMorphView::setEdge(const QString& edge)
{
    m_edge = edge;
    update();
}

void RestingMorphView::setActiveTarget(QSizeF target)
{
    m_activeTarget = target;
    update();
}

void RestingMorphView::setDictationProgress(double value)
{
    m_dictationProgress = value;
    update();
}

void RestingMorphView::setDragBadge(bool on)
{
    m_dragBadge = on;
    update();
}

// Runs on entry and again on moves that are not part of a press, so receivers of hoverEntered must
// cope with repeats.
void RestingMorphView::pointerEntered()
{
    setCursor(m_isDragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    Q_EMIT hoverEntered();
}

void RestingMorphView::pressed(QPointF screenPoint)
{
    m_pressed = true;
    m_isDragging = false;
    m_mouseDownAt = screenPoint;
    // Until the owner answers a dragMoved with setDragEdge, the drop target is the edge the bar
    // already has, so an unanswered drag snaps back to it.
    m_dragEdge = m_edge;
}

void RestingMorphView::dragged(QPointF screenPoint)
{
    if (!m_isDragging) {
        const QPointF delta = screenPoint - m_mouseDownAt;
        // Compares squared lengths, so the threshold is 4 units: a move of (3, 2) gives 13 and may
        // still end as a click, (4, 0) gives 16 and starts the drag.
        if (delta.x() * delta.x() + delta.y() * delta.y() < 16)
            return;
        // Set before dragBegan so that a slot asking isDragging() gets true. The move that crosses
        // the threshold emits dragBegan first and then dragMoved.
        m_isDragging = true;
        setCursor(Qt::ClosedHandCursor);
        Q_EMIT dragBegan();
    }
    setCursor(Qt::ClosedHandCursor);
    Q_EMIT dragMoved(screenPoint);
}

// Ends a press as either a drop or a click, never both. The flags are cleared before the signals,
// so a slot already sees the drag as over.
void RestingMorphView::released()
{
    m_pressed = false;
    if (m_isDragging) {
        m_isDragging = false;
        Q_EMIT snapCommitted(m_dragEdge);
        setCursor(Qt::ArrowCursor);
        return;
    }
    Q_EMIT dictateRequested();
}

RestingLook::Render RestingMorphView::describe() const
{
    RestingLook::Input input;
    input.bounds = size();
    input.edge = m_edge;
    input.progress = m_progress;
    input.dictationProgress = m_dictationProgress;
    input.activeTarget = m_activeTarget;
    input.keycapPop = keycapPop();
    input.phase = m_thinkingPhase;
    input.words = m_thinkingWords;
    // Counted with the injected clock: a phase that started 2500 ms ago gives 2.5.
    input.phaseSeconds = double(m_thinkingStart.msecsTo(m_clock.now())) / 1000.0;
    input.settings = RestingLook::Settings::current(m_defaults);
    return RestingLook::describe(input);
}

void RestingMorphView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The badge replaces the whole bar, so neither the capsule nor the phase text is worked out
    // while it shows.
    if (m_dragBadge) {
        paintBadge(painter);
        return;
    }
    const RestingLook::Render render = describe();
    QPainterPath shape;
    shape.addRoundedRect(render.shape, render.radius, render.radius);
    painter.fillPath(shape, render.fill);
    if (render.outline) {
        painter.setPen(QPen(*render.outline, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
    // The keycaps belong to the label and disappear with it once it is practically transparent.
    if (render.labelAlpha > 0.01) {
        OverlayPaint::drawText(painter, render.label, render.labelFont, render.labelRect, render.ink);
        for (const RestingLook::Keycap& cap : render.keycaps) {
            painter.setPen(QPen(cap.stroke, 1));
            painter.setBrush(cap.fill);
            painter.drawRoundedRect(cap.box, cap.radius, cap.radius);
            painter.setFont(cap.font);
            // The pen still holds the cap's stroke colour here and must change before the text is
            // drawn.
            painter.setPen(render.ink);
            painter.drawText(cap.box, Qt::AlignCenter, cap.text);
        }
    }
    OverlayPaint::fillBars(painter, render.bars, render.barColour);
    OverlayPaint::drawText(painter, render.phaseText, render.phaseFont, render.phaseRect, PillLook::phaseTextColor());
}

void RestingMorphView::paintBadge(QPainter& painter)
{
    const double scale = RestingLook::Settings::current(m_defaults).scale;
    const QRectF circle = RestingLook::badgeCircle(size(), scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 77));
    // The shadow lies one unit lower and reaches 1.5 further on each side; it has to be painted
    // before the white disc that covers its middle.
    painter.drawEllipse(circle.translated(0, 1).adjusted(-1.5, -1.5, 1.5, 1.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(circle);
    const QImage logo = OverlayHelpers::overlayLogoImage();
    const double side = 28 * scale;
    QSizeF fit(side, side);
    // Fits the logo into the square without distortion: at scale 1 a 200 x 100 logo becomes 28 x
    // 14, centred on the circle. Without a logo the plain white disc remains.
    if (!logo.isNull() && logo.width() > 0 && logo.height() > 0)
        fit = (QSizeF(logo.size()) / logo.devicePixelRatio()).scaled(QSizeF(side, side), Qt::KeepAspectRatio);
    const QRectF target(circle.center() - QPointF(fit.width() / 2, fit.height() / 2), fit);
    if (!logo.isNull())
        painter.drawImage(target, logo);
}

void RestingMorphView::enterEvent(QEnterEvent*)
{
    pointerEntered();
}

void RestingMorphView::mouseMoveEvent(QMouseEvent* event)
{
    // A move counts as dragging only if the press arrived here and the left button is still down;
    // otherwise it is treated as hovering.
    if (m_pressed && (event->buttons() & Qt::LeftButton)) {
        dragged(ScreenSpace::current().fromQt(event->globalPosition()));
        return;
    }
    pointerEntered();
}

void RestingMorphView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressed(ScreenSpace::current().fromQt(event->globalPosition()));
}

void RestingMorphView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_pressed)
        released();
}

void RestingMorphView::leaveEvent(QEvent*)
{
    // During a drag the closed hand must stay, even when the pointer leaves the widget.
    if (!m_isDragging)
        setCursor(Qt::ArrowCursor);
}
