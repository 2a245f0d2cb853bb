#pragma once

#include <QtGlobal>

// Turns signal levels into the 0 to 1 level the overlay draws: the top of the scale follows a
// decaying peak, the bottom sits 25 dB below it (never below -55 dB); fast attack, slow release.
struct MicMeter {
    float peak = 0;
    float level = 0;

    float update(float rms, double seconds);
    // The largest per-channel RMS of interleaved samples; 0 without samples.
    [[nodiscard]] static float rms(const float* samples, qsizetype frames, int channels);
};
