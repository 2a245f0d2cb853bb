#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// Who a live socket is opened for.
struct AudiosLiveGate {
    QString token;
    QString identity;
    bool operator==(const AudiosLiveGate&) const = default;
};

// What a socket reports to its owner.
struct AudiosSocketEvent {
    enum class Kind { opened, message, closed };
    Kind kind = Kind::opened;
    QString text; // message
    // closed: the upgrade's HTTP status (none without a response or for 101) and the close code (none for 0).
    std::optional<int> status;
    std::optional<int> closeCode;
    bool operator==(const AudiosSocketEvent&) const = default;
};

class AudiosSocketConnection {
public:
    virtual ~AudiosSocketConnection() = default;
    virtual void send(const QString& text) = 0;
    // After close the connection reports nothing more.
    virtual void close() = 0;
};

class AudiosSocketFactory {
public:
    virtual ~AudiosSocketFactory() = default;
    using Handler = std::function<void(const AudiosSocketEvent&)>;
    virtual std::shared_ptr<AudiosSocketConnection> open(
        const QUrl& url, const QString& token, const QString& device, Handler handler)
        = 0;
};

class AudiosLiveTimer {
public:
    virtual ~AudiosLiveTimer() = default;
    // A cancelled timer never runs its block.
    virtual void cancel() = 0;
};

class AudiosLiveScheduler {
public:
    virtual ~AudiosLiveScheduler() = default;
    virtual std::shared_ptr<AudiosLiveTimer> schedule(double seconds, std::function<void()> block) = 0;
};
