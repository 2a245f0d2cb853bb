#include "engines/Downloader.h"

#include "core/SettingsKeys.h"
#include "engines/EngineSettings.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/ResumableDownload.h"

#include "platform/AtomicFile.h"
#include "platform/FileOpening.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStorageInfo>
#include <QPointer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// How a finished file whose digest differs from the catalog's is described: such a file is set aside.
const QString kCorrupt = QStringLiteral("Download corrotto");

// Why a transfer failed, as far as the user can act on it.
EngineError::Cause failureCause(const HttpResult& result, const QString& temporary)
{
    switch (result.error) {
    case HttpError::connectionFailed:
    case HttpError::timedOut:
        return EngineError::Cause::offline;
    case HttpError::fileWriteFailed: {
        const QStorageInfo volume(QFileInfo(temporary).absolutePath());
        return volume.isValid() && volume.bytesAvailable() < 64 * 1024 * 1024 ? EngineError::Cause::diskFull
                                                                              : EngineError::Cause::other;
    }
    case HttpError::none:
        return result.response.status >= 400 ? EngineError::Cause::server : EngineError::Cause::other;
    default:
        return EngineError::Cause::other;
    }
}
QString hostOf(const QUrl& url)
{
    return url.host().isEmpty() ? QStringLiteral("?") : url.host();
}

bool isLoopback(const QString& host)
{
    return host == QStringLiteral("127.0.0.1") || host == QStringLiteral("localhost") || host == QStringLiteral("::1");
}

bool acceptableScheme(const QUrl& url)
{
    return url.scheme() == QStringLiteral("https")
        || (url.scheme() == QStringLiteral("http") && isLoopback(url.host()));
}

qint64 megabytes(qint64 bytes)
{
    return bytes / 1048576;
}

// The download's temporary is held through a lock file beside it, by whichever download of the entry runs,
// in this copy of the program or another: a second one waits and never touches the first one's bytes.
class TemporaryLock final {
public:
    TemporaryLock() = default;
    TemporaryLock(const TemporaryLock&) = delete;
    TemporaryLock& operator=(const TemporaryLock&) = delete;
    ~TemporaryLock() { release(); }

    // Waits for the lock until cancelled; false when cancelled or the lock file cannot be made (error says why).
    bool acquire(const QString& path, const QString& label, const CancelFlag& cancel, QString* error)
    {
        m_path = path;
        const QByteArray name = QFile::encodeName(path);
        bool waiting = false;
        while (!cancel->load()) {
            FileError failure;
            const int fd = openLockFile(path, failure);
            if (fd < 0) {
                *error = QStringLiteral("lock del download non creato: ")
                    + QString::fromLocal8Bit(std::strerror(failure.code));
                return false;
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                // The holder before us removes the file as it lets go: a lock on a removed file holds nothing.
                struct stat held { };
                struct stat named { };
                if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 && held.st_ino == named.st_ino
                    && held.st_dev == named.st_dev) {
                    m_fd = fd;
                    return true;
                }
            } else if (!waiting) {
                waiting = true;
                qv::log(QStringLiteral("download: %1 è già in corso, si attende").arg(label));
            }
            ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    void release()
    {
        if (m_fd < 0)
            return;
        ::unlink(QFile::encodeName(m_path).constData());
        ::close(m_fd);
        m_fd = -1;
    }

private:
    QString m_path;
    int m_fd = -1;
};

// What is known of the bytes in a download's partial file, kept beside it so a later run (after a quit or a
// crash) resumes only what belongs to the same file.
struct PartialInfo {
    QString fileName;
    qint64 expectedSize = 0;
    QString url;
    QByteArray etag;
    QByteArray lastModified;

