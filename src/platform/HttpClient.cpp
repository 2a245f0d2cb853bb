/*
 * Performs blocking HTTP requests with libcurl and builds multipart form bodies. The request
 * functions all go through run, which sets up one curl handle and gives curl's callbacks a
 * Transfer; these pass each piece of the body to a sink chosen by the caller. A callback can only
 * tell curl to stop, so it leaves the reason in the Transfer for describeFailure. A status such as
 * 404 is not an error here: it comes back with HttpError::none. Downloads write to a part file
 * beside the destination, which replaces the destination at the end.
 */
#include "platform/HttpClient.h"

#include "platform/AtomicFileWriter.h"
#include "platform/ResumableDownload.h"

#include "platform/ByteLineSplitter.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QUuid>

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {
struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using CurlHeaders = std::unique_ptr<curl_slist, SlistDeleter>;

void initialiseOnce()
{
    // A static local is initialised once even when several threads arrive together, so
    // curl_global_init cannot run twice from here.
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

using SteadyClock = std::chrono::steady_clock;

// The state of one request, reached by curl's callbacks through a raw pointer. It lives on run's
// stack until curl_easy_perform has returned, and owns neither response nor handle.
struct Transfer {
    HttpResponse* response = nullptr;
    CURL* handle = nullptr;
    CancelFlag cancel;
    std::function<bool(const char*, size_t, int)> sink; // (data, size, status); false aborts the transfer
    std::function<bool(const HttpResponse&)> bodyStart; // before the first 2xx byte; false aborts the transfer
    bool bodyStarted = false;
    // The address first asked for, not the last hop: redirectAllowed judges each hop against it.
    QUrl original;
    qint64 maxBodyBytes = 0;
    qint64 bodyBytes = 0;
    std::chrono::seconds stallTimeout{0};
    // Starts when the Transfer is made, so the time spent connecting counts towards a stall.
    SteadyClock::time_point lastActivity = SteadyClock::now();
    bool stoppedBySink = false;
    bool tooLarge = false;
    bool stalled = false;
    QString refusedRedirect;
};

// curl hands over one complete header line per call; returning fewer bytes than it gave stops the
// transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    transfer->lastActivity = SteadyClock::now();
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        transfer->response->headers.clear(); // a new response (redirect or 100-continue)
        transfer->bodyBytes = 0;
    }
    // The blank line that ends the headers has no colon, and a colon at 0 would leave an empty
    // name.
    const auto colon = line.indexOf(':');
    if (colon <= 0)
        return size * count;
    // Stored in lower case, so that a look-up such as content-range works however the server
    // writes the name.
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    transfer->response->headers.insert(name, value);
    if (name == "location") {
        long code = 0;
        curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &code);
        const char* effective = nullptr;
        curl_easy_getinfo(transfer->handle, CURLINFO_EFFECTIVE_URL, &effective);
        // A relative Location is resolved against the address of the response that sent it: /v2/a
        // keeps that scheme and host.
        const QUrl target = QUrl(QString::fromLatin1(effective ? effective : "")).resolved(QUrl::fromEncoded(value));
        if (code >= 300 && code < 400 && !HttpClient::redirectAllowed(transfer->original, target)) {
            transfer->refusedRedirect = target.toString();
            return 0; // stops the transfer before curl follows
        }
    }
    return size * count;
}

// The order is size limit, bodyStart, sink, so that no stage gets data an earlier one refused.
// Returning fewer bytes than were given makes curl stop.
size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    transfer->lastActivity = SteadyClock::now();
    transfer->bodyBytes += qint64(bytes);
    // A body of exactly maxBodyBytes passes; the piece that goes beyond it is refused whole and
    // does not reach the sink.
    if (transfer->bodyBytes > transfer->maxBodyBytes) {
        transfer->tooLarge = true;
        return 0;
    }
    // Asked at every piece: after a redirect the status belongs to the response now arriving.
    long code = 0;
    curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &code);
    transfer->response->status = int(code);
    // Runs at most once, and not at all for a 2xx response without a body.
    if (transfer->bodyStart && !transfer->bodyStarted && code >= 200 && code < 300) {
        transfer->bodyStarted = true;
        if (!transfer->bodyStart(*transfer->response)) {
            transfer->stoppedBySink = true;
            return 0;
        }
    }
    // Error bodies come this way too, so the sink must tell them apart by the status it is given.
    if (transfer->sink && !transfer->sink(data, bytes, transfer->response->status)) {
        transfer->stoppedBySink = true;
        return 0;
    }
    return bytes;
}

