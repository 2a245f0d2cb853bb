#include "mainwindow/home/DictationHomeView.h"

#include "history/InsightsLoader.h"
#include "mainwindow/home/HomeStatistics.h"
#include "mainwindow/home/StatisticsColumn.h"
#include "platform/DispatchQueue.h"
#include "platform/MainThread.h"

#include <QPointer>

#include <atomic>
#include <memory>

// The statistics column's figures: the records' own and the account's counters, counted off the main thread.

void DictationHomeView::refreshStatistics()
{
    if (m_figuresReady)
        m_statistics->setFigures(m_figures.data, m_figures.perDay, now().toTimeZone(m_s.zone).date());
}

namespace {
// The column's figures: the records' own, with the account's counters merged from the other devices'.
HomeStatistics::Figures figuresOf(const std::vector<TranscriptionRecord>& records, std::optional<LifetimeStats> local,
    const QString& remoteCacheFile, const QTimeZone& zone, const QDateTime& now)
{
    std::optional<LifetimeStats> lifetime;
    if (local)
        lifetime = InsightsLoader::mergedWithRemote(*local, remoteCacheFile);
    return HomeStatistics::figures(records, lifetime, zone, now);
}

// Up to this many records are counted well within a frame: the first paint already shows their figures (and a
// still of the page is never caught before they arrive).
constexpr std::size_t kCountedAtOnce = 100;
} // namespace

// Counting every record takes longer than a frame with a long history: the page paints at once with the
// figures it has (none at the first showing: the column keeps its width, so nothing beside it moves) and
// shows the new ones when they are counted.
void DictationHomeView::countFigures(
    std::vector<TranscriptionRecord> records, std::optional<LifetimeStats> local, QString remoteCacheFile)
{
    static DispatchQueue* queue = new DispatchQueue(QStringLiteral("quenvale.home-figures")); // lives for the process
    if (m_figuresWanted)
        *m_figuresWanted = false;
    auto wanted = std::make_shared<std::atomic<bool>>(true);
    m_figuresWanted = wanted;
    queue->async([context = QPointer<DictationHomeView>(this), wanted, records = std::move(records),
                     local = std::move(local), remoteCacheFile = std::move(remoteCacheFile), zone = m_s.zone,
                     now = now()] {
        if (!*wanted)
            return;
        auto figures = std::make_shared<HomeStatistics::Figures>(
            figuresOf(records, std::move(local), remoteCacheFile, zone, now));
        // The page is checked on the main thread, where it lives.
        onMain([context, wanted, figures] {
            if (!context || !*wanted)
                return;
            context->m_figures = std::move(*figures);
            context->m_figuresReady = true;
            context->refreshStatistics();
            Q_EMIT context->figuresShown();
        });
    });
}