    static std::optional<PartialInfo> read(const QString& path)
    {
        const auto data = readWholeFile(path);
        if (!data)
            return std::nullopt;
        const QJsonObject o = QJsonDocument::fromJson(*data).object();
        if (!o.value(QStringLiteral("file")).isString())
            return std::nullopt;
        return PartialInfo { o.value(QStringLiteral("file")).toString(),
            qint64(o.value(QStringLiteral("size")).toDouble()), o.value(QStringLiteral("url")).toString(),
            o.value(QStringLiteral("etag")).toString().toUtf8(),
            o.value(QStringLiteral("lastModified")).toString().toUtf8() };
    }
    bool write(const QString& path) const
    {
        const QJsonObject o { { QStringLiteral("file"), fileName }, { QStringLiteral("size"), double(expectedSize) },
            { QStringLiteral("url"), url }, { QStringLiteral("etag"), QString::fromUtf8(etag) },
            { QStringLiteral("lastModified"), QString::fromUtf8(lastModified) } };
        return writeFileAtomically(path, QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
};

// A weak entity tag does not promise the same bytes, so it cannot vouch for resuming.
QByteArray strongTag(const QByteArray& etag)
{
    return etag.startsWith("W/") ? QByteArray() : etag;
}

// Temporaries with a random suffix, left by earlier versions that never resumed: they belong to no one.
void removeStaleTemporaries(const QString& destination)
{
    const QFileInfo info(destination);
    const QDir folder = info.absoluteDir();
    const QString prefix = info.fileName() + QStringLiteral(".download-");
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.startsWith(prefix) && QFile::remove(folder.filePath(name)))
            qv::log(QStringLiteral("download: rimosso il temporaneo rimasto %1").arg(name));
    }
}

// Keeps the partial file only when what is recorded beside it says it is the start of this entry's file.
void checkPartial(const QString& partial, const std::optional<PartialInfo>& info, const ModelCatalog::Entry& entry)
{
    const QFileInfo part(partial);
    if (!part.exists())
        return;
    const bool belongs = info && info->fileName == entry.fileName && info->expectedSize == entry.expectedSize
        && (entry.expectedSize <= 0 || part.size() <= entry.expectedSize);
    if (belongs) {
        qv::log(QStringLiteral("download: %1 riprende da %2 MB").arg(entry.fileName).arg(megabytes(part.size())));
        return;
    }
    QFile::remove(partial);
    qv::log(QStringLiteral("download: parte di %1 non riconosciuta, si ricomincia da zero").arg(entry.fileName));
}
} // namespace

Downloader::Downloader(ModelCatalog::Entry entry, const QString& modelsDirectory, Scheduler& scheduler)
    : Downloader(standardDefaults(), std::move(entry), modelsDirectory, scheduler)
{
}

Downloader::Downloader(
    const UserDefaults& defaults, ModelCatalog::Entry entry, const QString& modelsDirectory, Scheduler& scheduler)
    : m_entry(std::move(entry))
    , m_destination(modelsDirectory + QLatin1Char('/') + m_entry.fileName)
    , m_urls(candidateURLs(m_entry, EngineSettings::modelMirrorBase(defaults), ModelCatalog::hubBase()))
    , m_temporary(m_destination + QStringLiteral(".download"))
    , m_scheduler(scheduler)
{
}

Downloader::~Downloader()
{
    if (m_cancel)
        m_cancel->store(true);
    m_queue.reset(); // joins the worker once its transfer has stopped; what arrived stays for the next run
}

QList<QUrl> Downloader::candidateURLs(const ModelCatalog::Entry& entry, const QString& mirrorBase, const QUrl& hub)
{
    QList<QUrl> urls { entry.url };
    if (!entry.url.isValid() || !hub.isValid() || entry.url.scheme() != hub.scheme() || entry.url.host() != hub.host()
        || entry.url.port() != hub.port())
        return urls;
    if (!mirrorBase.isEmpty()) {
        QUrl mirror(mirrorBase, QUrl::StrictMode);
        if (mirror.host().isEmpty() && !mirrorBase.contains(QStringLiteral("://")))
            mirror = QUrl(QStringLiteral("https://") + mirrorBase, QUrl::StrictMode);
        if (mirror.isValid() && !mirror.host().isEmpty()) {
            QUrl candidate = entry.url;
            candidate.setScheme(mirror.scheme().isEmpty() ? QStringLiteral("https") : mirror.scheme());
            candidate.setHost(mirror.host());
            candidate.setPort(mirror.port());
            QString path = mirror.path();
            if (path.endsWith(QLatin1Char('/')))
                path.chop(1);
            candidate.setPath(path + entry.url.path());
            // Model files are large executables of a sort: never fetched in clear from a remote host.
            if (acceptableScheme(candidate))
                urls.append(candidate);
            else
                qv::log(QStringLiteral("download: mirror ignorato (non https): ") + mirrorBase);
        }
    }
    // A hub given in the environment stands for the public one and its mirror: nothing goes elsewhere.
    if (hub != ModelCatalog::publicHubBase())
        return urls;
    QUrl publicMirror = entry.url;
    publicMirror.setHost(ModelCatalog::hubMirrorHost());
    urls.append(publicMirror);
    return urls;
}

QString Downloader::rejectedPath(const QString& destination)
{
    return destination + QStringLiteral(".rejected");
}

