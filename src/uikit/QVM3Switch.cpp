/*
 * Paints an on/off switch that slides between two looks. changeState() keeps the look on screen as
 * the start, stores the new value and press, and starts the ticker; a tick only asks for a
 * repaint, and paintEvent() gets the blend from the elapsed time. A click makes two such changes,
 * press then release, and the value flips on the second.
 */
#include "uikit/QVM3Switch.h"

#include "uikit/KitFocus.h"
#include "uikit/KitPaint.h"
#include "uikit/QVPanelRow.h"

#include <QMouseEvent>
#include <QPainter>

QVM3Switch::QVM3Switch(bool isOn, Options options, Scheduler& scheduler, QWidget* parent)
    : QVM3Switch(isOn, std::move(options), Clock::system(), scheduler, parent)
{
}

QVM3Switch::QVM3Switch(bool isOn, Options options, Clock& clock, Scheduler& scheduler, QWidget* parent)
    : KitControl(QAccessible::CheckBox, parent)
    , m_isOn(isOn)
    , m_options(std::move(options))
    , m_clock(clock)
    , m_ticker(clock, scheduler, [this](std::chrono::milliseconds) { update(); })
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setProperty(QVPanelRow::overhangProperty, SwitchLook::haloRoom);
}

SwitchLook QVM3Switch::targetLook() const
{
    const QVTheme theme(QVTheme::schemeOf(this));
    // A pill takes its tint from the scheme and ignores the one given to setTint().
    const auto tint = m_options.pill ? std::optional(theme.isDark() ? theme.success() : theme.text()) : m_options.tint;
    return SwitchLook::make(theme, { m_options.size, m_isOn, m_pressed, isEnabled(), m_options.showsIcons, tint });
}

SwitchLook QVM3Switch::currentLook() const
{
    const SwitchLook to = targetLook();
    if (!m_ticker.isRunning())
        return to;
    // Elapsed time comes in milliseconds, so 150 becomes 0.15 s. The target is worked out anew on
    // each call, so a tint or scheme change during a slide blends in from the next frame.
    const double seconds = m_ticker.elapsed().count() / 1000.0;
    if (seconds >= SwitchMotion::duration(m_options.reduceMotion))
        return to;
    return SwitchLook::blend(m_from, to, SwitchMotion::progress(seconds, m_options.reduceMotion));
}

QSize QVM3Switch::sizeHint() const
{
    const SwitchLook look = targetLook();
    return QSize(int(look.width) + 2 * SwitchLook::haloRoom, int(look.height) + 2 * SwitchLook::haloRoom);
}

void QVM3Switch::setOn(bool on)
{
    changeState(on, m_pressed);
}

void QVM3Switch::setPressedForShot(bool pressed)
{
    m_pressed = pressed;
    // With the ticker stopped, currentLook() returns the target at once. This path skips
    // changeState(), so no signal or accessibility notice goes out.
    m_ticker.stop();
    update();
}

void QVM3Switch::setTint(std::optional<QColor> tint)
{
    m_options.tint = std::move(tint);
    update();
}

void QVM3Switch::changeState(bool on, bool pressed)
{
    if (on == m_isOn && pressed == m_pressed)
        return;
    // Must come before the members change, since currentLook() reads them through targetLook().
    // Taking the blended look, not the old target, lets a change made halfway through a slide go
    // on from there without a jump.
    m_from = currentLook();
    const bool flipped = on != m_isOn;
    m_isOn = on;
    m_pressed = pressed;
    m_ticker.start();
    update();
    // A press alone changes only the look, so toggled() is kept for flips, including those made
    // through setOn().
    if (flipped) {
        QAccessible::State changed;
        changed.checked = true;
        announceState(changed);
        Q_EMIT toggled(m_isOn);
    }
}

void QVM3Switch::press()
{
    // This clears the press too: if it runs while the mouse button is down, the later release
    // finds m_pressed false and does not flip the value back.
    if (isEnabled())
        changeState(!m_isOn, false);
}

void QVM3Switch::addAccessibleState(QAccessible::State& state) const
{
    state.checkable = true;
    state.checked = m_isOn;
}

void QVM3Switch::paintEvent(QPaintEvent*)
{
    const SwitchLook look = currentLook();
    // Ends the repaints once the duration has passed; from then on currentLook() returns the
    // target without blending.
    if (m_ticker.isRunning() && m_ticker.elapsed().count() / 1000.0 >= SwitchMotion::duration(m_options.reduceMotion))
        m_ticker.stop();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(look.opacity);
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The outline is drawn centred on its path, so half its width comes off each side to keep the
    // outer edge within look.width by look.height.
    const double inset = SwitchLook::trackStroke / 2;
    const QRectF track(centre.x() - look.width / 2 + inset, centre.y() - look.height / 2 + inset,
        look.width - 2 * inset, look.height - 2 * inset);
    KitPaint::fillAndStroke(
        painter, KitPaint::capsule(track), look.trackFill, look.trackStrokeColor, SwitchLook::trackStroke);
    const QPointF thumb(centre.x() + look.thumbOffset, centre.y());
    if (look.haloOpacity > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(KitPaint::withOpacity(look.haloColor, look.haloOpacity));
        painter.drawEllipse(thumb, look.haloDiameter / 2, look.haloDiameter / 2);
    }
    const double r = look.thumbDiameter / 2;
    QPainterPath thumbShape;
    thumbShape.addEllipse(thumb, r, r);
    KitPaint::shadow(painter, thumbShape, QColor(0, 0, 0, 46), 1, QPointF(0, 1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.thumbFill);
    painter.drawEllipse(thumb, r, r);
    if (!look.symbol.isEmpty())
        KitPaint::symbol(painter, look.symbol, thumb, look.symbolSize, look.symbolColor, 1.0);
    // The ring stands clear of the track, in the room the halo keeps.
    const double gap = 1 + KitFocus::ringWidth;
    paintFocusRing(painter, KitPaint::capsule(track.adjusted(-gap, -gap, gap, gap)));
}

bool QVM3Switch::onTrack(QPointF point) const
{
    const SwitchLook look = targetLook();
    const QPointF centre(width() / 2.0, height() / 2.0);
    return KitPaint::capsule(QRectF(centre.x() - look.width / 2, centre.y() - look.height / 2, look.width, look.height))
        .contains(point);
}

void QVM3Switch::mousePressEvent(QMouseEvent* event)
{
    // The track's capsule is the hit area, not the halo's room around it.
    if (event->button() == Qt::LeftButton && onTrack(event->position()))
        changeState(m_isOn, true);
}

void QVM3Switch::mouseMoveEvent(QMouseEvent*)
{
    // Moves only arrive while a button is held that went down on this widget.
}

void QVM3Switch::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    // The release toggles wherever it happens; a disabled switch only shows the press.
    changeState(isEnabled() ? !m_isOn : m_isOn, false);
}
