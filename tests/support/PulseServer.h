#pragma once

#include "platform/ChildProcess.h"

#include <QDeadlineTimer>
#include <QString>

#include <memory>
#include <optional>

// A private PulseAudio server for a test, with its own runtime folder and these devices:
// "speakers" (a null sink: the output that muting acts on), "mic" (a null sink whose monitor
// "mic.monitor" is the default input: what is played into "mic" is what the program records) and
// "nullmic" (a null source, a plain input device). A silent stream keeps playing into "mic", since
// an idle null sink's monitor delivers audio in bursts.
class PulseServer final {
public:
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] QString error() const { return m_error; }
    // "unix:<runtime>/native", for the program's facilities and for pactl.
    [[nodiscard]] QString address() const { return m_address; }
    // Runs pactl against this server; its standard output, or none when it failed.
    std::optional<QString> pactl(const QStringList& arguments) const;
    // Plays a sound file into a sink (asynchronously; the returned process ends with the file).
    std::unique_ptr<ChildProcess> play(const QString& file, const QString& sink = QStringLiteral("mic")) const;
    // Waits until the player's stream runs on the server (up to the peer deadline).
    bool waitUntilPlaying(ChildProcess& player) const;
    // Writes a sine tone as a 48 kHz stereo WAV with ffmpeg.
    bool makeTone(const QString& path, double seconds, double amplitude) const;

private:
    bool waitUntilMicKeepsUp(const QDeadlineTimer& deadline);
    [[nodiscard]] QString serverLogTail() const;

    QString m_runtime;
    QString m_address;
    QString m_error;
    bool m_running = false;
    std::unique_ptr<ChildProcess> m_server;
    std::unique_ptr<ChildProcess> m_silence;
};