std::optional<EngineError> Downloader::verify(
    const QString& path, const ModelCatalog::Entry& entry, qint64 contentLength)
{
    const QFileInfo info(path);
    if (!info.exists())
        return EngineError { EngineError::transport, QStringLiteral("file scaricato mancante") };
    const qint64 size = info.size();
    const qint64 expected = entry.expectedSize > 0 ? entry.expectedSize : (contentLength > 0 ? contentLength : 0);
    if (expected > 0 && size != expected)
        return EngineError { EngineError::incompleteDownload,
            QStringLiteral("Download incompleto (%1MB su %2MB)").arg(megabytes(size)).arg(megabytes(expected)) };
    // The strongest digest the catalog has for the file; a file from a mirror (a third party) is held to it too.
    const bool strong = !entry.sha256.isEmpty();
    const QByteArray expectedDigest = strong ? entry.sha256 : entry.sha1;
    if (!expectedDigest.isEmpty()) {
        const std::unique_ptr<QFile> file = openFileForReading(path);
        QCryptographicHash hash(strong ? QCryptographicHash::Sha256 : QCryptographicHash::Sha1);
        if (!file || !hash.addData(file.get()))
            return EngineError { EngineError::transport, QStringLiteral("file scaricato illeggibile") };
        if (hash.result().toHex() != expectedDigest.toLower())
            return EngineError {
                EngineError::incompleteDownload,
                kCorrupt
                    + QStringLiteral(" (%1 diverso)").arg(strong ? QStringLiteral("SHA-256") : QStringLiteral("SHA-1"))
            };
    }
    return std::nullopt;
}

namespace {
// The kept bytes' record for this attempt: their validators only when they came from the same address.
PartialInfo partialInfoFor(
    const QUrl& url, const ModelCatalog::Entry& entry, const std::optional<PartialInfo>& known, const QString& partial)
{
    PartialInfo info { entry.fileName, entry.expectedSize, url.toString(), {}, {} };
    if (known && known->url == info.url && QFile::exists(partial)) {
        info.etag = known->etag;
        info.lastModified = known->lastModified;
    }
    return info;
}

HttpRequest resumeRequest(const QUrl& url, const PartialInfo& info)
{
    HttpRequest request;
    request.url = url;
    request.timeout = std::chrono::milliseconds(0);
    request.stallTimeout = std::chrono::seconds(60);
    // The server sends the rest only while the file is the one the kept bytes came from, the whole file otherwise.
    if (!strongTag(info.etag).isEmpty())
        request.headers.append({ QByteArrayLiteral("If-Range"), info.etag });
    else if (!info.lastModified.isEmpty())
        request.headers.append({ QByteArrayLiteral("If-Range"), info.lastModified });
    return request;
}

// Whether the kept bytes still belong to the file the response brings; its validators are noted for the next
// attempt.
bool keptBytesStillFit(PartialInfo& info, const QString& infoPath, const ModelCatalog::Entry& entry,
    const HttpResponse& response, qint64 kept)
{
    const QByteArray etag = response.headers.value("etag");
    const QByteArray lastModified = response.headers.value("last-modified");
    // A server that ignores If-Range still tells, by its validators, that the file changed.
    if (kept > 0
        && ((!info.etag.isEmpty() && !etag.isEmpty() && etag != info.etag)
            || (!info.lastModified.isEmpty() && !lastModified.isEmpty() && lastModified != info.lastModified))) {
        qv::log(QStringLiteral("download: %1 è cambiato sul server").arg(entry.fileName));
        return false;
    }
    if (etag != info.etag || lastModified != info.lastModified) {
        info.etag = etag;
        info.lastModified = lastModified;
        if (!info.write(infoPath))
            qv::log(QStringLiteral("download: dati della parte di %1 non scritti").arg(entry.fileName));
    }
    return true;
}

struct AttemptEnd {
    std::optional<EngineError> error;
    bool cancelled = false;
    bool keepPart = true; // what arrived stays for the next attempt or run, which asks only for the rest
};

// A transfer's end: a whole file is checked against the catalog and moved into place.
AttemptEnd settleTransfer(const HttpResult& result, const CancelFlag& cancel, const ModelCatalog::Entry& entry,
    const QString& temporary, const QString& destination)
{
    AttemptEnd end;
    end.cancelled = result.error == HttpError::cancelled;
    if (end.cancelled)
        return end;
    if (!result.ok()) {
        end.error = EngineError { EngineError::transport, HttpClient::describe(result) };
        end.error->cause = failureCause(result, temporary);
        return end;
    }
    end.keepPart = false;
    const qint64 contentLength = result.response.headers.value("content-length").toLongLong();
    end.error = Downloader::verify(temporary, entry, contentLength);
    if (!end.error && cancel->load())
        end.cancelled = true;
    FileError moved;
    if (!end.error && !end.cancelled && !renameFile(temporary, destination, moved))
        end.error = EngineError { EngineError::transport, QStringLiteral("spostamento fallito: ") + destination };
    if (end.error)
        qv::log(QStringLiteral("errore salvataggio %1: %2").arg(entry.fileName, end.error->description));
    // A whole file that is not the one the catalog names (a mirror's, a tampered one) is never used: it is
    // kept aside, the last one only, for whoever wants to look at it.
    const QString rejected = Downloader::rejectedPath(destination);
    if (end.error && end.error->description.startsWith(kCorrupt) && renameFile(temporary, rejected, moved))
        qv::log(
            QStringLiteral("download: %1 messo da parte come %2").arg(entry.fileName, QFileInfo(rejected).fileName()));
    return end;
}
} // namespace

