#pragma once

#include <QByteArray>
#include <QStringList>

// How a whisper-server is started and woken, wherever one runs (the program's own, the backend's).
namespace WhisperTuning {
// Threads for the server: half the cores, from one to four, so a busy machine still answers quickly.
[[nodiscard]] int threadCount(int cores);
// The server's thread option for this machine.
[[nodiscard]] QStringList threadArguments();
// The environment variable and value the server runs with: threads that wait for work sleep instead of
// spinning. Spinning threads starve everything else on a busy machine, the server's own other threads
// included: a two-minute dictation took minutes instead of a minute and a quarter.
inline constexpr char waitPolicyVariable[] = "OMP_WAIT_POLICY";
inline constexpr char waitPolicy[] = "passive";
// Half a second of silence as a 16 kHz mono 16-bit WAV: the warm-up request that makes a new server load
// what it loads lazily, so the first real request costs what the later ones do.
[[nodiscard]] QByteArray silentClip();
} // namespace WhisperTuning
