/*
 * Reads the update feed, compares its entry with the running version, offers what is newer and
 * carries an accepted offer through to the relaunch. The launch check, the daily timer and the
 * check on request each fetch the feed, and what they learn ends up in m_available. Accepting an
 * offer leads to startDownload, which runs the installer on m_installQueue; progress and outcome
 * come back to the main thread, where finishInstall closes the run. Members are touched only on
 * the main thread: queued work carries copies and a weak pointer. start must run before the launch
 * check and the timer exist.
 */
#include "update/Updater.h"

#include "core/SettingsKeys.h"

#include "core/AppInfo.h"
#include "core/Endpoints.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "update/FileSystemFreeSpace.h"
#include "update/RunningInstallPlace.h"
#include "update/ServerUpdateFeedSource.h"
#include "update/SettingsUpdatePreferences.h"
#include "update/UpdaterLaunchHost.h"
#include "update/WindowAlertPresenter.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>

Updater::Roles Updater::Roles::production(UserDefaults& defaults, Scheduler& scheduler)
{
    Roles roles;
    roles.feed = std::make_shared<ServerUpdateFeedSource>(defaults);
    roles.alerts = std::make_shared<WindowAlertPresenter>();
    roles.preferences = std::make_shared<SettingsUpdatePreferences>(defaults);
    roles.install = std::make_shared<RunningInstallPlace>();
    roles.space = std::make_shared<FileSystemFreeSpace>();
    roles.scheduler = &scheduler;
    roles.defaults = &defaults;
    roles.currentVersion = appVersion();
    roles.currentBuild = appBuildNumber();
    return roles;
}

Updater::Updater(Roles roles, QObject* parent)
    : QObject(parent)
    , m_roles(std::move(roles))
    , m_installQueue(std::make_unique<DispatchQueue>(QStringLiteral("quenvale.update.install")))
{
}

// Raises the flag that a running install shares, before the members, m_installQueue among them,
// are destroyed. Blocks that reach the main thread later find their weak pointer null and do
// nothing.
Updater::~Updater()
{
    *m_cancel = true;
}

// Needs a scheduler in the roles, whose default is null. Calling it again replaces the launch
// check and the timer.
void Updater::start(std::function<bool()> isBusy)
{
    // An empty function would throw when called, so the default, which answers that nothing is
    // busy, stays in place.
    if (isBusy)
        m_isBusy = std::move(isBusy);
    m_launchCheck = UpdateLaunchCheck::make(
        std::make_shared<UpdaterLaunchHost>(this, m_roles.feed, m_roles.feed->address(), m_roles.preferences, m_isBusy),
        *m_roles.scheduler, m_roles.currentVersion, m_roles.currentBuild);
    // Both signals are connected before the run is scheduled, so none of its results can be
    // missed.
    connect(m_launchCheck.get(), &UpdateLaunchCheck::feedRead, this, &Updater::noteAvailable);
    connect(m_launchCheck.get(), &UpdateLaunchCheck::offerDue, this, &Updater::presentFromLaunch);
    // The scheduled closure does not keep the check alive: if the updater goes, or a second start
    // replaces the check, the pending run finds nothing unless someone else holds it.
    std::weak_ptr<UpdateLaunchCheck> check = m_launchCheck;
    m_roles.scheduler->schedule(std::chrono::milliseconds(qint64(launchDelaySeconds * 1000)), [check] {
        if (const auto c = check.lock())
            c->run();
    });
    // Without this a second start would leave two timers checking. Deleting null does nothing.
    delete m_timer;
    m_timer = new QTimer(this);
    m_timer->setInterval(std::chrono::seconds(dailySeconds));
    connect(m_timer, &QTimer::timeout, this, &Updater::checkSilently);
    m_timer->start();
    // What killed installs and earlier updates left in the versions folder goes, off the main thread.
    QPointer<Updater> weak(this);
    // Read here on the main thread, so that the queued block needs nothing from the updater
    // itself.
    const UpdateInstaller::Layout layout = m_roles.install->layout();
    m_installQueue->async([weak, layout] {
        const QStringList removed = UpdateInstaller::tidy(layout);
        // The weak pointer is tested only on the main thread, where the updater lives, so it
        // cannot vanish between the test and the signal.
        onMain([weak, removed] {
            if (weak)
                Q_EMIT weak->tidied(removed);
        });
    });
}