// curl calls this about once a second even while no data comes, which is what lets a silent
// connection be stopped. A non-zero return ends the transfer with CURLE_ABORTED_BY_CALLBACK.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->cancel && transfer->cancel->load())
        return 1;
    // Measured from the last byte, not as an average speed, so the stall is noticed when it is asked for.
    if (transfer->stallTimeout.count() > 0 && SteadyClock::now() - transfer->lastActivity >= transfer->stallTimeout) {
        // Without this flag the stop would be reported as cancelled instead of timedOut.
        transfer->stalled = true;
        return 1;
    }
    return 0;
}

// The user's own no-proxy list, with loopback always added: the local servers are never proxied.
QByteArray noProxyList()
{
    // CURLOPT_NOPROXY overrides what curl would read from the environment, so the variables are
    // read here, the lower-case name first.
    QByteArray list = qgetenv("no_proxy");
    if (list.isEmpty())
        list = qgetenv("NO_PROXY");
    // The star is a wildcard only when it is the whole list, so nothing may be added to it.
    if (list.trimmed() == "*")
        return list;
    if (!list.isEmpty())
        list += ',';
    return list + "localhost,127.0.0.0/8,::1";
}

// The request's own options: address, method, body, limits, and the proxies it never goes through.
void setRequestOptions(CURL* h, const HttpRequest& request, const QByteArray& url, const QByteArray& noProxy,
                       qint64 maxBodyBytes)
{
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    // Keeps curl's timeouts from using signals, which would affect the whole process when requests
    // run on several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"); // narrowed further by redirectAllowed
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_NOPROXY, noProxy.constData());
    // Refuses a response whose announced length is too large; onBody counts the bytes for one that
    // announces none.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBodyBytes));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeout.count()));
    // With 0 the whole transfer has no time limit; the connect limit and, if set, the stall limit
    // remain.
    if (request.timeout.count() > 0)
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(request.timeout.count()));
    // Changes only the method word that is sent, not how curl behaves: without NOBODY a HEAD would
    // wait for a body.
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.constData());
    if (request.method == "HEAD")
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    if (!request.body.isEmpty() || request.method == "POST" || request.method == "PUT" || request.method == "PATCH") {
        // curl does not copy this buffer, so request.body must stay unchanged until
        // curl_easy_perform returns. The explicit size below lets a body contain zero bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    }
}

// Reads curl's code when no callback left a reason. CURLE_PARTIAL_FILE, a connection closed before
// the announced length, counts as a failed connection.
HttpError errorOf(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return HttpError::timedOut;
    case CURLE_ABORTED_BY_CALLBACK: return HttpError::cancelled;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return HttpError::connectionFailed;
    case CURLE_WRITE_ERROR: return HttpError::fileWriteFailed;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return HttpError::invalidUrl;
    default: return HttpError::other;
    }
}

// Why a transfer failed: what the callbacks saw first, curl's own code otherwise.
void describeFailure(HttpResult& result, CURLcode code, const Transfer& transfer, const HttpRequest& request)
{
    const int status = result.response.status;
    result.errorText = QString::fromUtf8(curl_easy_strerror(code));
    // The callbacks' findings come before the code: an oversized body and a refused redirect both
    // end in CURLE_WRITE_ERROR, which errorOf would call fileWriteFailed, and a stall would pass
    // for a cancel.
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        result.error = HttpError::tooLarge;
        result.errorText = QStringLiteral("risposta oltre %1 byte").arg(transfer.maxBodyBytes);
    } else if (!transfer.refusedRedirect.isEmpty()
               || (code == CURLE_UNSUPPORTED_PROTOCOL && status >= 300 && status < 400)) {
        result.error = HttpError::redirectRefused;
        result.errorText = QStringLiteral("redirect non consentito: ") + transfer.refusedRedirect;
    } else if (transfer.stalled) {
        result.error = HttpError::timedOut;
        result.errorText = QStringLiteral("nessun dato per %1 s").arg(request.stallTimeout.count());
    } else {
        result.error = errorOf(code);
    }
}

