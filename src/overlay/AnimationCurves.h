#pragma once

#include <array>

// Timing curves and the little waveform tables of the floating windows; pure.

// Cubic Bézier timing curve through (0,0), (x1,y1), (x2,y2), (1,1), solved for x in [0, 1].
[[nodiscard]] double bezierTiming(double x, double x1, double y1, double x2, double y2);
// Control points (0.16, 1) and (0.3, 1).
[[nodiscard]] double bezierEaseOut(double x);
// Control points (0.34, 1.42) and (0.42, 1): rises above 1 before settling.
[[nodiscard]] double bezierEaseOvershoot(double x);
// 8x⁴ below 0.5, else 1 − (2 − 2x)⁴ / 2; not clamped.
[[nodiscard]] double easeInOutQuart(double x);

// Seven bars of the listening waveform for a level 0…1, a time in seconds and the box height.
[[nodiscard]] std::array<double, 7> waveBarHeights(double level, double time, double height);
// Four bars of the writing pulse (period 1.1 s, each bar 0.18 s behind its left neighbour).
[[nodiscard]] std::array<double, 4> writingBarHeights(double time, double height);
