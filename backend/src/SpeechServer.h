#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <optional>

// The speech-recognition server behind /api/asr: a whisper-server given by its address (--asr-server), or
// one this backend starts on a free loopback port with a model file (--asr-model) and stops with itself.
// Our own server writes its output to a log file (a pipe nobody reads fills and stalls it), and one that
// ends or stops answering is replaced by a fresh one. Every member is safe to call from any thread.
class SpeechServer final {
public:
    SpeechServer() = default;
    ~SpeechServer();
    SpeechServer(const SpeechServer&) = delete;
    SpeechServer& operator=(const SpeechServer&) = delete;

    // A server already running at this address (e.g. http://127.0.0.1:8765); nothing is started.
    void useAddress(const QString& address);
    // Starts whisper-server (resources/bin of an installation or of the source tree, else PATH) with the model,
    // its output going to logPath (emptied first), and waits until it answers; false with a message when it
    // cannot start or ends while loading.
    [[nodiscard]] bool start(const QString& modelPath, const QString& logPath, QString* error);
    // False when neither an address nor a model was given: recognition is not offered.
    [[nodiscard]] bool isSet() const;
    // The server's address now (it changes when the server is replaced).
    [[nodiscard]] QString address() const;
    // The process id of our server; 0 when none runs.
    [[nodiscard]] pid_t processId() const { return m_pid; }
    // The text the server recognises in the audio (WAV; anything else is converted with ffmpeg first), with the
    // language and prompt when given; none with the reason when it fails. A server of our own that did not
    // answer is replaced, and the request tried once more on the replacement unless it hung on the old one.
    [[nodiscard]] std::optional<QString> recognize(
        QByteArray audio, const QString& language, const QString& prompt, QString* error);
    // Kills our server at once and starts no other (the service is ending): recognitions in flight fail now.
    void halt();
    // Ends our server (SIGTERM, then SIGKILL) and waits for it.
    void stop();

private:
    // Starts the process (with the program's thread count) and waits until it answers and has warmed up;
    // m_mutex held.
    bool launch(bool emptyLog, QString* error);
    // One request of silence to the new server; m_mutex held.
    void warmUp();
    // Ends the process; m_mutex held.
    void endProcess(int signal);
    // Replaces the server at this address unless it was replaced already or answers after all. True when a
    // replacement runs now (started here or by another request meanwhile).
    bool replaceIfStuck(const QString& address, bool timedOut);

    mutable std::mutex m_mutex;
    QString m_address;
    QString m_model;
    QString m_log;
    std::atomic<pid_t> m_pid { 0 };
    std::atomic<bool> m_halted { false };
};
