/*
 * Computes eased progress and bar heights from plain numbers, keeping nothing between calls. The
 * two named Bézier curves go through bezierTiming(), which finds the parameter whose x matches the
 * time and returns y there. The bar functions keep their heights between 3 and a cap of 0.58 of
 * the box.
 */
#include "overlay/AnimationCurves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
struct Cubic {
    double p1, p2;
    // 3·p1·t·(1−t)² + 3·p2·t²·(1−t) + t³
    [[nodiscard]] double at(double t) const
    {
        const double u = 1 - t;
        return 3 * p1 * t * u * u + 3 * p2 * t * t * u + t * t * t;
    }
    [[nodiscard]] double slope(double t) const
    {
        const double u = 1 - t;
        return 3 * p1 * u * u + 6 * (p2 - p1) * t * u + 3 * (1 - p2) * t * t;
    }
};
constexpr double timingTolerance = 0.0001;
} // namespace

double bezierTiming(double x, double x1, double y1, double x2, double y2)
{
    const Cubic X { x1, x2 };
    const Cubic Y { y1, y2 };
    x = std::clamp(x, 0.0, 1.0);
    double t = x;
    // Newton's method: up to seven corrections, and the eighth round only tests the last one.
    for (int test = 0; test < 8; ++test) {
        const double error = X.at(t) - x;
        if (std::abs(error) < timingTolerance)
            return Y.at(t);
        if (test == 7)
            break;
        const double slope = X.slope(t);
        // Dividing by a slope near zero would throw t far off, so bisection takes over.
        if (std::abs(slope) < 0.000001)
            break;
        t -= error / slope;
    }
    // Bisection needs x to rise with t, which holds while x1 and x2 lie in 0…1.
    double lo = 0, hi = 1;
    for (int i = 0; i < 20; ++i) {
        t = (lo + hi) / 2;
        const double error = X.at(t) - x;
        if (std::abs(error) < timingTolerance)
            break;
        (error > 0 ? hi : lo) = t;
    }
    return Y.at(t);
}

double bezierEaseOut(double x)
{
    return bezierTiming(x, 0.16, 1, 0.3, 1);
}

double bezierEaseOvershoot(double x)
{
    return bezierTiming(x, 0.34, 1.42, 0.42, 1);
}

double easeInOutQuart(double x)
{
    return x < 0.5 ? 8 * std::pow(x, 4) : 1 - std::pow(2 - 2 * x, 4) / 2;
}

std::array<double, 7> waveBarHeights(double level, double time, double height)
{
    static constexpr std::array<double, 7> base { 0.28, 0.6, 1.0, 0.74, 1.0, 0.6, 0.28 };
    const double cap = std::max(0.58 * height, 3.0);
    level = std::clamp(level, 0.0, 1.0);
    std::array<double, 7> bars {};
    for (size_t i = 0; i < bars.size(); ++i) {
        // At level 0 only the 0.1 remains: a box 28 high has a cap of 16.24, so the tallest bar
        // comes to 1.62 and is raised to 3.
        const double h = cap * base[i] * (level * (0.9 + 0.35 * std::abs(std::sin(7 * time + 1.7 * double(i)))) + 0.1);
        bars[i] = std::max(std::min(h, cap), 3.0);
    }
    return bars;
}

std::array<double, 4> writingBarHeights(double time, double height)
{
    static constexpr std::array<double, 4> base { 0.5, 0.84, 0.67, 0.34 };
    const double cap = std::max(0.58 * height, 3.0);
    std::array<double, 4> bars {};
    for (size_t i = 0; i < bars.size(); ++i) {
        // For the first bar, time 0 gives c = 1 and f = 0.35; half a period later c = −1 and f =
        // 1.
        const double c = std::cos(2 * std::numbers::pi * (time - 0.18 * double(i)) / 1.1);
        const double f = std::clamp(0.35 + 0.65 * (1 - c) / 2, 0.2, 1.0);
        bars[i] = std::max(std::min(cap * base[i] * f, cap), 3.0);
    }
    return bars;
}
