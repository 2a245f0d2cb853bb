/*
 * Smooths microphone loudness into a display level: rms measures a block of samples, and update
 * folds such a value into peak and level, which carry over between calls.
 */
#include "dictation/MicMeter.h"

#include <algorithm>
#include <cmath>
#include <vector>

float MicMeter::update(float rmsValue, double seconds)
{
    const float decay = seconds < 0 ? 1.0f : float(std::exp(-0.25 * seconds));
    peak = std::max(peak * decay, rmsValue);
    // The lower bounds keep log10 off zero: in silence the peak counts as 0.01 (-40 dB), so the
    // floor is -55 dB and the span 15.
    const float peakDb = 20.0f * std::log10(std::max(peak, 0.01f));
    const float rmsDb = 20.0f * std::log10(std::max(rmsValue, 0.000001f));
    const float floorDb = std::max(peakDb - 25.0f, -55.0f);
    const float span = std::max(peakDb - floorDb, 6.0f);
    const float x = std::clamp((rmsDb - floorDb) / span, 0.0f, 1.0f);
    level = level < x ? 0.4f * level + 0.6f * x : 0.82f * level + 0.18f * x;
    return level;
}

float MicMeter::rms(const float* samples, qsizetype frames, int channels)
{
    if (!samples || frames <= 0 || channels <= 0)
        return 0;
    std::vector<double> sums(size_t(channels), 0.0);
    for (qsizetype f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            const double v = samples[f * channels + c];
            sums[size_t(c)] += v * v;
        }
    double best = 0;
    // Taking the loudest channel keeps a voice present on only one of two channels at full
    // strength.
    for (const double s : sums)
        best = std::max(best, std::sqrt(s / double(frames)));
    return float(best);
}
