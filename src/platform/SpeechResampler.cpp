#include "platform/SpeechResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>

namespace {
constexpr int kTargetRate = 16000;
constexpr double kPassband = 7200; // Hz, flat up to here
constexpr double kStopband = 8000; // Hz, the new Nyquist: what is above it would fold back into the speech
constexpr double kAttenuation = 100; // dB at the stop band
constexpr int kMostPhases = 1000; // a ratio needing more (an odd rate) is left to the general converter

// The modified Bessel function of the first kind, order zero, for the Kaiser window.
double besselI0(double x)
{
    double sum = 1;
    double term = 1;
    for (int k = 1; k < 100; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < sum * 1e-16)
            break;
    }
    return sum;
}

// Four lanes at a time in the vector registers every target has; the sum's order is fixed, so the result
// depends only on the samples.
using Float4 = float __attribute__((vector_size(16)));

float dot(const float* taps, const float* samples, int count)
{
    Float4 low = {};
    Float4 high = {};
    for (int k = 0; k < count; k += 8) {
        Float4 t0, t1, s0, s1;
        std::memcpy(&t0, taps + k, sizeof t0);
        std::memcpy(&t1, taps + k + 4, sizeof t1);
        std::memcpy(&s0, samples + k, sizeof s0);
        std::memcpy(&s1, samples + k + 4, sizeof s1);
        low += t0 * s0;
        high += t1 * s1;
    }
    const Float4 sum = low + high;
    return (sum[0] + sum[1]) + (sum[2] + sum[3]);
}
} // namespace

struct SpeechResampler::Bank {
    int up = 1; // output rate / input rate = up / down, in lowest terms
    int down = 1;
    int taps = 0; // per phase, a multiple of 8
    std::vector<float> coefficients; // phase p's taps at [p × taps, (p + 1) × taps), oldest sample first

    Bank(int rate, int up, int down)
        : up(up)
        , down(down)
    {
        const double transition = 2 * M_PI * (kStopband - kPassband) / rate;
        const double length = (kAttenuation - 8) / (2.285 * transition);
        taps = (int(std::ceil(length)) + 7) / 8 * 8;
        const double beta = 0.1102 * (kAttenuation - 8.7);
        const double cutoff = (kPassband + kStopband) / 2 / rate; // cycles per input sample
        const double half = taps / 2.0;
        const double windowScale = besselI0(beta);
        coefficients.resize(size_t(up) * size_t(taps));
        std::vector<double> values(static_cast<size_t>(taps));
        for (int p = 0; p < up; ++p) {
            // Output sample n with n × down ≡ p (mod up) lies p / up after input sample floor(n × down / up); tap k
            // takes the input sample taps/2 - 1 - k before that one (a negative count: after it).
            const double fraction = double(p) / up;
            float* row = coefficients.data() + size_t(p) * size_t(taps);
            double sum = 0;
            for (int k = 0; k < taps; ++k) {
                const double t = fraction + half - 1 - k; // from that input sample to the output's instant
                const double x = 2 * cutoff * t;
                const double sinc = x == 0 ? 1 : std::sin(M_PI * x) / (M_PI * x);
                const double r = t / half;
                const double window = r * r >= 1 ? 0 : besselI0(beta * std::sqrt(1 - r * r)) / windowScale;
                values[size_t(k)] = sinc * window;
                sum += values[size_t(k)];
            }
            // Every phase passes a constant unchanged.
            for (int k = 0; k < taps; ++k)
                row[k] = float(values[size_t(k)] / sum);
        }
    }
};

namespace {
// Computed once per rate: a recording starts without designing its filter again.
std::shared_ptr<const SpeechResampler::Bank> bankFor(int rate)
{
    static std::mutex lock;
    static std::map<int, std::shared_ptr<const SpeechResampler::Bank>> banks;
    std::lock_guard guard(lock);
    auto& bank = banks[rate];
    if (!bank) {
        const int common = std::gcd(rate, kTargetRate);
        bank = std::make_shared<const SpeechResampler::Bank>(rate, kTargetRate / common, rate / common);
    }
    return bank;
}
} // namespace

std::unique_ptr<SpeechResampler> SpeechResampler::to16k(int sampleRate)
{
    if (sampleRate <= kTargetRate || kTargetRate / std::gcd(sampleRate, kTargetRate) > kMostPhases)
        return nullptr;
    return std::unique_ptr<SpeechResampler>(new SpeechResampler(bankFor(sampleRate)));
}

SpeechResampler::SpeechResampler(std::shared_ptr<const Bank> bank)
    : m_bank(std::move(bank))
    , m_input(size_t(m_bank->taps), 0.0f) // the silence before the first sample
    , m_base(-m_bank->taps)
{
}

void SpeechResampler::push(const float* mono, qsizetype frames, std::vector<float>& out)
{
    if (frames <= 0)
        return;
    m_input.insert(m_input.end(), mono, mono + frames);
    m_received += frames;
    produce(std::numeric_limits<qint64>::max(), out);
}

void SpeechResampler::finish(std::vector<float>& out)
{
    const Bank& bank = *m_bank;
    // One sample per 1/16000 s of the input, the last one rounded up.
    const qint64 total = (m_received * bank.up + bank.down - 1) / bank.down;
    m_input.resize(m_input.size() + size_t(bank.taps), 0.0f); // the silence after the last sample
    produce(total, out);
}

// The output samples before `total` whose every tap falls on a sample held; the input no later output needs goes.
void SpeechResampler::produce(qint64 total, std::vector<float>& out)
{
    const Bank& bank = *m_bank;
    const qint64 limit = m_base + qint64(m_input.size()); // one past the newest sample held
    for (; m_next < total; ++m_next) {
        const qint64 position = m_next * bank.down;
        const qint64 whole = position / bank.up;
        const qint64 first = whole + 1 - bank.taps / 2;
        if (first + bank.taps > limit)
            break;
        const float* row = bank.coefficients.data() + size_t(position % bank.up) * size_t(bank.taps);
        out.push_back(dot(row, m_input.data() + (first - m_base), bank.taps));
    }
    const qint64 needed = (m_next * bank.down) / bank.up + 1 - bank.taps / 2;
    const qint64 spent = std::min(needed - m_base, qint64(m_input.size()));
    if (spent > 4096 && spent * 2 > qint64(m_input.size())) {
        m_input.erase(m_input.begin(), m_input.begin() + spent);
        m_base += spent;
    }
}