void Updater::fetchLatest(std::function<void(std::optional<QByteArray>)> handler)
{
    // The address is asked for at each fetch, whereas the launch check keeps the one it was given
    // at the start.
    m_roles.feed->fetch(m_roles.feed->address(), this, std::move(handler));
}

// Refreshes m_available without showing an alert. A feed that cannot be fetched or decoded leaves
// the earlier value; one that is read but holds nothing newer clears it.
void Updater::checkSilently()
{
    QPointer<Updater> weak(this);
    fetchLatest([weak](const std::optional<QByteArray>& body) {
        if (!weak || !body)
            return;
        if (const auto entry = decodeEntry(*body))
            weak->m_available
                = isNewer(*entry, weak->m_roles.currentVersion, weak->m_roles.currentBuild) ? entry : std::nullopt;
    });
}

// Answers a request, so each of its three outcomes shows an alert that may come to the front: feed
// not read, newer version, up to date.
void Updater::checkNow()
{
    QPointer<Updater> weak(this);
    fetchLatest([weak](const std::optional<QByteArray>& body) {
        if (!weak)
            return;
        // A failed fetch and a body that does not decode become the same empty entry and share one
        // alert.
        const std::optional<FeedEntry> entry = body ? decodeEntry(*body) : std::nullopt;
        // A check that could not read the feed says so: it knows nothing about being up to date, and
        // what the menu offers stays as it was.
        if (!entry) {
            qv::log(QStringLiteral("aggiornamento: controllo non riuscito (feed non letto)"));
            weak->m_roles.alerts->present(checkFailedAlert(), true, [](int) {});
            return;
        }
        if (isNewer(*entry, weak->m_roles.currentVersion, weak->m_roles.currentBuild)) {
            weak->m_available = entry;
            weak->showUpdateAlert(*entry, true);
            return;
        }
        // The feed was read and offers nothing newer, so an offer remembered from an earlier check
        // no longer holds.
        weak->m_available.reset();
        weak->m_roles.alerts->present(upToDateAlert(weak->m_roles.currentVersion), true, [](int) {});
    });
}

void Updater::noteAvailable(const std::optional<FeedEntry>& entry)
{
    if (entry)
        qv::log(QStringLiteral("aggiornamento disponibile: ") + entry->version + QStringLiteral(" (attuale ")
            + m_roles.currentVersion + QStringLiteral(")"));
    // An empty entry clears the earlier offer, too.
    m_available = entry;
}

void Updater::presentFromLaunch(const FeedEntry& entry, bool deferred)
{
    Q_UNUSED(deferred)
    // Nobody asked for this offer: it never takes the keyboard from the application in front.
    showUpdateAlert(entry, false);
}

void Updater::showUpdateAlert(const FeedEntry& entry, bool activate)
{
    QPointer<Updater> weak(this);
    // The closure keeps its own copy of the entry, so the answer applies to the version that was
    // shown even if a later check changes m_available meanwhile.
    m_roles.alerts->present(makeUpdateAlert(entry, m_roles.currentVersion), activate, [weak, entry](int answer) {
        if (!weak)
            return;
        // Answers follow the button order set in makeUpdateAlert: 0 is "Update now", and any other
        // number counts as "Later". Reordering those buttons means changing this test.
        if (answer == 0) {
            weak->startDownload(entry);
            return;
        }
        // There is no launch check before start, yet an offer can already be shown by checkNow.
        if (weak->m_launchCheck)
            weak->m_launchCheck->setHandledThisLaunch();
    });
}

