#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

// Mono audio from a higher rate to the 16 kHz the recognizer reads, a block at a time: a Kaiser-windowed sinc
// low-pass (flat to 7.2 kHz, at least 100 dB down from 8 kHz) in one fixed filter per phase of the rational ratio,
// so each output sample costs one dot product and no coefficient is computed on the way. The output does not
// depend on how the input was cut into blocks. Output sample n is the signal at input time n × rate / 16000;
// the input is taken as silent before its first sample and after its last.
class SpeechResampler final {
public:
    // Null for a rate it does not take: 16 kHz or less, or a ratio to 16 kHz with too many phases.
    [[nodiscard]] static std::unique_ptr<SpeechResampler> to16k(int sampleRate);

    // Appends to `out` the 16 kHz samples the new input completes.
    void push(const float* mono, qsizetype frames, std::vector<float>& out);
    // Appends the samples still held back: after it, `out` holds one sample per 1/16000 s of the input (rounded up).
    void finish(std::vector<float>& out);

    struct Bank;

private:
    explicit SpeechResampler(std::shared_ptr<const Bank> bank);
    void produce(qint64 total, std::vector<float>& out);

    std::shared_ptr<const Bank> m_bank;
    std::vector<float> m_input; // m_input[j] is input sample m_base + j
    qint64 m_base;
    qint64 m_received = 0;
    qint64 m_next = 0; // the next output sample
};
