#pragma once

#include "overlay/QVDisplayTicker.h"

#include <QRectF>

#include <functional>

struct QVSpring {
    double response = 0.34; // seconds, period of the undamped oscillation
    double damping = 0.68; // ratio, 1 = critically damped
};

// A damped spring that moves a rectangle (left, bottom, width, height) towards a target, one
// semi-implicit Euler step per frame. Retargeting while moving keeps the current value and velocity.
class QVSpringRect final {
public:
    using Apply = std::function<void(const QRectF&)>;
    using Done = std::function<void()>;
    struct Velocity {
        double x = 0, y = 0, w = 0, h = 0;
    };

    QVSpringRect(Clock& clock, Scheduler& scheduler);
    QVSpringRect(const QVSpringRect&) = delete;
    QVSpringRect& operator=(const QVSpringRect&) = delete;

    void animate(const QRectF& from, const QRectF& to, QVSpring spring, Apply apply, Done done);
    // Stops without calling done.
    void stop();
    void step(double dt);

    [[nodiscard]] bool isMoving() const { return m_ticker.isRunning(); }
    [[nodiscard]] QRectF value() const { return m_value; }
    [[nodiscard]] QRectF target() const { return m_target; }
    [[nodiscard]] Velocity velocity() const { return m_vel; }

private:
    QVDisplayTicker m_ticker;
    QRectF m_value;
    Velocity m_vel;
    QRectF m_target;
    QVSpring m_spring;
    Apply m_apply;
    Done m_done;
};
