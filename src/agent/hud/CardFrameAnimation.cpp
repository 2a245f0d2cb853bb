/*
 * Turns accumulated time into the card's rectangle, then aligns rectangles to device pixels and to
 * the screen's top edge. The animation keeps each step's length as well, so that the slow ones can
 * be reported once the movement is over.
 */
#include "agent/hud/CardFrameAnimation.h"

#include "overlay/AnimationCurves.h"
#include "overlay/OverlayHelpers.h"

#include <algorithm>
#include <cmath>

// The floor on the duration keeps step from dividing by zero.
CardFrameAnimation::CardFrameAnimation(QRectF from, QRectF dest, double duration, Ease ease, double widen)
    : m_from(from)
    , m_dest(dest)
    , m_duration(std::max(duration, 0.0001))
    , m_ease(std::move(ease))
    , m_widen(widen)
{
    if (!m_ease)
        m_ease = [](double t) { return t; };
}

CardFrameAnimation::Frame CardFrameAnimation::step(double dt)
{
    m_elapsed += dt;
    m_ticks.append(dt);
    const double t = std::min(m_elapsed / m_duration, 1.0);
    Frame frame;
    frame.raw = t;
    frame.eased = m_ease(t);
    frame.finished = t >= 1;
    // Lands exactly on the destination, whatever the ease returns at 1.
    if (frame.finished) {
        frame.rect = m_dest;
        return frame;
    }
    const double k = m_ease(std::clamp(t, 0.0, 1.0));
    const auto mix = [k](double a, double b) { return a + k * (b - a); };
    QRectF rect(mix(m_from.x(), m_dest.x()), mix(m_from.y(), m_dest.y()), mix(m_from.width(), m_dest.width()),
        mix(m_from.height(), m_dest.height()));
    // With widen 40 and an eased value of 1.05, each side moves out by 2 pt.
    if (m_widen > 0 && k > 1)
        rect.adjust(-m_widen * (k - 1), 0, m_widen * (k - 1), 0);
    frame.rect = rect;
    return frame;
}

void CardFrameAnimation::shift(QPointF delta)
{
    m_from.translate(delta);
    m_dest.translate(delta);
}

std::optional<QString> CardFrameAnimation::droppedFrameReport(const QString& name) const
{
    double longest = 0;
    int above20 = 0;
    for (const double tick : m_ticks) {
        const double ms = tick * 1000;
        longest = std::max(longest, ms);
        if (ms > 20)
            ++above20;
    }
    if (longest <= 25)
        return std::nullopt;
    return QStringLiteral("scatto: card %1 %2→%3: %4 battiti, peggiore %5 ms, sopra 20 ms: %6")
        .arg(name)
        .arg(m_from.width(), 0, 'f', 0)
        .arg(m_dest.width(), 0, 'f', 0)
        .arg(m_ticks.size())
        .arg(longest, 0, 'f', 1)
        .arg(above20);
}

double CardFrameAnimation::quarticEaseInOut(double t)
{
    return easeInOutQuart(t);
}

double CardFrameAnimation::easeOutQuint(double t)
{
    return 1 - std::pow(1 - t, 5);
}

double CardFrameAnimation::barSpring(double t)
{
    return OverlayHelpers::springStep(t, 0.68, 5.46);
}

QRectF pixelAlignedRect(std::optional<double> top, const QRectF& rect, double scale)
{
    if (scale <= 0)
        scale = 1;
    QRectF r = rect;
    // In y-up coordinates QRectF's top is the lower edge, so this puts the upper edge at top.
    if (top)
        r.moveTop(*top - r.height());
    const auto round = [scale](double v) { return std::round(v * scale) / scale; };
    // At scale 2, edges 10.3 and 20.2 become 10.5 and 20, so the width is 9.5.
    const double minX = round(r.left());
    const double minY = round(r.top());
    const double maxX = round(r.right());
    const double maxY = round(r.bottom());
    return { minX, minY, std::max(0.0, maxX - minX), std::max(0.0, maxY - minY) };
}

std::optional<double> topSnap(std::optional<double> screenTop, const QRectF& rect)
{
    // bottom() is the upper edge here; a gap of exactly 6 pt is not snapped.
    if (!screenTop || std::abs(*screenTop - rect.bottom()) >= 6)
        return std::nullopt;
    return screenTop;
}
