#pragma once

#include "engines/EngineError.h"

#include "engines/ModelCatalog.h"
#include "platform/Clock.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Downloader;
class Scheduler;
class UserDefaults;

// The first-run recognition and cleanup settings, and the background downloads of the local models
// they need, one after the other, while the user walks through the onboarding.
namespace OnboardingModels {

// Sets the recognition tier "best", the cleanup tier "full" and the level "medium" where they are
// absent, or everywhere while the onboarding was never finished; a tier the user picked after the
// first run is never overwritten by a later show. The dictation language becomes "it" only when absent.
void applyOnboardingModelDefaults(UserDefaults& defaults);

// The entries the settings need and the models folder lacks: the speech model first, then the
// local cleanup model (only when cleanup runs locally).
[[nodiscard]] QList<ModelCatalog::Entry> missingModels(const UserDefaults& defaults, const QString& modelsDirectory);

} // namespace OnboardingModels

// The chain of background downloads. Main thread only.
class BackgroundModelDownloads final : public QObject {
    Q_OBJECT
public:
    using DownloaderFactory = std::function<std::unique_ptr<Downloader>(const ModelCatalog::Entry&)>;

    // Without a factory, the downloads pause on the given scheduler.
    BackgroundModelDownloads(QString modelsDirectory, std::function<void()> restartSpeechServer, Scheduler& scheduler,
        DownloaderFactory makeDownloader = {}, QObject* parent = nullptr);
    ~BackgroundModelDownloads() override;

    // Starts the chain for what is missing, or logs that nothing is needed; nothing while a chain runs.
    void start(const UserDefaults& defaults);
    // After a failure: starts again for what is still missing, with the defaults of the last start.
    void retry();
    [[nodiscard]] bool active() const { return m_active; }
    [[nodiscard]] const QList<ModelCatalog::Entry>& queue() const { return m_queue; }
    // The running download's file and 0..1, for the views that show it.
    [[nodiscard]] const QString& currentFile() const { return m_currentFile; }
    [[nodiscard]] double fraction() const { return m_fraction; }
    // Why the last chain stopped, until a retry; nothing after a success.
    [[nodiscard]] const std::optional<QString>& failure() const { return m_failure; }
    // What the user can do about the last failure (the network, the server, the disk).
    [[nodiscard]] EngineError::Cause failureCause() const { return m_failureCause; }

    // The program's chain (the last one made), for the views that show it; nullptr when none was made.
    [[nodiscard]] static BackgroundModelDownloads* current();

Q_SIGNALS:
    // Progress of the running download: its file name and 0..1.
    void progress(const QString& fileName, double fraction);
    // The chain ended; ok when every model is in place.
    void finished(bool ok);
    // Started, progressed, failed or succeeded.
    void changed();

private:
    void downloadNext();
    void downloadFinished(const std::optional<EngineError>& error, const ModelCatalog::Entry& entry);

    QString m_modelsDirectory;
    std::function<void()> m_restartSpeechServer;
    DownloaderFactory m_makeDownloader;
    QList<ModelCatalog::Entry> m_queue;
    bool m_active = false;
    const UserDefaults* m_defaults = nullptr;
    QString m_currentFile;
    double m_fraction = 0;
    std::optional<QString> m_failure;
    EngineError::Cause m_failureCause = EngineError::Cause::other;
    std::unique_ptr<Downloader> m_current;
    int m_loggedQuarter = -1;
};
