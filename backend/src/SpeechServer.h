#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <optional>

// The speech-recognition server behind /api/asr: a whisper-server given by its address (--asr-server), or
// one this backend starts on a free loopback port with a model file (--asr-model) and stops with itself.
class SpeechServer final {
public:
    SpeechServer() = default;
    ~SpeechServer();
    SpeechServer(const SpeechServer&) = delete;
    SpeechServer& operator=(const SpeechServer&) = delete;

    // Starts whisper-server (resources/bin of an installation or of the source tree, else PATH) with the model
    // and waits until it answers; false with a message when it cannot start or ends while loading.
    [[nodiscard]] bool start(const QString& modelPath, QString* error);
    // The server's address, e.g. http://127.0.0.1:8765.
    [[nodiscard]] QString address() const { return m_address; }
    void stop();

private:
    QProcess m_process;
    QString m_address;
};

// The text a whisper-server at that address recognises in the audio (WAV; anything else is converted with
// ffmpeg first), with the language and prompt when given; none with the reason when it fails.
[[nodiscard]] std::optional<QString> recognizeSpeech(
    const QString& address, QByteArray audio, const QString& language, const QString& prompt, QString* error);
