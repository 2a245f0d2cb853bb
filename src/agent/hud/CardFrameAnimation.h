#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

// One movement of the card inside its panel (opening out of the bar, resizing, closing into it), in
// the panel's y-up coordinates. The frame is computed from the accumulated time steps, never from the
// number of ticks. Pure: the presenter feeds it the display ticker's steps.
class CardFrameAnimation final {
public:
    using Ease = std::function<double(double)>;
    struct Frame {
        QRectF rect;
        double raw = 0;
        double eased = 0;
        bool finished = false;
    };

    // widen: extra horizontal growth in points for an overshooting ease (0: none).
    CardFrameAnimation(QRectF from, QRectF dest, double duration, Ease ease, double widen = 0);

    Frame step(double dt);
    // The panel moved by delta: the card stays still on screen.
    void shift(QPointF delta);
    [[nodiscard]] QRectF from() const { return m_from; }
    [[nodiscard]] QRectF dest() const { return m_dest; }
    // "scatto: …" when the longest tick exceeded 25 ms; none otherwise.
    [[nodiscard]] std::optional<QString> droppedFrameReport(const QString& name) const;

    static double quarticEaseInOut(double t);
    static double easeOutQuint(double t);
    // The bar card's spring (damping 0.68, frequency 5.46).
    static double barSpring(double t);

private:
    QRectF m_from;
    QRectF m_dest;
    double m_duration;
    Ease m_ease;
    double m_widen;
    double m_elapsed = 0;
    QList<double> m_ticks;
};

// With top, minY becomes top − height; then every edge is rounded to the nearest 1/scale (scale 1
// when not positive) and the size taken from the rounded edges, not below 0. y-up.
[[nodiscard]] QRectF pixelAlignedRect(std::optional<double> top, const QRectF& rect, double scale);
// A notch card's top edge glued to the screen's: screenTop (in panel coordinates) when the rect's top
// is within 6 pt of it; none for a bar card or a farther rect.
[[nodiscard]] std::optional<double> topSnap(std::optional<double> screenTop, const QRectF& rect);
