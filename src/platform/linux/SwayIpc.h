#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <mutex>
#include <optional>

// sway's IPC socket ($SWAYSOCK): one request and its answer at a time, each with a deadline.
class SwayIpc final {
public:
    enum class Request : quint32 { command = 0, getTree = 4, getVersion = 7, getConfig = 9 };

    // socket: a path (empty: $SWAYSOCK); none with the reason when there is no sway to reach.
    static std::optional<SwayIpc> connect(const QString& socket, QString* error);
    ~SwayIpc();
    SwayIpc(SwayIpc&& other) noexcept;
    SwayIpc& operator=(SwayIpc&&) = delete;
    SwayIpc(const SwayIpc&) = delete;
    SwayIpc& operator=(const SwayIpc&) = delete;

    // The answer's payload (JSON); none when the socket failed or the deadline passed (the connection is
    // then closed: a late answer would be read as the next one's).
    std::optional<QByteArray> ask(
        Request request, const QByteArray& payload = {}, std::chrono::milliseconds deadline = std::chrono::milliseconds(2000));
    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }

private:
    explicit SwayIpc(int fd)
        : m_fd(fd)
    {
    }
    void close();
    int m_fd;
};

// A connection the facilities keep: opened again when sway restarted or an answer came late (which closes
// it), one question at a time from any thread.
class SwaySession final {
public:
    SwaySession(QString socket, SwayIpc ipc);
    std::optional<QByteArray> ask(SwayIpc::Request request, const QByteArray& payload = {},
        std::chrono::milliseconds deadline = std::chrono::milliseconds(2000));

private:
    std::mutex m_mutex;
    QString m_socket;
    std::optional<SwayIpc> m_ipc;
};

// The focused window in sway's tree (GET_TREE's answer); an empty object when none has the focus.
[[nodiscard]] QJsonObject swayFocusedWindow(const QByteArray& tree);
