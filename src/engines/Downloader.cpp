#include "engines/Downloader.h"

#include "engines/EngineSettings.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/ResumableDownload.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <cstdio>
#include <mutex>

namespace {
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
    return url.scheme() == QStringLiteral("https") || (url.scheme() == QStringLiteral("http") && isLoopback(url.host()));
}

qint64 megabytes(qint64 bytes)
{
    return bytes / 1048576;
}

// The temporaries of the downloads running in this process. Any other temporary of an entry was left by a
// run that was killed or crashed (one copy of the program runs at a time), and can be gigabytes.
struct LiveTemporaries {
    std::mutex mutex;
    QSet<QString> paths;
};

LiveTemporaries& liveTemporaries()
{
    static auto* live = new LiveTemporaries; // used by download queues up to the end of the process
    return *live;
}

// Registers the new attempt's temporary and removes the entry's temporaries that no running download owns.
void claimTemporary(const QString& destination, const QString& temporary)
{
    const QFileInfo info(destination);
    const QDir folder = info.absoluteDir();
    const QString prefix = info.fileName() + QStringLiteral(".download-");
    LiveTemporaries& live = liveTemporaries();
    std::lock_guard lock(live.mutex);
    live.paths.insert(temporary);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(prefix))
            continue;
        const QString path = folder.filePath(name);
        QString owner = path;
        if (owner.endsWith(QStringLiteral(".part")))
            owner.chop(5);
        if (live.paths.contains(owner))
            continue;
        if (QFile::remove(path))
            qv::log(QStringLiteral("download: rimosso il temporaneo rimasto %1").arg(name));
    }
}

void releaseTemporary(const QString& temporary)
{
    QFile::remove(temporary);
    QFile::remove(temporary + QStringLiteral(".part"));
    LiveTemporaries& live = liveTemporaries();
    std::lock_guard lock(live.mutex);
    live.paths.remove(temporary);
}
} // namespace

Downloader::Downloader(ModelCatalog::Entry entry, const QString& modelsDirectory, Scheduler& scheduler)
    : m_entry(std::move(entry))
    , m_destination(modelsDirectory + QLatin1Char('/') + m_entry.fileName)
    , m_urls(candidateURLs(m_entry, EngineSettings::modelMirrorBase(), ModelCatalog::hubBase()))
    , m_temporary(
          m_destination + QStringLiteral(".download-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8))
    , m_scheduler(scheduler)
{
}

Downloader::~Downloader()
{
    if (m_cancel)
        m_cancel->store(true);
    m_queue.reset(); // joins the worker once its transfer has stopped
    releaseTemporary(m_temporary);
}

QList<QUrl> Downloader::candidateURLs(const ModelCatalog::Entry& entry, const QString& mirrorBase, const QUrl& hub)
{
    QList<QUrl> urls{entry.url};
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

std::optional<EngineError> Downloader::verify(const QString& path, const ModelCatalog::Entry& entry,
                                              qint64 contentLength)
{
    const QFileInfo info(path);
    if (!info.exists())
        return EngineError{EngineError::transport, QStringLiteral("file scaricato mancante")};
    const qint64 size = info.size();
    const qint64 expected = entry.expectedSize > 0 ? entry.expectedSize : (contentLength > 0 ? contentLength : 0);
    if (expected > 0 && size != expected)
        return EngineError{EngineError::incompleteDownload, QStringLiteral("Download incompleto (%1MB su %2MB)")
                                                                .arg(megabytes(size))
                                                                .arg(megabytes(expected))};
    if (!entry.sha256.isEmpty()) {
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
            return EngineError{EngineError::transport, QStringLiteral("file scaricato illeggibile")};
        if (hash.result().toHex() != entry.sha256.toLower())
            return EngineError{EngineError::incompleteDownload, QStringLiteral("Download corrotto (SHA-256 diverso)")};
    }
    return std::nullopt;
}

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
    HttpRequest request;
    request.url = url;
    request.timeout = std::chrono::milliseconds(0);
    request.stallTimeout = std::chrono::seconds(60);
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
                                        EngineError{EngineError::transport, QStringLiteral("indirizzo non https")}, false);
            });
            return;
        }
        claimTemporary(destination, temporary);
        const qint64 fallbackTotal = std::max<qint64>(1, entry.expectedSize);
        const HttpResult result = HttpClient::resumableDownload(
            request, temporary,
            [=](qint64 written, qint64 expected) {
                const qint64 total = expected < 1 ? fallbackTotal : expected;
                onMain(self, [=] {
                    if (self && self->m_generation == generation && self->m_onProgress)
                        self->m_onProgress(double(written) / double(total), written, total);
                });
            },
            cancel);
        std::optional<EngineError> error;
        bool cancelled = result.error == HttpError::cancelled;
        bool keepPart = true; // what arrived stays for the next attempt, which asks only for the rest
        if (!result.ok() && !cancelled) {
            error = EngineError{EngineError::transport, HttpClient::describe(result)};
            error->cause = failureCause(result, temporary);
        } else if (!cancelled) {
            keepPart = false;
            const qint64 contentLength = result.response.headers.value("content-length").toLongLong();
            error = verify(temporary, entry, contentLength);
            if (!error && cancel->load())
                cancelled = true;
            if (!error && !cancelled && std::rename(QFile::encodeName(temporary).constData(),
                                                    QFile::encodeName(destination).constData())
                    != 0)
                error = EngineError{EngineError::transport, QStringLiteral("spostamento fallito: ") + destination};
            if (error)
                qv::log(QStringLiteral("errore salvataggio %1: %2").arg(entry.fileName, error->description));
        }
        if (!keepPart)
            releaseTemporary(temporary);
        onMain(self, [=] {
            if (self)
                self->finishAttempt(generation, error, cancelled);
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
        releaseTemporary(m_temporary);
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
