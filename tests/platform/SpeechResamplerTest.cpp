#include "platform/SpeechResampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

std::vector<float> tone(int rate, double frequency, qsizetype frames)
{
    std::vector<float> samples(static_cast<size_t>(frames), 0.0f);
    for (qsizetype i = 0; i < frames; ++i)
        samples[size_t(i)] = float(0.5 * std::sin(2 * M_PI * frequency * double(i) / rate));
    return samples;
}

// The whole input in one block.
std::vector<float> resampled(int rate, const std::vector<float>& input)
{
    auto resampler = SpeechResampler::to16k(rate);
    std::vector<float> out;
    if (!resampler)
        return out;
    resampler->push(input.data(), qsizetype(input.size()), out);
    resampler->finish(out);
    return out;
}

} // namespace

// Speech keeps its shape and its timing, and what lies above the new Nyquist does not fold back into it.
TEST(SpeechResampler, KeepsTheSpeechBandAndDropsWhatWouldFoldBack)
{
    struct Case {
        int rate;
        double frequency;
        bool kept; // else nothing of it may come out
    };
    const Case cases[] = {
        { 48000, 440, true },
        { 48000, 3000, true },
        { 48000, 7000, true },
        { 48000, 8500, false },
        { 48000, 10000, false },
        { 48000, 23000, false },
        { 44100, 440, true },
        { 44100, 7000, true },
        { 44100, 9000, false },
        { 44100, 15000, false },
        { 32000, 5000, true },
        { 32000, 12000, false },
        { 96000, 1000, true },
        { 96000, 30000, false },
        { 22050, 6000, true },
        { 22050, 10000, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, a tone of " << c.frequency << " Hz");
        const auto out = resampled(c.rate, tone(c.rate, c.frequency, c.rate));
        ASSERT_EQ(out.size(), size_t(16000));
        double worst = 0;
        // Away from the ends, where the input starts and stops abruptly.
        for (size_t n = 1000; n < out.size() - 1000; ++n) {
            const double expected = c.kept ? 0.5 * std::sin(2 * M_PI * c.frequency * double(n) / 16000) : 0;
            worst = std::max(worst, std::abs(double(out[n]) - expected));
        }
        // Below half a step of 16-bit audio (1.5e-5): the WAV holds what the ideal conversion would.
        EXPECT_LT(worst, 1.5e-5);
    }
}

// The WAV made while recording, from blocks of whatever size the sound server delivers, is the one a conversion of the
// whole clip makes; one sample per 1/16000 s of the input, the last rounded up.
TEST(SpeechResampler, SameOutputWhateverTheBlocksAndOneSamplePerSixteenthOfAMillisecond)
{
    for (const int rate : { 48000, 44100, 32000, 22050 }) {
        SCOPED_TRACE(rate);
        for (const qsizetype frames : { qsizetype(1), qsizetype(2), qsizetype(7), qsizetype(4410), qsizetype(100003) }) {
            SCOPED_TRACE(frames);
            std::vector<float> input(static_cast<size_t>(frames));
            for (qsizetype i = 0; i < frames; ++i)
                input[size_t(i)] = float(std::sin(0.001 * double(i) * double(i)) * 0.7);
            const auto whole = resampled(rate, input);
            EXPECT_EQ(qint64(whole.size()), (qint64(frames) * 16000 + rate - 1) / rate);

            auto resampler = SpeechResampler::to16k(rate);
            ASSERT_TRUE(resampler);
            std::vector<float> pieces;
            qsizetype at = 0;
            qsizetype block = 1;
            while (at < frames) {
                const qsizetype take = std::min(block, frames - at);
                resampler->push(input.data() + at, take, pieces);
                at += take;
                block = block * 7 % 1013 + 1;
            }
            resampler->finish(pieces);
            EXPECT_EQ(pieces, whole);
        }
    }
}

// Rates it does not take are left to the general converter: 16 kHz itself, the lower ones, and those whose ratio to
// 16 kHz would need a filter per phase by the thousand.
TEST(SpeechResampler, LeavesOtherRatesToTheGeneralConverter)
{
    EXPECT_EQ(SpeechResampler::to16k(16000), nullptr);
    EXPECT_EQ(SpeechResampler::to16k(8000), nullptr);
    EXPECT_EQ(SpeechResampler::to16k(11025), nullptr);
    EXPECT_EQ(SpeechResampler::to16k(44056), nullptr);
    EXPECT_NE(SpeechResampler::to16k(48000), nullptr);
    EXPECT_NE(SpeechResampler::to16k(44100), nullptr);
}