UpdateAlert Updater::makeUpdateAlert(const FeedEntry& entry, const QString& currentVersion)
{
    UpdateAlert alert;
    alert.title = translate(QStringLiteral("È disponibile una nuova versione di Quenvale"),
        QStringLiteral("A new version of Quenvale is available"));
    // Notes made only of white space count as none, which selects the shorter text.
    const QString notes = entry.changelog.trimmed();
    // One pass of .arg over each template, so a "%1" inside the notes or a version stays as it is.
    if (notes.isEmpty())
        alert.text = translate(
            QStringLiteral("La versione %1 è disponibile, tu hai la %2.").arg(entry.version, currentVersion),
            QStringLiteral("Version %1 is available — you're on %2.").arg(entry.version, currentVersion));
    else
        alert.text = translate(QStringLiteral("La versione %1 è disponibile, tu hai la %2.\n\nNovità:\n%3\n\n"
                                              "L'app si riavvierà da sola al termine.")
                                   .arg(entry.version, currentVersion, notes),
            QStringLiteral("Version %1 is available — you're on %2.\n\nWhat's new:\n%3\n\n"
                           "The app will relaunch itself when it's done.")
                .arg(entry.version, currentVersion, notes));
    alert.buttons = { translate(QStringLiteral("Aggiorna ora"), QStringLiteral("Update now")),
        translate(QStringLiteral("Più tardi"), QStringLiteral("Later")) };
    return alert;
}

UpdateAlert Updater::upToDateAlert(const QString& version)
{
    UpdateAlert alert;
    alert.title = translate(QStringLiteral("Quenvale è aggiornato"), QStringLiteral("Quenvale is up to date"));
    alert.text
        = translate(QStringLiteral("Stai usando la versione ") + version + QStringLiteral(", l'ultima disponibile."),
            QStringLiteral("You're on version ") + version + QStringLiteral(", the latest one available."));
    alert.buttons = { QStringLiteral("OK") };
    alert.symbol = QStringLiteral("checkmark");
    return alert;
}

UpdateAlert Updater::checkFailedAlert()
{
    UpdateAlert alert;
    alert.title = translate(
        QStringLiteral("Controllo aggiornamenti non riuscito"), QStringLiteral("Couldn't check for updates"));
    alert.text = translate(
        QStringLiteral(
            "Non sono riuscito a leggere le informazioni sulle versioni. Controlla la connessione e riprova."),
        QStringLiteral("Couldn't read the release information. Check your connection and try again."));
    alert.buttons = { QStringLiteral("OK") };
    alert.symbol = QStringLiteral("xmark");
    return alert;
}

UpdateAlert Updater::failureAlert(const QString& message)
{
    UpdateAlert alert;
    alert.title = translate(QStringLiteral("Aggiornamento non riuscito"), QStringLiteral("Update failed"));
    alert.text = message;
    alert.buttons = { QStringLiteral("OK") };
    alert.symbol = QStringLiteral("xmark");
    return alert;
}

void Updater::alertFailure(const QString& message)
{
    m_roles.alerts->present(failureAlert(message), true, [](int) {});
}

void Updater::startDownload(const FeedEntry& entry)
{
    // One install at a time: a second "Update now" while one runs waits for nothing and starts nothing.
    if (m_installing)
        return;
    // Set before the work is queued and cleared only in finishInstall, so a second acceptance is
    // turned away during the whole run, including the time it waits in the queue.
    m_installing = true;
    m_download = Download { entry.version, 0, entry.size };
    Q_EMIT downloadChanged();
    QPointer<Updater> weak(this);
    // Layout and key are read on the main thread and copied into the block, as are the free-space
    // role and the cancel flag, so the install can outlive the updater without reaching into it.
    const UpdateInstaller::Layout layout = m_roles.install->layout();
    const QByteArray key = m_roles.install->trustedKey();
    m_installQueue->async([weak, entry, layout, key, space = m_roles.space, cancel = m_cancel] {
        // Posted to the main thread once per percent, not once per block received.
        auto shown = std::make_shared<int>(0);
        // The total is the size announced by the feed; the callback's second argument is not used.
        // With 200000000 bytes announced, 2000000 received gives 1 percent and is posted, while
        // 3000000 still gives 1 and is not.
        const auto progress = [weak, shown, total = entry.size](qint64 received, qint64) {
            const Download step { QString(), received, total };
            if (step.percent() <= *shown)
                return;
            *shown = step.percent();
            onMain([weak, received] {
                // The download may already have been reset by the time this block runs.
                if (weak && weak->m_download) {
                    weak->m_download->received = received;
                    Q_EMIT weak->downloadChanged();
                }
            });
        };
        const UpdateInstaller::Outcome outcome = UpdateInstaller::install(entry, layout, key, *space, cancel, progress);
        onMain([weak, outcome, entry] {
            if (weak)
                weak->finishInstall(outcome, entry);
        });
    });
}

