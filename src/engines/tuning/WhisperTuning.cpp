/*
 * Derives the server's thread option from the machine's core count and builds a small WAV clip in
 * memory, field by field.
 */
#include "engines/tuning/WhisperTuning.h"

#include <algorithm>
#include <thread>

namespace WhisperTuning {

int threadCount(int cores)
{
    // Zero cores, which hardware_concurrency reports when it cannot tell, still gives 1; 6 gives
    // 3.
    return std::clamp(cores / 2, 1, 4);
}

QStringList threadArguments()
{
    return { QStringLiteral("-t"), QString::number(threadCount(int(std::thread::hardware_concurrency()))) };
}

QByteArray silentClip()
{
    const quint32 samples = 8000;
    QByteArray wav;
    const auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char((v >> (8 * i)) & 0xff));
    };
    const auto u16 = [&](quint16 v) {
        wav.append(char(v & 0xff));
        wav.append(char(v >> 8));
    };
    wav.append("RIFF");
    // Counts the bytes after this field: 36 of headers plus 16000 of samples.
    u32(36 + samples * 2);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(16000);
    u32(32000);
    u16(2);
    u16(16);
    wav.append("data");
    u32(samples * 2);
    wav.append(QByteArray(int(samples * 2), '\0'));
    return wav;
}

} // namespace WhisperTuning
