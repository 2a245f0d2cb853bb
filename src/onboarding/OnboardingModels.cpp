/*
 * Stores the first-run model settings, works out which local models those settings need and the
 * models folder lacks, and fetches them one at a time. The settings must be written before
 * start(), because it reads the tiers from them to build the queue. Each download's completion
 * leads to downloadFinished(), which either moves on to the next entry through downloadNext() or
 * ends the chain at the first error. m_active stays true from start() to that end and keeps a
 * second chain from running beside the first.
 */
#include "onboarding/OnboardingModels.h"

#include "core/SettingsKeys.h"

#include "core/Settings.h"
#include "engines/Downloader.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"

#include <QPointer>

namespace OnboardingModels {

void applyOnboardingModelDefaults(UserDefaults& defaults)
{
    // Overwriting at every show would undo a tier the user changed in the settings after a replay or a
    // sign-out; only a first run (or a key nobody wrote) takes the defaults.
    const bool firstRun = !readSetting(defaults, SettingsKeys::onboardingDone);
    auto setDefault = [&](const TextSetting& setting, const QString& value) {
        if (firstRun || !storedValue(defaults, setting))
            writeSetting(defaults, setting, value);
    };
    setDefault(SettingsKeys::asrTier, QStringLiteral("best"));
    setDefault(SettingsKeys::cleanupTier, QStringLiteral("full"));
    // Not done through setDefault, which during a first run would replace a language already
    // stored.
    if (!storedValue(defaults, SettingsKeys::language))
        writeSetting(defaults, SettingsKeys::language, QStringLiteral("it"));
    setDefault(SettingsKeys::cleanupLevel, QStringLiteral("medium"));
    qv::log(
        QStringLiteral("onboarding: default modelli impostati (asr=%1, cleanup=%2/%3, lingua=%4, cartella=Application "
                       "Support)")
            .arg(readSetting(defaults, SettingsKeys::asrTier), readSetting(defaults, SettingsKeys::cleanupTier),
                readSetting(defaults, SettingsKeys::cleanupLevel), dictationLanguage(defaults)));
}

QList<ModelCatalog::Entry> missingModels(const UserDefaults& defaults, const QString& modelsDirectory)
{
    QList<ModelCatalog::Entry> entries;
    const ModelCatalog::Entry& speech = ModelCatalog::speechModel(readSetting(defaults, SettingsKeys::asrTier));
    if (!ModelCatalog::isInstalled(speech, modelsDirectory))
        entries.append(speech);
    const ModelCatalog::Entry& cleanup = ModelCatalog::cleanupModel(readSetting(defaults, SettingsKeys::cleanupTier));
    // Nothing local is fetched for cleanup when it runs in the cloud or when the tier maps to the
    // entry "none".
    const bool cloud = readSetting(defaults, SettingsKeys::cleanupCloud);
    if (!cloud && cleanup.id != QLatin1String("none") && !ModelCatalog::isInstalled(cleanup, modelsDirectory))
        entries.append(cleanup);
    return entries;
}

} // namespace OnboardingModels

namespace {
QPointer<BackgroundModelDownloads>& currentChain()
{
    // A QPointer resets itself when its object is destroyed, so current() then returns nullptr
    // instead of a dangling pointer.
    static QPointer<BackgroundModelDownloads> chain;
    return chain;
}
} // namespace

BackgroundModelDownloads* BackgroundModelDownloads::current()
{
    return currentChain().data();
}

BackgroundModelDownloads::BackgroundModelDownloads(QString modelsDirectory, std::function<void()> restartSpeechServer,
    Scheduler& scheduler, DownloaderFactory makeDownloader, QObject* parent)
    : QObject(parent)
    , m_modelsDirectory(std::move(modelsDirectory))
    , m_restartSpeechServer(std::move(restartSpeechServer))
    , m_makeDownloader(std::move(makeDownloader))
{
    // The default factory copies the folder but holds the scheduler by reference, so the scheduler
    // must outlive this object.
    if (!m_makeDownloader)
        m_makeDownloader = [dir = m_modelsDirectory, &scheduler](const ModelCatalog::Entry& entry) {
            return std::make_unique<Downloader>(entry, dir, scheduler);
        };
    currentChain() = this;
}

// Defined here, where Downloader is a complete type; the header only forward-declares it, and the
// unique_ptr needs the full type to delete it.
BackgroundModelDownloads::~BackgroundModelDownloads() = default;

