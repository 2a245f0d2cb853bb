#pragma once

#include "core/SlotInventory.h"
#include "update/FeedEntry.h"
#include "update/FreeSpace.h"
#include "update/InstallPlace.h"
#include "update/RunningProgram.h"
#include "update/UpdateAlert.h"
#include "update/UpdateInstaller.h"
#include "update/UpdateFeedSource.h"
#include "update/UpdateLaunchCheck.h"
#include "update/UpdatePreferences.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class DispatchQueue;
class Scheduler;
class UserDefaults;
class QTimer;

// The program's one update service: the launch-time check 4 s after start, a silent check every day and
// the check from the status menu, the update offer, and on "Update now" the download, verification,
// install and relaunch.
class Updater final : public QObject {
    Q_OBJECT
public:
    using FeedEntry = UpdateFeedEntry;

    // What the updater reaches in the world; tests hold their own.
    struct Roles {
        std::shared_ptr<UpdateFeedSource> feed = std::make_shared<NullUpdateFeedSource>();
        std::shared_ptr<AlertPresenter> alerts = std::make_shared<NullAlertPresenter>();
        std::shared_ptr<UpdatePreferences> preferences = std::make_shared<NullUpdatePreferences>();
        std::shared_ptr<InstallPlace> install = std::make_shared<NullInstallPlace>();
        // Asked before a download whether the install place has room for it.
        std::shared_ptr<const FreeSpace> space = std::make_shared<NullFreeSpace>();
        // Stopped and started again at the end of an install.
        std::shared_ptr<RunningProgram> program = std::make_shared<NullRunningProgram>();
        Scheduler* scheduler = nullptr;
        // Where the notes of the version being installed wait for its first start; none: they are not kept, and
        // the install says so.
        UserDefaults* defaults = nullptr;
        // Values, not roles: what an update must be newer than.
        QString currentVersion;
        std::optional<QString> currentBuild;

        // Every role but the running program, which the shell gives; the preferences and the notes are kept in the
        // given settings store, and its waits run on the given scheduler.
        [[nodiscard]] static Roles production(UserDefaults& defaults, Scheduler& scheduler);
        // Every role, for the production-wiring check.
        [[nodiscard]] SlotInventory slotInventory() const;
    };

    static constexpr double launchDelaySeconds = 4.0;
    static constexpr int dailySeconds = 86400;

    explicit Updater(Roles roles, QObject* parent = nullptr);
    ~Updater() override;

    [[nodiscard]] static std::optional<FeedEntry> decodeEntry(const QByteArray& bytes)
    {
        return FeedEntry::decode(bytes);
    }
    [[nodiscard]] static bool isNewer(
        const FeedEntry& entry, const QString& currentVersion, const std::optional<QString>& currentBuild)
    {
        return FeedEntry::isNewer(entry, currentVersion, currentBuild);
    }

    // The roles and whether the launch check's signals are heard, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const;
    [[nodiscard]] const Roles& roles() const { return m_roles; }

    // The launch check and the daily one; isBusy says whether a dictation runs, so the launch offer waits.
    void start(std::function<bool()> isBusy);
    void checkNow();
    void checkSilently();
    void fetchLatest(std::function<void(std::optional<QByteArray>)> handler);
    void noteAvailable(const std::optional<FeedEntry>& entry);
    void presentFromLaunch(const FeedEntry& entry, bool deferred);
    void showUpdateAlert(const FeedEntry& entry, bool activate);
    void startDownload(const FeedEntry& entry);
    void alertFailure(const QString& message);

    [[nodiscard]] static UpdateAlert makeUpdateAlert(const FeedEntry& entry, const QString& currentVersion);
    [[nodiscard]] static UpdateAlert upToDateAlert(const QString& version);
    [[nodiscard]] static UpdateAlert checkFailedAlert();
    [[nodiscard]] static UpdateAlert failureAlert(const QString& message);

    [[nodiscard]] const std::optional<FeedEntry>& available() const { return m_available; }
    [[nodiscard]] std::shared_ptr<UpdateLaunchCheck> launchCheck() const { return m_launchCheck; }
    [[nodiscard]] bool isInstalling() const { return m_installing; }

    // The download under way: its version and how much of the announced size has arrived.
    struct Download {
        QString version;
        qint64 received = 0;
        qint64 total = 0;
        // 0 to 100; 0 while nothing is known.
        [[nodiscard]] int percent() const;
    };
    [[nodiscard]] const std::optional<Download>& download() const { return m_download; }

Q_SIGNALS:
    // An install ended without a relaunch (its failure alert is up).
    void installFailed(const QString& message);
    // The download under way moved on by at least a percent, or ended.
    void downloadChanged();
    // The launch-time tidying of the versions folder ended; what it removed.
    void tidied(const QStringList& removed);

private:
    void finishInstall(const UpdateInstaller::Outcome& outcome, const FeedEntry& entry);

    Roles m_roles;
    std::optional<FeedEntry> m_available;
    std::function<bool()> m_isBusy = [] { return false; };
    QTimer* m_timer = nullptr;
    std::shared_ptr<UpdateLaunchCheck> m_launchCheck;
    // Set when the updater goes: a download under way stops instead of holding up the exit.
    CancelFlag m_cancel = makeCancelFlag();
    std::unique_ptr<DispatchQueue> m_installQueue;
    bool m_installing = false;
    std::optional<Download> m_download;
};
