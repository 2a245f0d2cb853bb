#include "history/LifetimeStatsStore.h"

#include "history/LifetimeStatsChanges.h"
#include "history/PrivateFiles.h"
#include "core/AppFolders.h"
#include "history/TranscriptionHistoryStore.h"
#include "history/TranscriptionRecord.h"
#include "platform/AtomicFile.h"
#include "platform/FileOpening.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/UnsavedFallback.h"
#include "platform/UnsavedWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace {
constexpr double countedMargin = 0.001;

double secondsOf(const TranscriptionRecord& record)
{
    return double(record.timestamp.toMSecsSinceEpoch()) / 1000.0;
}
} // namespace

LifetimeStatsStore::LifetimeStatsStore(std::function<QString()> dataFolder, TranscriptionHistoryStore* history)
    : m_dataFolder(std::move(dataFolder))
    , m_history(history)
{
}

LifetimeStatsStore::~LifetimeStatsStore()
{
    UnsavedWrites::shared().forget(unsavedKey());
}

QString LifetimeStatsStore::filePath() const
{
    return QDir(m_dataFolder()).filePath(QStringLiteral("lifetime-stats.json"));
}

LifetimeStats LifetimeStatsStore::read()
{
    const QString path = filePath();
    // The file is behind what was counted: the counters the disk refused are the current ones.
    if (m_unsaved && m_unsaved->path == path)
        return m_unsaved->stats;
    m_setAsideBeforeWrite = false;
    LifetimeStats stats = readFile(path);
    m_onDisk = OnDisk { path, stats };
    // Counters an earlier run could not write are added to what the file counts now, never written over it.
    const UnsavedChanges kept = UnsavedFallback::take(path);
    if (kept.empty())
        return stats;
    qv::log(QStringLiteral("statistiche: %1 modifiche tenute da parte sommate a %2").arg(kept.size()).arg(path));
    stats = LifetimeStatsChanges::merged(stats, kept);
    m_absorbed = true;
    write(path, stats);
    return stats;
}

LifetimeStats LifetimeStatsStore::readFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {};
    errno = 0;
    QString why;
    const std::unique_ptr<QFile> file = openFileForReading(path, &why);
    if (!file) {
        // Closed to this user, not damaged: left as it is and never written over, and the user told how to
        // give it back; the counters wait in memory until it reads again.
        m_unreadable = FileError { why, errno };
        qv::log(QStringLiteral("statistiche: impossibile leggere %1 (%2), non la scrivo").arg(path, why));
        UnsavedWrites::shared().unreadable(QStringLiteral("statistics"), path, *m_unreadable);
        return {};
    }
    m_unreadable.reset();
    const std::optional<QByteArray> data = file->readAll();
    auto decoded = LifetimeStats::decode(*data);
    if (!decoded.problems.isEmpty()) {
        // One bad day must not cost the others: keep what decodes, keep a copy of the file before replacing it.
        m_setAsideBeforeWrite = true;
        qv::log(QStringLiteral("statistiche: %1 illeggibile in parte (%2), salto le voci guaste")
                    .arg(path, decoded.problems.join(QStringLiteral(", "))));
    }
    return decoded.stats.value_or(LifetimeStats {});
}

