/*
 * Stateless curves that map a time to progress, which lerp() turns into a value between two ends.
 * The spring can pass 1 before it settles, while the other curves stay within 0 and 1.
 */
#include "uikit/Easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Easing {

double spring(double t, double response, double damping)
{
    if (t <= 0)
        return 0;
    const double omega = 2 * std::numbers::pi / response;
    // Kept below 1 so that omegaD stays above 0: it is a divisor below, and the formula holds only
    // for an underdamped spring.
    const double zeta = std::clamp(damping, 0.01, 0.999);
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    const double decay = std::exp(-zeta * omega * t);
    return 1 - decay * (std::cos(omegaD * t) + zeta * omega / omegaD * std::sin(omegaD * t));
}

double springSettleTime(double response, double damping)
{
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = std::clamp(damping, 0.01, 0.999);
    // The envelope e^(-zeta omega t) / sqrt(1 - zeta^2) bounds the distance to the target.
    return std::log(1000.0 / std::sqrt(1 - zeta * zeta)) / (zeta * omega);
}

double easeOut(double t, double duration)
{
    const double x = std::clamp(t / duration, 0.0, 1.0);
    // Halfway through this gives 1 - 0.5 * 0.5 = 0.75.
    return 1 - (1 - x) * (1 - x);
}

double easeIn(double t, double duration)
{
    const double x = std::clamp(t / duration, 0.0, 1.0);
    return x * x;
}

double linear(double t, double duration)
{
    // A duration of zero or less counts as finished, which avoids dividing by zero.
    return duration <= 0 ? 1.0 : std::clamp(t / duration, 0.0, 1.0);
}

double lerp(double from, double to, double progress)
{
    return from + (to - from) * progress;
}

} // namespace Easing