// Blocks the calling thread until the transfer ends; sink, progress and bodyStart run on that
// thread. The data pointer given to the sink is valid only during the call, so the bytes must be
// copied or used at once.
HttpResult run(const HttpRequest& request, const CancelFlag& cancel, std::function<bool(const char*, size_t, int)> sink,
               qint64 defaultMaxBody, const std::function<void(qint64, qint64)>& progress = {},
               std::function<bool(const HttpResponse&)> bodyStart = {})
{
    initialiseOnce();
    HttpResult result;
    const QString scheme = request.url.scheme().toLower();
    if (!request.url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        result.error = HttpError::invalidUrl;
        result.errorText = QStringLiteral("URL non valido: ") + request.url.toString();
        return result;
    }
    CurlHandle handle(curl_easy_init());
    Transfer transfer;
    transfer.response = &result.response;
    transfer.handle = handle.get();
    transfer.cancel = cancel;
    transfer.sink = std::move(sink);
    transfer.bodyStart = std::move(bodyStart);
    transfer.original = request.url;
    // A limit of 0 means the default of the calling function, not an unlimited body.
    transfer.maxBodyBytes = request.maxBodyBytes > 0 ? request.maxBodyBytes : defaultMaxBody;
    transfer.stallTimeout = request.stallTimeout;
    const QByteArray noProxy = noProxyList();

    const QByteArray url = request.url.toEncoded();
    CURL* h = handle.get();
    setRequestOptions(h, request, url, noProxy, transfer.maxBodyBytes);
    CurlHeaders headers;
    curl_slist* list = nullptr;
    // curl_slist_append copies the text, so the temporary may go; the list itself is not copied
    // and must outlive curl_easy_perform, which is why headers holds it.
    for (const auto& [name, value] : request.headers)
        list = curl_slist_append(list, (name + ": " + value).constData());
    list = curl_slist_append(list, "Expect:"); // no 100-continue round trip for uploads
    headers.reset(list);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    // Without this curl does not call the progress function, and neither cancelling nor the stall
    // limit would work.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    struct ProgressContext {
        Transfer* transfer;
        const std::function<void(qint64, qint64)>* report;
    } progressContext{&transfer, &progress};
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION,
                     +[](void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) -> int {
                         auto* context = static_cast<ProgressContext*>(user);
                         // curl gives a total of 0 while the length is unknown, and the caller
                         // gets -1 for it: 500 bytes of such a body are reported as (500, -1).
                         if (*context->report && now > 0)
                             (*context->report)(qint64(now), total > 0 ? qint64(total) : -1);
                         return onProgress(context->transfer, 0, 0, 0, 0);
                     });
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &progressContext);

    const CURLcode code = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // Set here as well because onBody does not run for a response without a body, such as a 204.
    // It stays 0 when no server answered.
    result.response.status = int(status);
    // A sink that stops a 2xx body did so by choice, which counts as success; downloadTo, whose
    // sink also stops on a failed write, looks at its own flags afterwards.
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.stoppedBySink && status >= 200 && status < 300))
        return result;
    describeFailure(result, code, transfer, request);
    return result;
}
} // namespace

namespace HttpClient {

// Judges the text of the host without resolving it: localhost, or a literal such as ::1. Another
// name gives false even if it leads to this machine.
bool isLoopback(const QUrl& url)
{
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// A redirect to https is accepted from anywhere, one to http only when the request itself began as
// http on a loopback host, so an https request cannot drop to http.
bool redirectAllowed(const QUrl& original, const QUrl& target)
{
    const QString scheme = target.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && original.scheme().toLower() == QLatin1String("http")
        && isLoopback(original);
}

// The body is gathered whatever the status, and what had arrived is returned even when the
// transfer fails midway.
HttpResult perform(const HttpRequest& request, const CancelFlag& cancel)
{
    QByteArray body;
    auto result = run(
        request, cancel,
        [&body](const char* data, size_t size, int) {
            body.append(data, qsizetype(size));
            return true;
        },
        kDefaultMaxBodyBytes);
    result.response.body = std::move(body);
    return result;
}

// Calls onLine for each line of a 2xx body as soon as it is complete. When onLine returns false
// the transfer is stopped and the result carries no error for it.
HttpResult streamLines(const HttpRequest& request, const std::function<bool(const QByteArray&)>& onLine,
                       const CancelFlag& cancel)
{
    ByteLineSplitter splitter;
    QByteArray errorBody;
    bool stopped = false;
    auto deliver = [&](QByteArray line) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!onLine(line))
            stopped = true;
        return !stopped;
    };
    HttpResult result = run(
        request, cancel,
        [&](const char* data, size_t size, int status) {
            // A refusal's body is the server's explanation, not lines of the stream.
            if (status < 200 || status >= 300) {
                errorBody.append(data, qsizetype(size));
                return true;
            }
            splitter.append(QByteArrayView(data, qsizetype(size)), deliver);
            return !stopped;
        },
        kDefaultMaxBodyBytes);
    const int status = result.response.status;
    if (status >= 200 && status < 300) {
        // The last line may lack its line end. It is delivered only when the transfer ended
        // without error, since after a cut connection it could be half a line.
        if (!stopped && result.error == HttpError::none && splitter.hasRest())
            deliver(splitter.takeRest());
    } else {
        result.response.body = errorBody;
    }
    return result;
}