void LifetimeStatsStore::write(const QString& path, const LifetimeStats& stats)
{
    if (m_unreadable) {
        (void)readFile(path);
        if (m_unreadable) {
            keepUnsaved(path, stats, *m_unreadable);
            return;
        }
        // The file reads again: the counters in memory started from nothing, so they are dropped and the next
        // load counts this run's dictations from the history, after those the file counted.
        if (m_unsaved && m_unsaved->path == path) {
            m_unsaved.reset();
            UnsavedWrites::shared().saved(unsavedKey());
        }
        return;
    }
    if (m_setAsideBeforeWrite && QFileInfo::exists(path)) {
        const QString aside = moveAsideBadFile(path);
        if (aside.isEmpty()) {
            qv::log(QStringLiteral("statistiche: non riesco a mettere da parte %1, non scrivo").arg(path));
            keepUnsaved(path, stats, { QStringLiteral("the damaged file cannot be set aside") });
            return;
        }
        qv::log(QStringLiteral("statistiche: copia del file guasto in %1").arg(aside));
    }
    m_setAsideBeforeWrite = false;
    FileError error;
    if (!PrivateFiles::write(path, stats.encode(), &error)) {
        qv::log(QStringLiteral("statistiche: scrittura fallita (%1)").arg(error.text));
        keepUnsaved(path, stats, error);
        return;
    }
    m_onDisk = OnDisk { path, stats };
    if (m_absorbed) {
        m_absorbed = false;
        UnsavedFallback::landed(path);
    }
    if (m_unsaved && m_unsaved->path == path) {
        m_unsaved.reset();
        UnsavedWrites::shared().saved(unsavedKey());
    }
}

void LifetimeStatsStore::keepUnsaved(const QString& path, const LifetimeStats& stats, const FileError& error)
{
    if (m_unsaved && m_unsaved->path != path)
        UnsavedWrites::shared().abandon(unsavedKey()); // another account's counters: its history counts them again
    m_unsaved = Unsaved { path, stats };
    UnsavedWrites::shared().failed(
        unsavedKey(), QStringLiteral("statistics"), path, error,
        [this] {
            bool written = false;
            m_queue.sync([&] {
                if (m_unsaved && m_unsaved->path != filePath()) {
                    // The account changed: that account's file is behind, and its history is counted again into it.
                    m_unsaved.reset();
                    UnsavedWrites::shared().abandon(unsavedKey());
                }
                if (m_unsaved) {
                    const Unsaved unsaved = *m_unsaved;
                    write(unsaved.path, unsaved.stats);
                }
                written = !m_unsaved;
            });
            return written;
            // Kept aside at quit only after a failed write: a damaged file that could not be set aside is not replaced.
        },
        error.code && !m_unreadable ? std::optional(UnsavedMerge::diff(
            LifetimeStatsChanges::items(m_onDisk && m_onDisk->path == path ? m_onDisk->stats : LifetimeStats {}),
            LifetimeStatsChanges::items(stats)))
                                    : std::nullopt);
}

QString LifetimeStatsStore::unsavedKey() const
{
    return QStringLiteral("statistics:") + QString::number(quintptr(this));
}

void LifetimeStatsStore::record(const TranscriptionRecord& record, const QTimeZone& zone)
{
    m_queue.async([this, record, zone] {
        LifetimeStats stats = read();
        if (stats.lastCountedEpoch && !(*stats.lastCountedEpoch + countedMargin < secondsOf(record)))
            return;
        stats.add(record, zone);
        write(filePath(), stats);
        onMain(this, [this] { Q_EMIT changed(); });
    });
}

LifetimeStats LifetimeStatsStore::load(const std::vector<TranscriptionRecord>& records, const QTimeZone& zone)
{
    LifetimeStats stats = read();
    const auto threshold = stats.lastCountedEpoch;
    std::vector<const TranscriptionRecord*> fresh;
    for (const auto& record : records)
        if (!threshold || secondsOf(record) > *threshold + countedMargin)
            fresh.push_back(&record);
    std::stable_sort(
        fresh.begin(), fresh.end(), [](const auto* a, const auto* b) { return a->timestamp < b->timestamp; });
    for (const auto* record : fresh)
        stats.add(*record, zone);
    if (!fresh.empty())
        write(filePath(), stats);
    return stats;
}

LifetimeStats LifetimeStatsStore::snapshot(const QTimeZone& zone)
{
    const auto records = m_history ? m_history->records() : std::vector<TranscriptionRecord> {};
    LifetimeStats stats;
    m_queue.sync([&] { stats = load(records, zone); });
    return stats;
}

void LifetimeStatsStore::warmUp()
{
    m_warmUpQueue.async([this] { (void)snapshot(); });
}
