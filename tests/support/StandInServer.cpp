/*
 * Answers HTTP requests from an httplib server running on its own thread and keeps a transcript of
 * what arrived. Routes added through get, post, put and del are wrapped so that the request is
 * recorded before its handler runs, and the post-routing hook records requests that reached no
 * wrapper. Server threads append to the transcript while the test reads it, so both sides take
 * m_mutex. The free functions at the end build answers, including ones that break off before their
 * end.
 */
#include "support/StandInServer.h"

#include <httplib.h>

#include <chrono>

namespace {
// Set while a routed handler runs on this server thread, so the request is recorded once.
thread_local bool recordedByHandler = false;
} // namespace

StandInServer::StandInServer()
    : m_server(std::make_unique<httplib::Server>())
{
    // Routed requests are recorded by their handler wrapper, once the body has been read (the
    // pre-routing hook runs before that); requests no route took are recorded here afterwards.
    m_server->set_post_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        if (!recordedByHandler)
            record(request);
        recordedByHandler = false;
    });
}

StandInServer::~StandInServer()
{
    stop();
}

httplib::Server::Handler StandInServer::wrap(Handler handler)
{
    // The flag is thread-local because the post-routing hook runs on the same server thread as the
    // handler; it tells the hook not to record this request again.
    return [this, handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
        record(request);
        recordedByHandler = true;
        handler(request, response);
    };
}

void StandInServer::get(const QByteArray& pattern, Handler handler) { m_server->Get(pattern.toStdString(), wrap(std::move(handler))); }
void StandInServer::post(const QByteArray& pattern, Handler handler) { m_server->Post(pattern.toStdString(), wrap(std::move(handler))); }
void StandInServer::put(const QByteArray& pattern, Handler handler) { m_server->Put(pattern.toStdString(), wrap(std::move(handler))); }
void StandInServer::del(const QByteArray& pattern, Handler handler) { m_server->Delete(pattern.toStdString(), wrap(std::move(handler))); }

bool StandInServer::start()
{
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        return false;
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // httplib's stop does nothing to a server that is not running yet, so without this wait a stop
    // right after start could leave the join waiting.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void StandInServer::stop()
{
    // A server that was not started, or was stopped before, has no joinable thread, so the
    // destructor can call this after a test already did.
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

QString StandInServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void StandInServer::record(const httplib::Request& request)
{
    Received received;
    received.method = QByteArray::fromStdString(request.method);
    received.path = QByteArray::fromStdString(request.path);
    // Header names can repeat in a request; insert replaces the earlier value, so one value per
    // lower-cased name is kept. Multipart fields below follow the same rule.
    for (const auto& [name, value] : request.headers)
        received.headers.insert(QByteArray::fromStdString(name).toLower(), QByteArray::fromStdString(value));
    received.body = QByteArray::fromStdString(request.body);
    for (const auto& [name, file] : request.files)
        received.multipartFields.insert(QByteArray::fromStdString(name), QByteArray::fromStdString(file.content));
    std::lock_guard lock(m_mutex);
    m_received.append(received);
}

QList<StandInServer::Received> StandInServer::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

int StandInServer::count(const QByteArray& path) const
{
    std::lock_guard lock(m_mutex);
    return int(std::count_if(m_received.begin(), m_received.end(), [&](const Received& r) { return r.path == path; }));
}

void respondJson(httplib::Response& response, const QByteArray& json, int status)
{
    response.status = status;
    response.set_content(json.toStdString(), "application/json");
}

void respondChunks(httplib::Response& response, QList<QByteArray> chunks, int pauseMs, const char* contentType,
                   bool dropBeforeEnd)
{
    auto shared = std::make_shared<QList<QByteArray>>(std::move(chunks));
    // httplib calls this after the handler has returned, so the chunks live in the shared list.
    // The pause precedes each chunk, the first included: three chunks with pauseMs 100 take at
    // least 300 ms.
    response.set_chunked_content_provider(contentType, [shared, pauseMs, dropBeforeEnd](size_t, httplib::DataSink& sink) {
        for (const auto& chunk : *shared) {
            if (pauseMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            if (!sink.write(chunk.constData(), size_t(chunk.size())))
                return false;
        }
        if (dropBeforeEnd)
            return false; // the connection drops without the final chunk
        sink.done();
        return true;
    });
}

void respondHalfThenDrop(httplib::Response& response, const QByteArray& content)
{
    response.set_content_provider(size_t(content.size()), "application/octet-stream",
        [content](size_t offset, size_t, httplib::DataSink& sink) {
            // With 10 bytes, half is 5: the call at offset 0 writes 5 bytes, and the next, at
            // offset 5, returns false although 10 were announced.
            const qsizetype half = content.size() / 2;
            if (qsizetype(offset) >= half)
                return false; // the connection drops
            sink.write(content.constData() + offset, size_t(half - qsizetype(offset)));
            return true;
        });
}
