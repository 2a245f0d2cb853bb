#pragma once

#include "engines/EngineError.h"
#include "engines/ModelCatalog.h"
#include "platform/Clock.h"
#include "platform/HttpClient.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class DispatchQueue;
class UserDefaults;

// Fetches one catalog entry's file into the models folder with retries, mirror fall-back and a
// verification, reporting on the main thread. The file is written beside its destination under a
// temporary name and moved over it only once complete and verified, so an installed copy is never
// lost to a failed download. The temporary is the same for every run of the entry, so what arrived before a
// quit, a crash or a failure is kept and only the rest is asked for; one download of an entry runs at a time.
class Downloader final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Downloader)
public:
    using Progress = std::function<void(double fraction, qint64 written, qint64 expected)>;
    using Completion = std::function<void(const std::optional<EngineError>& error)>;

    // The scheduler times the pauses before a retry and before the next location.
    // The mirror base is the one the store given names.
    Downloader(const UserDefaults& defaults, ModelCatalog::Entry entry, const QString& modelsDirectory,
        Scheduler& scheduler);
    // The same reading the standard store, for the callers not handed one yet.
    Downloader(ModelCatalog::Entry entry, const QString& modelsDirectory, Scheduler& scheduler);
    ~Downloader() override;

    void setOnProgress(Progress progress) { m_onProgress = std::move(progress); }
    void setOnCompletion(Completion completion) { m_onCompletion = std::move(completion); }

    // Begins (or restarts) the attempt at the current location; a running attempt is cancelled.
    void start();

    [[nodiscard]] const QList<QUrl>& urls() const { return m_urls; }
    [[nodiscard]] const QString& destination() const { return m_destination; }
    [[nodiscard]] int urlIndex() const { return m_urlIndex; }
    [[nodiscard]] int retriesLeft() const { return m_retriesLeft; }

    // The locations tried in order: the entry's own, then (for files of the hub) the configured
    // mirror base and, when the hub is the public one, the public mirror. Plain http is accepted
    // only for loopback hosts.
    static QList<QUrl> candidateURLs(const ModelCatalog::Entry& entry, const QString& mirrorBase, const QUrl& hub);
    // Size and digest (SHA-256, else SHA-1, when the entry carries one) of a finished file; nothing when it is
    // complete and the catalog's.
    static std::optional<EngineError> verify(const QString& path, const ModelCatalog::Entry& entry,
                                             qint64 contentLength);
    // Where a finished file whose digest is not the catalog's is set aside (never used).
    static QString rejectedPath(const QString& destination);

private:
    void handleFailure(const EngineError& error);
    void finishAttempt(quint64 generation, const std::optional<EngineError>& error, bool cancelled);

    ModelCatalog::Entry m_entry;
    QString m_destination;
    QList<QUrl> m_urls;
    // The entry's temporary file, the same for every attempt and run: a retry continues what the last one got.
    QString m_temporary;
    int m_urlIndex = 0;
    int m_retriesLeft = 3;
    Scheduler& m_scheduler;
    Progress m_onProgress;
    Completion m_onCompletion;
    quint64 m_generation = 0;
    CancelFlag m_cancel;
    std::unique_ptr<DispatchQueue> m_queue;
};
