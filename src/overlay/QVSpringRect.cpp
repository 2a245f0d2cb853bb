/*
 * Moves the four components of a rectangle as independent springs sharing one ticker. animate
 * stores target and callbacks, and step advances until every component has settled.
 */
#include "overlay/QVSpringRect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

QVSpringRect::QVSpringRect(Clock& clock, Scheduler& scheduler)
    : m_ticker(clock, scheduler)
{
}

// While moving, from is ignored and the previous done is dropped uncalled.
void QVSpringRect::animate(const QRectF& from, const QRectF& to, QVSpring spring, Apply apply, Done done)
{
    const bool idle = !m_ticker.isRunning();
    if (idle) {
        m_value = from;
        m_vel = {};
    }
    m_target = to;
    m_spring = spring;
    m_apply = std::move(apply);
    m_done = std::move(done);
    if (idle)
        m_ticker.start([this](double dt) { step(dt); });
}

void QVSpringRect::stop()
{
    m_ticker.stop();
    m_vel = {};
    m_apply = nullptr;
    m_done = nullptr;
}

void QVSpringRect::step(double dt)
{
    // A response of 0.34 s gives about 18.5 rad/s; the floor prevents a division by zero.
    const double omega = 2 * std::numbers::pi / std::max(m_spring.response, 0.0001);
    std::array<double, 4> value { m_value.x(), m_value.y(), m_value.width(), m_value.height() };
    const std::array<double, 4> target { m_target.x(), m_target.y(), m_target.width(), m_target.height() };
    std::array<double*, 4> vel { &m_vel.x, &m_vel.y, &m_vel.w, &m_vel.h };
    bool settled = true;
    for (size_t i = 0; i < 4; ++i) {
        double& v = *vel[i];
        v += (-2 * m_spring.damping * omega * v - omega * omega * (value[i] - target[i])) * dt;
        value[i] += v * dt;
        // All four must be both near and slow, otherwise a fast pass through the target would end
        // the motion.
        settled = settled && std::abs(value[i] - target[i]) < 0.3 && std::abs(v) < 3;
    }
    m_value = QRectF(value[0], value[1], value[2], value[3]);
    if (!settled) {
        if (m_apply)
            m_apply(m_value);
        return;
    }
    m_value = m_target;
    if (m_apply)
        m_apply(m_target);
    m_ticker.stop();
    m_vel = {};
    m_apply = nullptr;
    // Taken out after the ticker has stopped, so done may call animate and begin a fresh motion.
    const Done done = std::exchange(m_done, nullptr);
    if (done)
        done();
}