int Updater::Download::percent() const
{
    // Keeps an unknown total of 0 out of the division below.
    if (total <= 0 || received <= 0)
        return 0;
    // Multiplying first keeps the whole percent in integer arithmetic: 999 of 1000 gives 99, where
    // dividing first would give 0. More bytes than announced stay at 100.
    return int(std::min<qint64>(100, received * 100 / total));
}

void Updater::finishInstall(const UpdateInstaller::Outcome& outcome, const FeedEntry& entry)
{
    // The run is closed before any alert or signal, so whoever reacts to them sees no install
    // under way and can start another.
    m_installing = false;
    m_download.reset();
    Q_EMIT downloadChanged();
    switch (outcome.kind) {
    // This outcome ends quietly, with neither an alert nor installFailed.
    case UpdateInstaller::Outcome::Kind::ignored:
        return;
    case UpdateInstaller::Outcome::Kind::failed:
        alertFailure(outcome.message);
        Q_EMIT installFailed(outcome.message);
        return;
    case UpdateInstaller::Outcome::Kind::installed:
        break;
    }
    // The notes must be stored before the relaunch, because the new version looks for them at its
    // first start.
    if (m_roles.defaults)
        writeSetting(*m_roles.defaults, SettingsKeys::pendingChangelog, entry.changelog);
    else
        qv::log(QStringLiteral("aggiornamento: nessuno store delle impostazioni, le note della versione non sono "
                               "conservate"));
    m_roles.program->stopEngines();
    // True ends the work here: the new version takes over and the stored notes stay for it.
    if (m_roles.program->relaunch(outcome.executable))
        return;
    // The new version is in place but cannot be started from here: the running one stays current.
    const UpdateInstaller::Layout layout = m_roles.install->layout();
    UpdateInstaller::rollback(layout.root);
    // The notes describe a version that has just been rolled back, so they must not wait for the
    // next start.
    if (m_roles.defaults)
        removeSetting(*m_roles.defaults, SettingsKeys::pendingChangelog);
    const QString message = UpdateInstaller::message(UpdateInstaller::Error::replace);
    qv::log(QStringLiteral("installazione update fallita: riavvio non avviato"));
    alertFailure(message);
    Q_EMIT installFailed(message);
}

SlotInventory Updater::Roles::slotInventory() const
{
    // A structured binding of every member: a member added to the roles must be named here.
    // currentVersion and currentBuild are values, not roles.
    const auto& [feed, alerts, preferences, install, space, program, scheduler, defaults, currentVersion, currentBuild]
        = *this;
    // Shared pointers are listed as roles, the two plain pointers as slots.
    return SlotInventory("Updater::Roles")
        .role("feed", feed)
        .role("alerts", alerts)
        .role("preferences", preferences)
        .role("install", install)
        .role("space", space)
        .role("program", program)
        .slot("scheduler", scheduler)
        .slot("defaults", defaults);
}

SlotInventory Updater::slotInventory() const
{
    SlotInventory inventory("Updater");
    inventory.nested("roles", m_roles.slotInventory());
    // The launch check comes with the start.
    if (m_launchCheck)
        inventory.nested("launchCheck", m_launchCheck->slotInventory());
    return inventory;
}
