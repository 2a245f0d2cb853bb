#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// A real HTTP server on 127.0.0.1 and a free port, on its own thread, that stands in for the
// speech server, the language-model server, Ollama or the backend. Tests add routes with
// handlers and read the transcript of the requests it received.
class StandInServer final {
public:
    struct Received {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // lower-cased names
        QByteArray body;
        QMap<QByteArray, QByteArray> multipartFields; // name -> content, for multipart bodies
    };

    StandInServer();
    ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    void get(const QByteArray& pattern, Handler handler);
    void post(const QByteArray& pattern, Handler handler);
    void put(const QByteArray& pattern, Handler handler);
    void del(const QByteArray& pattern, Handler handler);

    // Starts listening; returns false when no port could be bound.
    bool start();
    void stop();

    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] QString baseUrl() const; // http://127.0.0.1:<port>
    [[nodiscard]] QList<Received> received() const;
    [[nodiscard]] int count(const QByteArray& path) const;
    httplib::Server& server() { return *m_server; }

private:
    void record(const httplib::Request& request);
    std::function<void(const httplib::Request&, httplib::Response&)> wrap(Handler handler);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    QList<Received> m_received;
};

// Helpers for handlers: a JSON body, or a body sent in chunks with a pause between them (streaming).
void respondJson(httplib::Response& response, const QByteArray& json, int status = 200);
void respondChunks(httplib::Response& response, QList<QByteArray> chunks, int pauseMs = 0,
                   const char* contentType = "text/plain", bool dropBeforeEnd = false);
// A file answer that announces its whole size and breaks off halfway: the connection drops.
void respondHalfThenDrop(httplib::Response& response, const QByteArray& content);
