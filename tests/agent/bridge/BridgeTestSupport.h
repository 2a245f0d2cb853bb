#pragma once

#include "agent/bridge/DestructiveVerdict.h"
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <functional>
#include <future>
#include <ostream>
#include <thread>

// A verdict as its reason, so that a failed comparison says which rule answered.
inline void PrintTo(const DestructiveVerdict& verdict, std::ostream* out)
{
    *out << (verdict.isDestructive() ? "destructive: " + verdict.reason.toStdString() : std::string("safe"));
}

// Pumps the main thread's events until done() holds or the limit passes (the bridge's connection
// threads need the main thread for the session store). The limit only keeps a lost peer from hanging
// the suite: a busy machine may start a client slowly.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = peerDeadline)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A connected Unix-domain stream socket, or -1.
int connectToSocket(const QString& path);

// A real Unix-domain stream client: connects, sends the bytes, optionally closes its writing side,
// and reads until the server closes. Empty result with connected=false when it could not connect.
struct SocketExchange {
    bool connected = false;
    QByteArray reply;
};
SocketExchange exchangeOnSocket(const QString& path, const QByteArray& request, bool closeWriting = false,
    std::chrono::milliseconds hangUpAfter = std::chrono::milliseconds(0));

// Runs an exchange on a thread of its own while the main thread pumps events.
inline SocketExchange exchangePumping(const QString& path, const QByteArray& request, bool closeWriting = false)
{
    auto future = std::async(std::launch::async, [=] { return exchangeOnSocket(path, request, closeWriting); });
    pumpUntil([&] { return future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
        std::chrono::seconds(60));
    return future.get();
}

inline const QByteArray nullReply = QByteArrayLiteral("{\"ok\":true,\"stdout\":null}\n");
QString shortSocketPath(const QString& name);

#include <ostream>
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
