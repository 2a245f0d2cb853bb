#include "history/LifetimeStatsStore.h"

#include "history/PrivateFiles.h"
#include "core/AppFolders.h"
#include "history/TranscriptionHistoryStore.h"
#include "history/TranscriptionRecord.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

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

LifetimeStatsStore& LifetimeStatsStore::shared()
{
    static LifetimeStatsStore* store
        = new LifetimeStatsStore([] { return userDataDirectory(); }, &TranscriptionHistoryStore::shared());
    return *store;
}

QString LifetimeStatsStore::filePath() const
{
    return QDir(m_dataFolder()).filePath(QStringLiteral("lifetime-stats.json"));
}

LifetimeStats LifetimeStatsStore::read()
{
    m_setAsideBeforeWrite = false;
    const QString path = filePath();
    if (!QFileInfo::exists(path))
        return {};
    QString error;
    const auto data = readWholeFile(path, &error);
    if (!data) {
        m_setAsideBeforeWrite = true;
        qv::log(QStringLiteral("statistiche: impossibile leggere %1 (%2)").arg(path, error));
        return {};
    }
    auto decoded = LifetimeStats::decode(*data);
    if (!decoded.problems.isEmpty()) {
        // One bad day must not cost the others: keep what decodes, keep a copy of the file before replacing it.
        m_setAsideBeforeWrite = true;
        qv::log(QStringLiteral("statistiche: %1 illeggibile in parte (%2), salto le voci guaste")
                    .arg(path, decoded.problems.join(QStringLiteral(", "))));
    }
    return decoded.stats.value_or(LifetimeStats {});
}

void LifetimeStatsStore::write(const LifetimeStats& stats)
{
    const QString path = filePath();
    if (m_setAsideBeforeWrite && QFileInfo::exists(path)) {
        const QString aside = moveAsideBadFile(path);
        if (aside.isEmpty()) {
            qv::log(QStringLiteral("statistiche: non riesco a mettere da parte %1, non scrivo").arg(path));
            return;
        }
        qv::log(QStringLiteral("statistiche: copia del file guasto in %1").arg(aside));
    }
    m_setAsideBeforeWrite = false;
    QString error;
    if (!PrivateFiles::write(path, stats.encode(), &error))
        qv::log(QStringLiteral("statistiche: scrittura fallita (%1)").arg(error));
}

void LifetimeStatsStore::record(const TranscriptionRecord& record, const QTimeZone& zone)
{
    m_queue.async([this, record, zone] {
        LifetimeStats stats = read();
        if (stats.lastCountedEpoch && !(*stats.lastCountedEpoch + countedMargin < secondsOf(record)))
            return;
        stats.add(record, zone);
        write(stats);
        onMain([] { NotificationCenter::shared().post(statsChangedNotification); });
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
        write(stats);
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
