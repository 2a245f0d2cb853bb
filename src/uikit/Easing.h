#pragma once

// Animation curves of the kit, as progress 0..1 for a time in seconds.
namespace Easing {

// A damped spring released from 0 towards 1 (response in seconds, damping fraction below 1).
[[nodiscard]] double spring(double t, double response, double damping);
// The moment a spring counts as settled (within 0.1 % of its target from then on).
[[nodiscard]] double springSettleTime(double response, double damping);
[[nodiscard]] double easeOut(double t, double duration);
[[nodiscard]] double easeIn(double t, double duration);
[[nodiscard]] double linear(double t, double duration);
[[nodiscard]] double lerp(double from, double to, double progress);

} // namespace Easing