void BackgroundModelDownloads::start(const UserDefaults& defaults)
{
    if (m_active)
        return;
    // Only the address is kept for retry(), so the defaults must outlive this object.
    m_defaults = &defaults;
    m_failure.reset();
    const QList<ModelCatalog::Entry> entries = OnboardingModels::missingModels(defaults, m_modelsDirectory);
    // No chain runs in this case: changed() is emitted, but finished() is not and the speech
    // server is not restarted.
    if (entries.isEmpty()) {
        qv::log(QStringLiteral("onboarding: modelli già presenti, nessun download in background necessario"));
        Q_EMIT changed();
        return;
    }
    m_queue = entries;
    // Set before downloadNext() emits changed(), so views already see an active chain.
    m_active = true;
    QStringList names;
    for (const auto& entry : entries)
        names.append(entry.fileName);
    qv::log(QStringLiteral("onboarding: avvio download modelli in BACKGROUND — ") + names.join(QStringLiteral(", ")));
    downloadNext();
}

void BackgroundModelDownloads::retry()
{
    // Without an earlier start() there are no defaults to work from, so the call does nothing.
    if (m_active || !m_defaults)
        return;
    qv::log(QStringLiteral("onboarding: download modelli ripreso a richiesta"));
    start(*m_defaults);
}

void BackgroundModelDownloads::downloadNext()
{
    if (m_queue.isEmpty()) {
        m_active = false;
        // Called from the last download's completion: it goes once that has returned.
        if (m_current)
            m_current.release()->deleteLater();
        qv::log(QStringLiteral("onboarding: download modelli in background COMPLETATO"));
        m_currentFile.clear();
        Q_EMIT finished(true);
        Q_EMIT changed();
        QPointer<BackgroundModelDownloads> weak(this);
        // The pointer is tested when the callback runs, in case the chain has been destroyed by
        // then.
        onMain(this, [weak] {
            if (weak && weak->m_restartSpeechServer)
                weak->m_restartSpeechServer();
        });
        return;
    }
    const ModelCatalog::Entry entry = m_queue.takeFirst();
    // The finished downloader is released only after its completion has returned.
    std::unique_ptr<Downloader> previous = std::move(m_current);
    m_current = m_makeDownloader(entry);
    // No real quarter equals -1, so the first progress report of each file is logged, even at 0%.
    m_loggedQuarter = -1;
    m_currentFile = entry.fileName;
    m_fraction = 0;
    Q_EMIT changed();
    m_current->setOnProgress([this, name = entry.fileName](double fraction, qint64, qint64) {
        m_fraction = fraction;
        // Truncation limits the log to quarter steps: 0.6 gives 2 and logs 50%, 0.7 gives 2 again
        // and stays silent, 0.75 gives 3 and logs 75%.
        const int quarter = int(fraction * 4);
        if (quarter != m_loggedQuarter) {
            m_loggedQuarter = quarter;
            qv::log(QStringLiteral("onboarding: download %1 al %2%").arg(name).arg(quarter * 25));
        }
        Q_EMIT progress(name, fraction);
        Q_EMIT changed();
    });
    QPointer<BackgroundModelDownloads> weak(this);
    m_current->setOnCompletion([weak, entry](const std::optional<EngineError>& error) {
        if (!weak)
            return;
        weak->downloadFinished(error, entry);
    });
    if (previous)
        previous.release()->deleteLater();
    // Started last, so both callbacks are in place before the download can report anything.
    m_current->start();
}

void BackgroundModelDownloads::downloadFinished(const std::optional<EngineError>& error, const ModelCatalog::Entry& entry)
{
    if (!error) {
        qv::log(QStringLiteral("onboarding: ") + entry.fileName + QStringLiteral(" scaricato in background"));
        downloadNext();
        return;
    }
    qv::log(QStringLiteral("onboarding: download ") + entry.fileName + QStringLiteral(" fallito: ") + error->description
        + QStringLiteral(" — riprende al prossimo avvio"));
    m_active = false;
    // One failure drops the entries still waiting; retry() finds them again because start()
    // recomputes what is missing.
    m_queue.clear();
    m_failure = error->description;
    m_failureCause = error->cause;
    Q_EMIT finished(false);
    Q_EMIT changed();
    if (m_current)
        m_current.release()->deleteLater();
}