namespace {
// Takes a download's body as it comes: only a 2xx body goes into the file, anything else is kept as the server's
// explanation.
struct PartWriter {
    AtomicFileWriter& file;
    qint64 offset; // what the file held before this body's first byte
    bool started = false;
    bool writeFailed = false;
    QByteArray errorBody;

    bool take(const char* data, size_t size, int status)
    {
        if (status < 200 || status >= 300) {
            // Tested before the piece is added, so the text may pass 65536 bytes by part of one
            // piece; later pieces are dropped while the transfer goes on.
            if (errorBody.size() < 64 * 1024)
                errorBody.append(data, qsizetype(size));
            return true;
        }
        if (!started) {
            started = true;
            // The whole body instead of the part asked for: the file starts again.
            if (offset > 0 && status != 206) {
                // The progress figures add this offset, so it must go to 0 together with the
                // file's contents.
                offset = 0;
                if (!file.restart()) {
                    writeFailed = true;
                    return false;
                }
            }
        }
        if (!file.write(QByteArrayView(data, qsizetype(size)))) {
            // run reports no error when the sink stops a 2xx body, so this flag is what carries
            // the failure to downloadTo.
            writeFailed = true;
            return false;
        }
        return true;
    }
};

// resume decides whether an earlier part is kept at the start and whether the part survives a
// failed transfer. After run, the checks on what was received must all come before commit, which
// changes the destination.
HttpResult downloadTo(const HttpRequest& request, const QString& destination,
    const std::function<void(qint64, qint64)>& progress, const CancelFlag& cancel, bool resume,
    const std::function<bool(const HttpResponse&, qint64)>& bodyStart = {})
{
    const QString partial = destination + QStringLiteral(".part");
    // The part stays after a failure (the next call resumes from it); the destination changes only once whole.
    AtomicFileWriter file(destination, { std::nullopt, partial });
    if (!file.open() || (!resume && !file.restart())) {
        HttpResult result;
        result.error = HttpError::fileWriteFailed;
        result.errorText = file.error().text;
        return result;
    }
    const qint64 kept = file.kept();
    HttpRequest ranged = request;
    // With 1000 bytes kept the header asks for bytes=1000-, since positions count from 0.
    if (kept > 0)
        ranged.headers.append(
            { QByteArrayLiteral("Range"), QByteArrayLiteral("bytes=") + QByteArray::number(kept) + '-' });
    PartWriter writer { file, kept };
    bool refused = false;
    HttpResult result = run(
        ranged, cancel,
        [&writer](const char* data, size_t size, int status) { return writer.take(data, size, status); },
        kDefaultMaxDownloadBytes,
        [&](qint64 received, qint64 expected) {
            // curl counts this response only: with 1000 bytes kept, 300 of 700 is reported as 1300
            // of 1700. An unknown length stays negative.
            if (progress)
                progress(writer.offset + received, expected < 0 ? expected : writer.offset + expected);
        },
        [&](const HttpResponse& response) {
            // A 206 continues the kept part, while another 2xx brings the whole file, so the
            // caller is told 0. This runs before the first write, so a refused body never mixes
            // with the part.
            if (!bodyStart || bodyStart(response, response.status == 206 ? kept : 0))
                return true;
            refused = true;
            return false;
        });
    if (refused) {
        // The caller saw the body is not the one the kept part belongs to: the next call starts afresh.
        file.discard();
        result.error = HttpError::other;
        result.errorText = QStringLiteral("il file sul server è cambiato: il download ricomincia");
        return result;
    }
    // A part that does not start where the kept one ends would corrupt the file: it starts again next time.
    if (result.ok() && result.response.status == 206) {
        const QByteArray range = result.response.headers.value("content-range");
        static const QRegularExpression start(QStringLiteral("^bytes (\\d+)-"));
        const auto match = start.match(QString::fromLatin1(range));
        // With 1000 bytes kept, bytes 1000-1699/1700 passes and bytes 0-1699/1700 does not; a
        // missing header fails as well.
        if (!match.hasMatch() || match.captured(1).toLongLong() != kept) {
            file.discard();
            result.error = HttpError::other;
            result.errorText = QStringLiteral("parte ricevuta non contigua (%1)").arg(QString::fromLatin1(range));
            return result;
        }
    }
    // A range past the end: the kept part is already the whole file.
    if (result.error == HttpError::none && result.response.status == 416 && kept > 0) {
        result.response.status = 206;
        writer.errorBody.clear();
    }
    // Called after a failed transfer too; its own failure is reported only when nothing else went
    // wrong first.
    if (!file.finish())
        writer.writeFailed = true;
    if (writer.writeFailed && result.error == HttpError::none) {
        // A full disk must not pass for a finished download.
        result.error = HttpError::fileWriteFailed;
        result.errorText = QStringLiteral("scrittura fallita: ") + file.error().text;
    }
    if (!result.ok()) {
        if (result.response.status >= 300)
            result.response.body = writer.errorBody;
        // A plain download leaves no part behind; a resumable one keeps it for the next call's
        // Range.
        if (!resume)
            file.discard();
        return result;
    }
    // The rename replaces the destination in one step, so a reader never sees it missing.
    if (!file.commit()) {
        result.error = HttpError::fileWriteFailed;
        result.errorText = QStringLiteral("rename fallito: ") + destination + QStringLiteral(": ") + file.error().text;
        file.discard();
    }
    return result;
}

} // namespace