void Downloader::start()
{
    if (m_cancel)
        m_cancel->store(true); // the previous attempt ends as cancelled and is ignored
    const quint64 generation = ++m_generation;
    m_cancel = makeCancelFlag();
    if (!m_queue)
        m_queue = std::make_unique<DispatchQueue>(QStringLiteral("quenvale.model-download"));
    QDir().mkpath(QFileInfo(m_destination).absolutePath());

    const QUrl url = m_urls.value(m_urlIndex);
    qv::log(QStringLiteral("download avviato: %1 da %2").arg(m_entry.fileName, hostOf(url)));
    const CancelFlag cancel = m_cancel;
    const ModelCatalog::Entry entry = m_entry;
    const QString destination = m_destination;
    const QString temporary = m_temporary;
    QPointer<Downloader> self(this);
    m_queue->async([=] {
        if (!acceptableScheme(url)) {
            onMain(self, [=] {
                if (self)
                    self->finishAttempt(generation,
                        EngineError { EngineError::transport, QStringLiteral("indirizzo non https") }, false);
            });
            return;
        }
        TemporaryLock lock;
        QString lockError;
        if (!lock.acquire(temporary + QStringLiteral(".lock"), entry.fileName, cancel, &lockError)) {
            const std::optional<EngineError> error
                = cancel->load() ? std::nullopt : std::optional(EngineError { EngineError::transport, lockError });
            onMain(self, [=] {
                if (self)
                    self->finishAttempt(generation, error, !error);
            });
            return;
        }
        removeStaleTemporaries(destination);
        const QString partial = temporary + QStringLiteral(".part");
        const QString infoPath = temporary + QStringLiteral(".json");
        const std::optional<PartialInfo> known = PartialInfo::read(infoPath);
        checkPartial(partial, known, entry);
        // The validators seen with the kept bytes; another location may tag the same file differently.
        PartialInfo info = partialInfoFor(url, entry, known, partial);
        if (!info.write(infoPath))
            qv::log(QStringLiteral("download: dati della parte di %1 non scritti").arg(entry.fileName));
        const qint64 fallbackTotal = std::max<qint64>(1, entry.expectedSize);
        const HttpResult result = HttpClient::resumableDownload(
            resumeRequest(url, info), temporary,
            [=](qint64 written, qint64 expected) {
                const qint64 total = expected < 1 ? fallbackTotal : expected;
                onMain(self, [=] {
                    if (self && self->m_generation == generation && self->m_onProgress)
                        self->m_onProgress(double(written) / double(total), written, total);
                });
            },
            cancel,
            [&info, &infoPath, &entry](const HttpResponse& response, qint64 kept) {
                return keptBytesStillFit(info, infoPath, entry, response, kept);
            });
        const AttemptEnd end = settleTransfer(result, cancel, entry, temporary, destination);
        // A file settled, or nothing arrived (a refusal): nothing to resume.
        if (!end.keepPart || QFileInfo(partial).size() <= 0) {
            QFile::remove(temporary);
            QFile::remove(partial);
            QFile::remove(infoPath);
        }
        lock.release();
        onMain(self, [=] {
            if (self)
                self->finishAttempt(generation, end.error, end.cancelled);
        });
    });
}

void Downloader::finishAttempt(quint64 generation, const std::optional<EngineError>& error, bool cancelled)
{
    if (generation != m_generation || cancelled)
        return; // a restarted attempt's cancellation is not a failure
    if (!error) {
        qv::log(QStringLiteral("download completato e verificato: ") + m_entry.fileName);
        if (m_onCompletion)
            m_onCompletion(std::nullopt);
        return;
    }
    handleFailure(*error);
}

void Downloader::handleFailure(const EngineError& error)
{
    QPointer<Downloader> self(this);
    if (m_retriesLeft >= 1) {
        --m_retriesLeft;
        qv::log(QStringLiteral("download %1 fallito su %2 (%3), retry")
                    .arg(m_entry.fileName, hostOf(m_urls.value(m_urlIndex)), error.description));
        m_scheduler.schedule(std::chrono::seconds(3), [self] {
            if (self)
                self->start();
        });
        return;
    }
    if (m_urlIndex + 1 >= m_urls.size()) {
        // What arrived stays: trying again resumes it.
        if (m_onCompletion)
            m_onCompletion(error);
        return;
    }
    ++m_urlIndex;
    m_retriesLeft = 2;
    qv::log(QStringLiteral("download %1: passo al mirror %2").arg(m_entry.fileName, hostOf(m_urls.value(m_urlIndex))));
    m_scheduler.schedule(std::chrono::seconds(2), [self] {
        if (self)
            self->start();
    });
}