HttpResult download(const HttpRequest& request, const QString& destination,
                    const std::function<void(qint64, qint64)>& progress, const CancelFlag& cancel)
{
    return downloadTo(request, destination, progress, cancel, false);
}

HttpResult resumableDownload(const HttpRequest& request, const QString& destination,
                             const std::function<void(qint64, qint64)>& progress, const CancelFlag& cancel,
                             const std::function<bool(const HttpResponse&, qint64)>& bodyStart)
{
    return downloadTo(request, destination, progress, cancel, true, bodyStart);
}

QString describe(const HttpResult& result)
{
    // A 404 has no error set, so it is described by its status.
    if (result.error != HttpError::none)
        return result.errorText;
    return QStringLiteral("HTTP %1").arg(result.response.status);
}

} // namespace HttpClient

// A fresh UUID is very unlikely to occur in the content, which is what a boundary needs.
MultipartBody::MultipartBody()
    : MultipartBody("Quenvale-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1())
{
}

// The given boundary must not occur inside an added value or file, or the receiver would split the
// part there.
MultipartBody::MultipartBody(QByteArray boundary)
    : m_boundary(std::move(boundary))
{
}

// With boundary X, field a of value 1 adds --X, the Content-Disposition line, an empty line and 1,
// each ended by CRLF. The empty line parts the headers from the data.
void MultipartBody::addField(const QByteArray& name, const QByteArray& value)
{
    m_body += "--" + m_boundary + "\r\n";
    m_body += "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
    m_body += value + "\r\n";
}

void MultipartBody::addFile(const QByteArray& name, const QByteArray& fileName, const QByteArray& contentType,
                            const QByteArray& data)
{
    m_body += "--" + m_boundary + "\r\n";
    m_body += "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" + fileName + "\"\r\n";
    m_body += "Content-Type: " + contentType + "\r\n\r\n";
    m_body += data + "\r\n";
}

// The closing line is added to a copy, so m_body stays open and more parts may be added after a
// call.
QByteArray MultipartBody::finished() const
{
    return m_body + "--" + m_boundary + "--\r\n";
}

// Must be sent as the Content-Type of the request that carries the body, or the receiver cannot
// find the parts.
QByteArray MultipartBody::contentType() const
{
    return "multipart/form-data; boundary=" + m_boundary;
}
